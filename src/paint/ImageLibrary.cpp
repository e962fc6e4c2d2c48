/*
 * Loads the image module, resolves its exports by name into typed function pointers, and writes
 * bitmaps through them. Load and Unload both finish in Bind, which refreshes the whole pointer
 * table from module_, so handle and pointers change together. The tried_ flag outlives Unload, so
 * a later Load does nothing until ResetForTesting clears it. WriteImage picks the writer for the
 * format and turns its zero or nonzero answer into an error code.
 */
#include "ImageLibrary.h"

#include "ImageSaveOptions.h"

namespace {

// Proc is deduced from the pointer field passed in, so the field's declared type alone decides the
// cast. A declaration that differs from the real export still compiles, but calls it with the
// wrong arguments.
template <typename Proc>
void BindExport(vlimage::ImageModule module, const char* name, Proc* proc) {
  // Cast back to the type the export was made with (ImageModule.h).
  *proc = reinterpret_cast<Proc>(vlimage::FindImageExport(module, name));
}

}  // namespace

ImageLibrary& ImageLibrary::Instance() {
  static ImageLibrary library;
  return library;
}

void ImageLibrary::Load() {
  if (module_ || tried_) return;
  // Set before the attempt, so a failed load counts as tried too.
  tried_ = true;
  module_ = vlimage::LoadImageModule(kModuleName);
  Bind();
}

void ImageLibrary::Unload() {
  if (!module_) return;
  vlimage::CloseImageModule(module_);
  // Must be cleared before Bind runs: the lookups then see no module, and no pointer into the
  // closed one is left behind.
  module_ = nullptr;
  Bind();
}

void ImageLibrary::ResetForTesting() {
  ImageLibrary& library = Instance();
  library.Unload();
  // Cleared separately because Unload returns early when the load had failed, which is also a
  // state that has to be forgotten.
  library.tried_ = false;
}

// With no module every pointer goes null.
void ImageLibrary::Bind() {
  BindExport(module_, "fileinfo", &fileInfo);
  BindExport(module_, "getinfo", &getInfo);
  BindExport(module_, "rdjpgfiledib", &rdJpgFileDib);
  BindExport(module_, "rdbmpfiledib", &rdBmpFileDib);
  BindExport(module_, "rdpcxfiledib", &rdPcxFileDib);
  BindExport(module_, "rdpngfiledib", &rdPngFileDib);
  BindExport(module_, "rdgiffiledib", &rdGifFileDib);
  BindExport(module_, "rdtiffiledib", &rdTifFileDib);
  BindExport(module_, "rdpcdfiledib", &rdPcdFileDib);
  BindExport(module_, "readjpgfile", &readJpgFile);
  BindExport(module_, "readbmpfile", &readBmpFile);
  BindExport(module_, "readpcxfile", &readPcxFile);
  BindExport(module_, "readpngfile", &readPngFile);
  BindExport(module_, "readgiffile", &readGifFile);
  BindExport(module_, "readtiffile", &readTifFile);
  BindExport(module_, "readpcdfile", &readPcdFile);
  BindExport(module_, "writejpgfile", &writeJpgFile);
  BindExport(module_, "writebmpfile", &writeBmpFile);
  BindExport(module_, "writepcxfile", &writePcxFile);
  BindExport(module_, "writepngfile", &writePngFile);
  BindExport(module_, "writegiffile", &writeGifFile);
  BindExport(module_, "writetiffile", &writeTifFile);
}

OSErr ImageLibrary::WriteImage(vlimage::ImageFormat format, const std::string& path, long bits,
                               const vlimage::DeviceBitmap& bitmap, const ImageSaveOptions& options,
                               vlfiles::Replacement::NotPutBackList* notPutBack) const {
  using vlimage::ImageFormat;
  // Emptied before anything can return, so that a missing writer does not leave the caller with
  // entries from an earlier call.
  if (notPutBack) notPutBack->clear();
  const char* file = path.c_str();
  const long mode = options.libraryMode;
  int written = 0;
  // A format without a case leaves written at 0 and takes the failure path below.
  switch (format) {
    case ImageFormat::kBMP:
      if (!writeBmpFile) return kImageLibraryMissingErr;
      written = writeBmpFile(file, bits, &bitmap, 0, 0, mode);
      break;
    case ImageFormat::kPCX:
      if (!writePcxFile) return kImageLibraryMissingErr;
      written = writePcxFile(file, bits, &bitmap, 0, 0, mode);
      break;
    case ImageFormat::kGIF:
      if (!writeGifFile) return kImageLibraryMissingErr;
      // The GIF writer takes no more than a colour table.
      written = writeGifFile(file, bits == 24 ? 8 : bits, &bitmap, 0, 0, mode, options.GifCompression());
      break;
    case ImageFormat::kPNG:
      if (!writePngFile) return kImageLibraryMissingErr;
      written = writePngFile(file, bits, options.pngInterlace, &bitmap, 0, 0, mode);
      break;
    case ImageFormat::kTIFF:
      if (!writeTifFile) return kImageLibraryMissingErr;
      written = writeTifFile(file, options.Compression(), options.tiffSpare, bits, &bitmap, 0, 0, mode,
                             options.TiffLzw());
      break;
    case ImageFormat::kJPEG:
      if (!writeJpgFile) return kImageLibraryMissingErr;
      written = writeJpgFile(file, options.quality, options.smoothing, bits, &bitmap, 0, 0, mode);
      break;
  }
  if (written) return noErr;
  if (notPutBack) *notPutBack = vlimage::ImageModuleNotPutBack();
  const OSErr reason = vlimage::ImageModuleError();
  // A writer can fail without the module giving a reason; ioErr then stands in, so that a failure
  // is never returned as noErr.
  return reason != noErr ? reason : ioErr;
}
