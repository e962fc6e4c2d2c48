/*
 * Reads image files through the shared ImageLibrary, passing on the depth, dither, scale and
 * compression settings held here. Constructing an object loads the library, which is what binds
 * the pointers the readers use. Both readers first ask the library for the file's type, and the
 * name it reports selects the call. ReadImage returns its error directly, while ReadImageDIB
 * returns a handle or null and leaves the reason in lastReadError_.
 */
#include "ImageSaveOptions.h"

#include <cstdlib>
#include <cstring>

#include "ImageLibrary.h"

namespace {

// Runs parallel to kLibraryTypeFormats: "GIF" at index 2 selects kGIF at index 2. Reordering or
// extending one array without the other would send files to the wrong reader.
constexpr const char* kLibraryTypeNames[] = {"BMP", "JPEG", "GIF", "PCX", "PNG", "TIFF"};
constexpr vlimage::ImageFormat kLibraryTypeFormats[] = {vlimage::ImageFormat::kBMP, vlimage::ImageFormat::kJPEG,
                                                 vlimage::ImageFormat::kGIF, vlimage::ImageFormat::kPCX,
                                                 vlimage::ImageFormat::kPNG, vlimage::ImageFormat::kTIFF};

// The file's type as the library names it, among the six; otherwise the reason it is not read.
OSErr TypeOfFile(const std::string& path, long mode, vlimage::ImageFormat* format) {
  const ImageLibrary& library = ImageLibrary::Instance();
  if (!library.fileInfo) return kImageLibraryMissingErr;
  char typeName[32] = {};
  long width = 0, height = 0, bits = 0, planes = 0, colours = 0, unused = 0;
  // Only an answer of exactly 1 is success here, unlike the readers, where any nonzero result will
  // do.
  if (library.fileInfo(path.c_str(), typeName, &width, &height, &bits, &planes, &colours, &unused, mode) != 1) {
    const OSErr reason = vlimage::ImageModuleError();
    return reason != noErr ? reason : OSErr(vlimage::kImageUnknownFormatErr);
  }
  // The library fills the buffer, so the last byte is forced to zero: strcmp below then stops
  // within the 32 bytes even if all of them were written.
  typeName[sizeof typeName - 1] = 0;
  for (std::size_t i = 0; i < std::size(kLibraryTypeNames); ++i)
    if (std::strcmp(typeName, kLibraryTypeNames[i]) == 0) {
      *format = kLibraryTypeFormats[i];
      return noErr;
    }
  // The library knew the file, but its name matches none of the six. The match is exact, including
  // case.
  return vlimage::kImageUnknownFormatErr;
}

// Turns a reader's result into an error code. A zero result with no reason from the module becomes
// kImageDamagedErr, so callers can rely on noErr meaning that the read succeeded.
OSErr ReaderAnswer(int result) {
  if (result) return noErr;
  const OSErr reason = vlimage::ImageModuleError();
  return reason != noErr ? reason : OSErr(vlimage::kImageDamagedErr);
}

}  // namespace

ImageSaveOptions::ImageSaveOptions() {
  // The initialiser of a static local runs once per process, so a single exit handler is
  // registered however many options objects are made.
  static const bool registered = [] {
    std::atexit([] { ImageLibrary::Instance().Unload(); });
    return true;
  }();
  (void)registered;
  // Each construction calls this, but only the first attempt does any work.
  ImageLibrary::Instance().Load();
}

void ImageSaveOptions::SetCompression(std::int32_t code) {
  compression_ = code;
  // Keeps the switch in step with the code: 5 turns it on, while any other code, such as 1, turns
  // it off. The TIFF readers receive this switch too, so the call affects reading as well as
  // saving.
  tiffLzw_ = code == 5;
}

OSErr ImageSaveOptions::ReadImage(const std::string& path, vlimage::ImageBitmap* bitmap,
                                  vlimage::ImagePalette* palette, long /*unused*/) const {
  using vlimage::ImageFormat;
  const ImageLibrary& library = ImageLibrary::Instance();
  ImageFormat format;
  if (const OSErr err = TypeOfFile(path, libraryMode, &format); err != noErr) return err;
  // The reader fills these locals, and they are moved to the caller only after it succeeds. On any
  // error the caller's bitmap and palette stay as they were.
  vlimage::ImageBitmap read;
  vlimage::ImagePalette colours;
  const char* file = path.c_str();
  int result = 0;
  // The calls differ by format: JPEG alone takes a scale, and GIF and TIFF end with their own
  // compression setting. Each pointer is tested first because a loaded library may still lack a
  // single export.
  switch (format) {
    case ImageFormat::kBMP:
      if (!library.readBmpFile) return kImageLibraryMissingErr;
      result = library.readBmpFile(file, colourDepth, dither, &read, &colours, 0, libraryMode);
      break;
    case ImageFormat::kJPEG:
      if (!library.readJpgFile) return kImageLibraryMissingErr;
      result = library.readJpgFile(file, colourDepth, jpegScale, dither, &read, &colours, 0, libraryMode);
      break;
    case ImageFormat::kGIF:
      if (!library.readGifFile) return kImageLibraryMissingErr;
      result = library.readGifFile(file, colourDepth, dither, &read, &colours, 0, libraryMode, gifCompression_);
      break;
    case ImageFormat::kPCX:
      if (!library.readPcxFile) return kImageLibraryMissingErr;
      result = library.readPcxFile(file, colourDepth, dither, &read, &colours, 0, libraryMode);
      break;
    case ImageFormat::kPNG:
      if (!library.readPngFile) return kImageLibraryMissingErr;
      result = library.readPngFile(file, colourDepth, dither, &read, &colours, 0, libraryMode);
      break;
    case ImageFormat::kTIFF:
      if (!library.readTifFile) return kImageLibraryMissingErr;
      result = library.readTifFile(file, colourDepth, dither, &read, &colours, 0, libraryMode, tiffLzw_);
      break;
  }
  if (const OSErr err = ReaderAnswer(result); err != noErr) return err;
  *bitmap = std::move(read);
  *palette = std::move(colours);
  return noErr;
}

vlimage::DeviceBitmapHandle ImageSaveOptions::ReadImageDIB(const std::string& path, long /*unused*/) const {
  using vlimage::ImageFormat;
  const ImageLibrary& library = ImageLibrary::Instance();
  vlimage::DeviceBitmapHandle handle;
  ImageFormat format;
  // Written even though the method is const, so each call replaces the reason left by the one
  // before. Read it before calling again on the same object.
  lastReadError_ = TypeOfFile(path, libraryMode, &format);
  if (lastReadError_ != noErr) return nullptr;
  const char* file = path.c_str();
  int result = 0;
  // Set ahead of the switch so that each early return for an unbound reader already carries the
  // right reason. Once a reader has run, its own answer overwrites this.
  lastReadError_ = kImageLibraryMissingErr;
  switch (format) {
    case ImageFormat::kBMP:
      if (!library.rdBmpFileDib) return nullptr;
      result = library.rdBmpFileDib(file, colourDepth, dither, &handle, 0, 0, libraryMode);
      break;
    case ImageFormat::kJPEG:
      if (!library.rdJpgFileDib) return nullptr;
      result = library.rdJpgFileDib(file, colourDepth, jpegScale, dither, &handle, 0, 0, libraryMode);
      break;
    case ImageFormat::kGIF:
      if (!library.rdGifFileDib) return nullptr;
      result = library.rdGifFileDib(file, colourDepth, dither, &handle, 0, 0, libraryMode, gifCompression_);
      break;
    case ImageFormat::kPCX:
      if (!library.rdPcxFileDib) return nullptr;
      result = library.rdPcxFileDib(file, colourDepth, dither, &handle, 0, 0, libraryMode);
      break;
    case ImageFormat::kPNG:
      if (!library.rdPngFileDib) return nullptr;
      result = library.rdPngFileDib(file, colourDepth, dither, &handle, 0, 0, libraryMode);
      break;
    case ImageFormat::kTIFF:
      if (!library.rdTifFileDib) return nullptr;
      result = library.rdTifFileDib(file, colourDepth, dither, &handle, 0, 0, libraryMode, tiffLzw_);
      break;
  }
  lastReadError_ = ReaderAnswer(result);
  // Null is returned on failure even if the reader had already stored something in the handle.
  if (lastReadError_ != noErr) return nullptr;
  return handle;
}
