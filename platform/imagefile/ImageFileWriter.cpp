#include "ImageFileWriter.h"

#include <Magick++.h>

#include "SafeReplace.h"

namespace vlimage {

OSErr WriteImageFile(const std::string& path, ImageFormat format, const ImageBitmap& bitmap) {
  if (format != ImageFormat::kBMP && format != ImageFormat::kJPEG) return paramErr;
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.rgb.size() != std::size_t(bitmap.width) * bitmap.height * 3)
    return paramErr;
  SetUpImageLibrary();
  Magick::Blob blob;
  try {
    Magick::Image image(bitmap.width, bitmap.height, "RGB", Magick::CharPixel, bitmap.rgb.data());
    image.magick(format == ImageFormat::kBMP ? "BMP3" : "JPEG");
    image.type(Magick::TrueColorType);
    if (format == ImageFormat::kJPEG) image.quality(90);
    image.write(&blob);
  } catch (const Magick::Exception&) {
    return ioErr;
  }
  return vlfiles::ReplaceFileBytes(path, std::string_view(static_cast<const char*>(blob.data()), blob.length()));
}

}  // namespace vlimage
