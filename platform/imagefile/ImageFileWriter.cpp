#include "ImageFileWriter.h"

#include <Magick++.h>

#include <algorithm>
#include <string_view>

#include "SafeReplace.h"

namespace vlimage {

namespace {

bool ApplyDepth(Magick::Image* image, ImageFormat format, UInt16 bits) {
  if (format == ImageFormat::kGIF && bits > 8) bits = 8;
  switch (bits) {
    case 24:
      image->type(Magick::TrueColorType);
      return true;
    case 8:
      if (format == ImageFormat::kJPEG) {
        image->type(Magick::GrayscaleType);
        return true;
      }
      [[fallthrough]];
    case 4: {
      image->quantizeColors(bits == 8 ? 256 : 16);
      image->quantizeDither(false);
      image->quantize();
      image->type(Magick::PaletteType);
      return true;
    }
    case 1:
      image->type(Magick::BilevelType);
      return true;
    default:
      return false;
  }
}

bool ApplyFormat(Magick::Image* image, ImageFormat format, const ImageWriteSettings& settings) {
  switch (format) {
    case ImageFormat::kBMP:
      image->magick("BMP3");
      return true;
    case ImageFormat::kJPEG:
      image->magick("JPEG");
      image->quality(unsigned(std::clamp<SInt32>(settings.quality, 0, 100)));
      return true;
    case ImageFormat::kGIF:
      image->magick("GIF");
      return true;
    case ImageFormat::kPCX:
      image->magick("PCX");
      return true;
    case ImageFormat::kPNG:
      image->magick("PNG");
      image->interlaceType(settings.interlace ? Magick::LineInterlace : Magick::NoInterlace);
      return true;
    case ImageFormat::kTIFF:
      image->magick("TIFF");
      switch (settings.tiffCompression) {
        case 1: image->compressType(Magick::NoCompression); return true;
        case 2: image->compressType(Magick::FaxCompression); return true;
        case 5: image->compressType(Magick::LZWCompression); return true;
        case 32773: image->compressType(Magick::RLECompression); return true;
        default: return false;
      }
  }
  return false;
}

// The bitmap encoded as the file's bytes: noErr, or WriteImageFile's errors of the coder.
OSErr Encoded(ImageFormat format, const ImageBitmap& bitmap, const ImageWriteSettings& settings, Magick::Blob* blob) {
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.rgb.size() != std::size_t(bitmap.width) * bitmap.height * 3)
    return paramErr;
  SetUpImageLibrary();
  try {
    Magick::Image image(bitmap.width, bitmap.height, "RGB", Magick::CharPixel, bitmap.rgb.data());
    if (!ApplyFormat(&image, format, settings) || !ApplyDepth(&image, format, settings.bitsPerPixel)) return paramErr;
    image.write(blob);
  } catch (const Magick::Exception&) {
    return ioErr;
  }
  return blob->length() == 0 ? OSErr(ioErr) : OSErr(noErr);
}

std::string_view BytesOf(const Magick::Blob& blob) {
  return std::string_view(static_cast<const char*>(blob.data()), blob.length());
}

}  // namespace

OSErr WriteImageFile(const std::string& path, ImageFormat format, const ImageBitmap& bitmap,
                     const ImageWriteSettings& settings, vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  Magick::Blob blob;
  if (const OSErr err = Encoded(format, bitmap, settings, &blob)) return err;
  return vlfiles::ReplaceFileBytes(path, BytesOf(blob), std::nullopt, notPutBack);
}

OSErr WriteImageFile(const vlfiles::SaveFolder& folder, const std::string& name, ImageFormat format,
                     const ImageBitmap& bitmap, const ImageWriteSettings& settings,
                     vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  Magick::Blob blob;
  if (const OSErr err = Encoded(format, bitmap, settings, &blob)) return err;
  return vlfiles::ReplaceFileBytes(folder, name, BytesOf(blob), std::nullopt, notPutBack);
}

}  // namespace vlimage
