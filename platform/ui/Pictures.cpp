#include "Pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Refusal.h"
#include "SafeReplace.h"

namespace vlui {

Picture PictureOf(const PixMap& pixels, const Rect& area) {
  Picture picture;
  if (pixels.pixelSize != 32 || !pixels.baseAddr) return picture;
  const int left = std::max(area.left, pixels.bounds.left), right = std::min(area.right, pixels.bounds.right);
  const int top = std::max(area.top, pixels.bounds.top), bottom = std::min(area.bottom, pixels.bounds.bottom);
  if (right <= left || bottom <= top) return picture;
  picture.width = right - left;
  picture.height = bottom - top;
  picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = top; y < bottom; ++y) {
    const UInt32* row = reinterpret_cast<const UInt32*>(pixels.baseAddr + std::size_t(y - pixels.bounds.top) *
                                                                              std::size_t(pixels.rowBytes));
    for (int x = left; x < right; ++x) picture.pixels.push_back(row[x - pixels.bounds.left] & 0xFFFFFF);
  }
  return picture;
}

namespace {

// The largest picture read from a PNG file, each way.
constexpr png_uint_32 kMaxPngSide = 8192;

// Deflate packs at most 1032 bytes into one, so a file shorter than its smallest possible pixel
// rows (a filter byte and one bit a pixel) over this lies about its size.
constexpr std::size_t kMaxDeflateRatio = 1032;

// Where a PNG file is read from, what a size beyond kMaxPngSide means there, and how many bytes
// the file holds (0: not known).
struct PngSource {
  std::string where;
  const char* tooLarge;
  std::size_t size = 0;
};

// Finishes a read begun from a file or from memory; what fails is named after where. Answers
// null, or the reason of the refusal.
const char* FinishPngRead(png_image& image, const PngSource& source, Picture* out, std::string* error) {
  auto fail = [&](const char* reason, const std::string& why) {
    png_image_free(&image);
    if (error) *error = source.where + ": " + why;
    return reason;
  };
  if (image.warning_or_error & PNG_IMAGE_ERROR) return fail("a PNG picture cannot be read", image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide || image.height > kMaxPngSide)
    return fail("a PNG picture is wider or higher than 8192 pixels", std::string(source.tooLarge) + " (" +
                                                                         std::to_string(image.width) + " by " +
                                                                         std::to_string(image.height) + ")");
  // Checked before the pixels are given memory: a few bytes must not claim hundreds of megabytes.
  const std::size_t leastRows = std::size_t(image.height) * (1 + (std::size_t(image.width) + 7) / 8);
  if (source.size != 0 && source.size < leastRows / kMaxDeflateRatio)
    return fail("a PNG picture is too short for its size",
                "too short for " + std::to_string(image.width) + " by " + std::to_string(image.height) + " pixels");
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
    return fail("a PNG picture cannot be read", image.message);
  Picture picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (UInt32(bytes[i * 3]) << 16) | (UInt32(bytes[i * 3 + 1]) << 8) | UInt32(bytes[i * 3 + 2]);
  *out = std::move(picture);
  return nullptr;
}

png_image NewPngImage() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return image;
}

}  // namespace

bool ReadPngPicture(const std::string& path, Picture* out, std::string* error) {
  png_image image = NewPngImage();
  png_image_begin_read_from_file(&image, path.c_str());
  // A golden is a picture of a screen: a size no screen has is a damaged file.
  std::error_code unknown;
  const auto size = std::filesystem::file_size(path, unknown);
  return FinishPngRead(image, {path, "not a picture of a screen", unknown ? 0 : std::size_t(size)}, out, error) ==
         nullptr;
}

bool ReadPngBytes(const std::vector<unsigned char>& bytes, Picture* out, std::string* error) {
  png_image image = NewPngImage();
  png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
  const char* refused =
      FinishPngRead(image, {"a PNG picture", "larger than 8192 by 8192 pixels", bytes.size()}, out, error);
  return refused ? vlcore::Refuse(false, refused) : true;
}

bool PngBytesOf(const Picture& picture, std::vector<unsigned char>* out) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  std::vector<png_byte> rgb(picture.pixels.size() * 3);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[i * 3] = png_byte(picture.pixels[i] >> 16);
    rgb[i * 3 + 1] = png_byte(picture.pixels[i] >> 8);
    rgb[i * 3 + 2] = png_byte(picture.pixels[i]);
  }
  png_image image = NewPngImage();
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&image, out->data(), &size, 0, rgb.data(), 0, nullptr)) return false;
  out->resize(size);
  return true;
}

bool PlayedPicture(PicHandle picture, long maxPixels, Picture* out) {
  if (!picture) return false;
  const Rect frame = PortPictureFrame(picture);
  const long width = long(frame.right) - frame.left, height = long(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0 || width > maxPixels / height) return false;
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return false;
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(world);
  PortEraseRect(&bounds);
  PortDrawPicture(picture, &bounds);
  PortSetPort(saved);
  *out = PictureOf(**PortOffscreenPixMap(world), bounds);
  PortFreeOffscreen(world);
  return true;
}

bool WritePngPicture(const Picture& picture, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  std::vector<unsigned char> bytes;
  if (!PngBytesOf(picture, &bytes)) return fail("empty picture");
  // Beside the file, and in its place only when whole: a run ended part-way leaves no half picture.
  vlfiles::Replacement::NotPutBackList notPutBack;
  const OSErr err = vlfiles::ReplaceFileBytes(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::nullopt, &notPutBack);
  if (err != noErr) {
    std::string why = "cannot be written (error " + std::to_string(err) + ")";
    for (const vlfiles::Replacement::Left& left : notPutBack)
      why += "; " + left.name + " could not be put back" + (left.keptAs.empty() ? "" : ", the old one is kept as " + left.keptAs);
    return fail(why);
  }
  return true;
}

}  // namespace vlui
