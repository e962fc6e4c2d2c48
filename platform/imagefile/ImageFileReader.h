// Reading picture files through the image library (GraphicsMagick): BMP, JPEG, GIF, PCX, PNG and
// TIFF. A picture is recognised by its first bytes and decoded only by the coder of its own
// format; anything else is answered as not read, with a reason, and never handed to the library.
//
// What a read gives is a bitmap as the program's texture loader wants it: the picture's own bits
// per pixel (what a Windows bitmap of it would have), its size, and its pixels, which
// GetImageBits hands out at 16 or 32 bits per pixel in rows padded to four bytes, as a
// device-independent bitmap call does.
//
// A refusal answers an error code below and notes its reason (vlcore::NoteRefusal, Refusal.h).
// The library decodes apart from the program (LibraryApart.h): where it runs out of memory or
// fails otherwise the read answers memFullErr or kImageDamagedErr with the reason, and the
// program goes on.
// Pictures larger than kMaxImageSide on a side or kMaxImagePixels in all are refused before
// their pixels are decoded.
#pragma once

#include <cstddef>
#include <vector>

#include "MacTypes.h"

namespace vlimage {

enum class ImageFormat { kBMP, kJPEG, kGIF, kPCX, kPNG, kTIFF };
inline constexpr int kImageFormatCount = 6;

// What a read answers besides noErr.
enum : OSErr {
  kImageUnknownFormatErr = -8310,  // not a picture of the six formats: nothing was decoded
  kImageDamagedErr = -8311,        // a picture of its format that its coder could not decode
  kImageTooLargeErr = -8312,       // larger than the limits below
};

inline constexpr UInt32 kMaxImageSide = 16384;
inline constexpr UInt32 kMaxImagePixels = UInt32(1) << 25;

// A decoded picture.
struct ImageBitmap {
  UInt32 width = 0;
  UInt32 height = 0;
  // The picture's own depth: 1, 4 or 8 for pictures of a colour table or of greys, 24 for the
  // others (an alpha channel is not kept).
  UInt16 bitsPerPixel = 0;
  // Red, green and blue, 8 bits each, row after row from the top.
  std::vector<UInt8> rgb;
  // The picture's colour table (red, green, blue an entry) when it has one of at most 256
  // entries; empty otherwise.
  std::vector<UInt8> colourTable;
};

// Sets the library up once (its limits, one thread). It runs only in the child where the library
// works (LibraryApart.h), which calls it before the library's work; the program's own process
// never calls the library.
void SetUpImageLibrary();

// The format the first bytes announce; false for any other data.
bool FormatOfBytes(const void* data, std::size_t size, ImageFormat* format);
// "BMP", "JPEG", "GIF", "PCX", "PNG", "TIFF".
const char* FormatName(ImageFormat format);

// Decodes the bytes of a picture file of a format recognised by its first bytes.
OSErr ReadImageBytes(const void* data, std::size_t size, ImageBitmap* out);
// Decodes the bytes with the coder of the given format alone; bytes whose first bytes are not that
// format's are refused (kImageUnknownFormatErr) without being handed to the library.
OSErr ReadImageBytesAs(const void* data, std::size_t size, ImageFormat format, ImageBitmap* out);
// Reads a picture file named by its volume, folder and name. A file that cannot be opened or read answers its file
// error (fnfErr for a missing file); one larger than the largest picture that could be accepted
// kImageTooLargeErr; otherwise as ReadImageBytes.
OSErr ReadImageFile(const FSSpec* spec, ImageBitmap* out);
// The bytes of a picture file named by its volume, folder and name, with the errors of
// ReadImageFile.
OSErr ReadImageFileBytes(const FSSpec* spec, std::vector<unsigned char>* bytes);
// A Photo CD file's first picture: its signature, and its decoding.
bool IsPhotoCD(const void* data, std::size_t size);
OSErr ReadPhotoCDBytes(const void* data, std::size_t size, ImageBitmap* out);

// Reduces a decoded picture larger than maxSide on a side to maxSide, its proportions kept, each
// pixel the average of the area it covers; it then has no colour table and 24 bits per pixel. A
// picture that fits is left as it is.
void ReduceImage(ImageBitmap* bitmap, UInt32 maxSide);

// The bytes of one row of a device-independent bitmap: ((bits * width + 31) / 32) * 4; 0 when
// that does not fit in 32 bits.
UInt32 ImageRowBytes(UInt32 width, UInt16 bitsPerPixel);
// Writes the bitmap's pixels at 16 bits (x-5-5-5 red, green, blue, little-endian) or 32 bits
// (blue, green, red, then 0xFF) per pixel into rows of rowBytes bytes, from the top; the padding
// at a row's end is zero. The buffer holds rowBytes * height bytes. paramErr for another depth,
// or rows too short for the width.
OSErr GetImageBits(const ImageBitmap& bitmap, UInt16 bitsPerPixel, UInt32 rowBytes, void* buffer);

}  // namespace vlimage
