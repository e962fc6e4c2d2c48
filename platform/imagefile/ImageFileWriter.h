// Writing picture files through the image library: a bitmap of 8-bit red, green and blue as a
// BMP, JPEG, GIF, PCX, PNG or TIFF file, at 24 bits per pixel or reduced to a colour table of
// 8, 4 or 1 bits. The file is replaced only once the whole picture is encoded and written
// (SafeReplace), so a failure leaves a file of that name as it was and no partial file.
#pragma once

#include <string>

#include "ImageFileReader.h"
#include "MacTypes.h"
#include "SaveTarget.h"

namespace vlfiles {
class SaveFolder;
}

namespace vlimage {

// How a picture is encoded; each format reads only its own fields.
struct ImageWriteSettings {
  UInt16 bitsPerPixel = 24;      // 1, 4, 8 or 24; GIF is written at 8 whatever is asked above 8
  SInt32 quality = 90;           // JPEG, 0 to 100
  SInt32 tiffCompression = 1;    // TIFF: 1 none, 2 CCITT (written as group 3 fax), 5 LZW, 32773 PackBits
  bool interlace = false;        // PNG
  bool gifCompression = true;    // GIF: the coder always compresses; kept for the caller's record
};

// Writes the bitmap's width × height pixels (rgb holds 3 bytes a pixel, rows from the top). noErr,
// paramErr for a bitmap whose pixels do not match its size, a depth or TIFF compression not
// above, or the coder's or the file's error (ioErr when the library refuses, memFullErr when it runs
// out of memory, kImageDamagedErr when it fails otherwise: LibraryApart.h); *notPutBack (when
// given) what a replacement that failed could not put back (vlfiles::ReplaceFile).
OSErr WriteImageFile(const std::string& path, ImageFormat format, const ImageBitmap& bitmap,
                     const ImageWriteSettings& settings = {},
                     vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);
// The same for the file of that name in a folder resolved already, for one of a set of files
// written together (vlfiles::SaveFolder): its path is not resolved again.
OSErr WriteImageFile(const vlfiles::SaveFolder& folder, const std::string& name, ImageFormat format,
                     const ImageBitmap& bitmap, const ImageWriteSettings& settings = {},
                     vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);

}  // namespace vlimage
