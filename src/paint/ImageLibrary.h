// The image-file library, loaded once per process and bound by export name (ImageModule.h):
// one pointer per export, null when the library or that export is missing. Every call checks its
// pointer first; an unbound export fails quietly, answering kImageLibraryMissingErr.
#pragma once

#include <string>

#include "ImageModule.h"
#include "MacTypes.h"

class ImageSaveOptions;

// No library, or no export for what was asked.
enum : OSErr { kImageLibraryMissingErr = -8313 };

class ImageLibrary {
 public:
  static constexpr const char* kModuleName = "SKY32V3C.DLL";

  // The one instance.
  static ImageLibrary& Instance();

  // Loads the library unless it is loaded, and binds each export by name. Tried once per
  // process: a failed load leaves every pointer null and is not retried.
  void Load();
  // Frees the library when it is loaded; every pointer goes null.
  void Unload();
  bool Loaded() const { return module_ != nullptr; }

  // Writes a device-independent bitmap as a file of the format, with the calls' arguments from
  // the options: GIF at 24 bits is written at 8; TIFF with the options' compression, spare field
  // and LZW switch; JPEG with their quality and smoothing; PNG with their interlace. noErr,
  // kImageLibraryMissingErr when that writer is not bound, or the library's reason, with what the
  // file's replacement could not put back in *notPutBack (when given).
  OSErr WriteImage(vlimage::ImageFormat format, const std::string& path, long bits,
                   const vlimage::DeviceBitmap& bitmap, const ImageSaveOptions& options,
                   vlfiles::Replacement::NotPutBackList* notPutBack = nullptr) const;

  // Tests: forget the load, so that the next record made loads again (under the module's hooks).
  static void ResetForTesting();

  vlimage::FileInfoProc fileInfo = nullptr;
  vlimage::FileInfoProc getInfo = nullptr;
  vlimage::ReadJpgDibProc rdJpgFileDib = nullptr;
  vlimage::ReadDibProc rdBmpFileDib = nullptr;
  vlimage::ReadDibProc rdPcxFileDib = nullptr;
  vlimage::ReadDibProc rdPngFileDib = nullptr;
  vlimage::ReadDibFlagProc rdGifFileDib = nullptr;
  vlimage::ReadDibFlagProc rdTifFileDib = nullptr;
  vlimage::ReadDibProc rdPcdFileDib = nullptr;
  vlimage::ReadJpgProc readJpgFile = nullptr;
  vlimage::ReadProc readBmpFile = nullptr;
  vlimage::ReadProc readPcxFile = nullptr;
  vlimage::ReadProc readPngFile = nullptr;
  vlimage::ReadFlagProc readGifFile = nullptr;
  vlimage::ReadFlagProc readTifFile = nullptr;
  vlimage::ReadProc readPcdFile = nullptr;
  vlimage::WriteJpgProc writeJpgFile = nullptr;
  vlimage::WriteProc writeBmpFile = nullptr;
  vlimage::WriteProc writePcxFile = nullptr;
  vlimage::WritePngProc writePngFile = nullptr;
  vlimage::WriteGifProc writeGifFile = nullptr;
  vlimage::WriteTifProc writeTifFile = nullptr;

 private:
  ImageLibrary() = default;
  void Bind();

  vlimage::ImageModule module_ = nullptr;
  bool tried_ = false;
};
