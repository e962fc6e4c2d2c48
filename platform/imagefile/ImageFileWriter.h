// Writing picture files through the image library: a bitmap of 8-bit red, green and blue as a
// BMP (24 bits per pixel) or a JPEG file. The file is replaced only once the whole picture is
// encoded and written (SafeReplace), so a failure leaves a file of that name as it was.
#pragma once

#include <string>

#include "ImageFileReader.h"
#include "MacTypes.h"

namespace vlimage {

// Writes the bitmap's width × height pixels (rgb holds 3 bytes a pixel, rows from the top). noErr,
// paramErr for another format or a bitmap whose pixels do not match its size, or the coder's or
// the file's error (ioErr when the library refuses).
OSErr WriteImageFile(const std::string& path, ImageFormat format, const ImageBitmap& bitmap);

}  // namespace vlimage
