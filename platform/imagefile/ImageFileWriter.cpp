/*
 * Encodes an RGB bitmap into a picture file's bytes and hands them to the file replacement code.
 * Both forms of WriteImageFile go through Encoded, which checks the bitmap and has EncodedAnswer
 * run in a child process, where format and depth are applied and the coder writes to memory. The
 * child's string starts with an OSErr, which Encoded takes off before the rest counts as the file.
 * The target is first touched after encoding has succeeded, so an encoding error leaves it alone.
 */
#include "ImageFileWriter.h"

#include <Magick++.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "LibraryApart.h"
#include "SafeReplace.h"

namespace vlimage {

namespace {

// Answers false for a depth it has no case for, which EncodedAnswer turns into paramErr. GIF is
// lowered first, so 16 becomes 8 and passes, while 16 for PNG is refused.
bool ApplyDepth(Magick::Image* image, ImageFormat format, UInt16 bits) {
  if (format == ImageFormat::kGIF && bits > 8) bits = 8;
  switch (bits) {
    case 24:
      image->type(Magick::TrueColorType);
      return true;
    case 8:
      // JPEG holds no colour table, so 8 bits means greys here.
      if (format == ImageFormat::kJPEG) {
        image->type(Magick::GrayscaleType);
        return true;
      }
      [[fallthrough]];
    case 4: {
      // The colour count and the dither setting must stand before quantize(), which works from
      // them.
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
      // Clamped while still signed: -5 gives 0 and 150 gives 100, where a bare cast would make -5
      // a huge number.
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
// Encodes in the library's own child (LibraryApart.h): the answer is the error, then the file's
// bytes.
std::string EncodedAnswer(ImageFormat format, const ImageBitmap& bitmap, const ImageWriteSettings& settings) {
  OSErr err = noErr;
  Magick::Blob blob;
  try {
    Magick::Image image(bitmap.width, bitmap.height, "RGB", Magick::CharPixel, bitmap.rgb.data());
    if (!ApplyFormat(&image, format, settings) || !ApplyDepth(&image, format, settings.bitsPerPixel))
      err = paramErr;
    else
      image.write(&blob);
  } catch (const Magick::Exception&) {
    // std::bad_alloc is not caught here: it passes up to the child's runner, which reports it as
    // memory running out.
    err = ioErr;
  }
  if (err == noErr && blob.length() == 0) err = ioErr;
  std::string answer(reinterpret_cast<const char*>(&err), sizeof err);
  if (err == noErr) answer.append(static_cast<const char*>(blob.data()), blob.length());
  return answer;
}

// The file's bytes after the answer's error.
OSErr Encoded(ImageFormat format, const ImageBitmap& bitmap, const ImageWriteSettings& settings, std::string* bytes) {
  // The product is taken in std::size_t so that large sides do not wrap; a 2 by 2 bitmap must hold
  // 12 bytes.
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.rgb.size() != std::size_t(bitmap.width) * bitmap.height * 3)
    return paramErr;
  if (const OSErr err = RunLibraryApart([&] { return EncodedAnswer(format, bitmap, settings); }, bytes)) return err;
  // An answer too short to hold an error stays ioErr.
  OSErr err = ioErr;
  if (bytes->size() >= sizeof err) std::memcpy(&err, bytes->data(), sizeof err);
  bytes->erase(0, sizeof err);
  return err;
}

}  // namespace

OSErr WriteImageFile(const std::string& path, ImageFormat format, const ImageBitmap& bitmap,
                     const ImageWriteSettings& settings, vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  std::string bytes;
  if (const OSErr err = Encoded(format, bitmap, settings, &bytes)) return err;
  return vlfiles::ReplaceFileBytes(path, bytes, std::nullopt, notPutBack);
}

OSErr WriteImageFile(const vlfiles::SaveFolder& folder, const std::string& name, ImageFormat format,
                     const ImageBitmap& bitmap, const ImageWriteSettings& settings,
                     vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  std::string bytes;
  if (const OSErr err = Encoded(format, bitmap, settings, &bytes)) return err;
  return vlfiles::ReplaceFileBytes(folder, name, bytes, std::nullopt, notPutBack);
}

}  // namespace vlimage
