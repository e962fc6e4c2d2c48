// Picture files through GraphicsMagick's Magick++, and their pixels as device-independent rows.
#include "ImageFileReader.h"

#include <Magick++.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "FileOps.h"
#include "LibraryApart.h"
#include "PixelReduction.h"
#include "Refusal.h"

namespace vlimage {

namespace {

constexpr const char* kFormatNames[kImageFormatCount] = {"BMP", "JPEG", "GIF", "PCX", "PNG", "TIFF"};
constexpr const char* kNotOfFormat[kImageFormatCount] = {
    "the file is no BMP picture", "the file is no JPEG picture", "the file is no GIF picture",
    "the file is no PCX picture", "the file is no PNG picture",  "the file is no TIFF picture"};

// The largest file a picture within the limits can come in: a 32-bit bitmap of the most pixels,
// with room for its headers.
constexpr long kMaxFileSize = long(kMaxImagePixels) * 4 + (1L << 20);

bool StartsWith(const unsigned char* bytes, std::size_t size, const char* magic, std::size_t length) {
  return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// The depth a Windows bitmap of the picture would have: a colour table's entries need 1, 4 or
// 8 bits; every other picture is 24-bit colour.
UInt16 OwnBitsPerPixel(const Magick::Image& image) {
  if (image.classType() != Magick::PseudoClass) return 24;
  const unsigned entries = image.constImage()->colors;
  if (entries <= 2) return 1;
  if (entries <= 16) return 4;
  return entries <= 256 ? 8 : 24;
}

void KeepColourTable(const Magick::Image& image, ImageBitmap* out) {
  if (image.classType() != Magick::PseudoClass) return;
  const unsigned entries = image.constImage()->colors;
  if (entries == 0 || entries > 256) return;
  out->colourTable.resize(std::size_t(entries) * 3);
  for (unsigned i = 0; i < entries; ++i) {
    const Magick::ColorRGB colour = image.colorMap(i);
    out->colourTable[3 * i] = UInt8(colour.red() * 255.0 + 0.5);
    out->colourTable[3 * i + 1] = UInt8(colour.green() * 255.0 + 0.5);
    out->colourTable[3 * i + 2] = UInt8(colour.blue() * 255.0 + 0.5);
  }
}

// Why a decoding in the library's child refused the picture: sent back by its place here.
constexpr const char* kDecodeReasons[] = {
    "the picture is not of the format asked for", "the image library found no picture",
    "the picture is larger than a texture may be", "the image library could not decode the picture"};
enum DecodeReason { kOtherFormat, kNoPicture, kTooLarge, kNotDecoded };

OSErr DecodeRefusal(OSErr err, DecodeReason reason) { return vlcore::Refuse(err, kDecodeReasons[reason]); }

// Decodes in the library's own child (LibraryApart.h).
OSErr DecodeHere(const void* data, std::size_t size, const char* coder, ImageBitmap* out) {
  Magick::Image image;
  try {
    // Only the first picture of a file of several (GIF, TIFF) is decoded.
    image.subImage(0);
    image.subRange(1);
    // The coder named before the file name ("PCX:") is the one that decodes: with the magick alone
    // the library still picks the coder by what the bytes look like to it.
    image.magick(coder);
    image.fileName(std::string(coder) + ":");
    try {
      image.read(Magick::Blob(data, size));
    } catch (const Magick::Warning&) {
      // A warning still leaves a picture (a damaged tail, an unknown chunk); one without pixels
      // is refused below.
    }
    if (image.magick() != coder) return DecodeRefusal(kImageUnknownFormatErr, kOtherFormat);
    const unsigned width = image.columns(), height = image.rows();
    if (width == 0 || height == 0) return DecodeRefusal(kImageDamagedErr, kNoPicture);
    if (width > kMaxImageSide || height > kMaxImageSide || std::uint64_t(width) * height > kMaxImagePixels)
      return DecodeRefusal(kImageTooLargeErr, kTooLarge);
    out->rgb.resize(std::size_t(width) * height * 3);
    image.write(0, 0, width, height, "RGB", Magick::CharPixel, out->rgb.data());
    out->width = width;
    out->height = height;
    out->bitsPerPixel = OwnBitsPerPixel(image);
    KeepColourTable(image, out);
    return noErr;
  } catch (const Magick::ErrorResourceLimit&) {
    *out = ImageBitmap{};
    return DecodeRefusal(kImageTooLargeErr, kTooLarge);
  } catch (const Magick::Exception&) {
    *out = ImageBitmap{};
    return DecodeRefusal(kImageDamagedErr, kNotDecoded);
  }
}

// The answer a decoding sends back: its error, its reason's place (-1 for none), the bitmap.
struct DecodeHeader {
  OSErr err;
  int reason;
  UInt32 width, height;
  UInt16 bitsPerPixel;
  std::uint64_t rgbSize, tableSize;
};

std::string DecodeAnswer(const void* data, std::size_t size, const char* coder) {
  vlcore::ClearRefusal();
  ImageBitmap bitmap;
  DecodeHeader header{};
  header.err = DecodeHere(data, size, coder, &bitmap);
  header.reason = -1;
  for (int i = 0; i < int(std::size(kDecodeReasons)); ++i)
    if (std::strcmp(vlcore::LastRefusal(), kDecodeReasons[i]) == 0) header.reason = i;
  header.width = bitmap.width;
  header.height = bitmap.height;
  header.bitsPerPixel = bitmap.bitsPerPixel;
  header.rgbSize = bitmap.rgb.size();
  header.tableSize = bitmap.colourTable.size();
  std::string answer(reinterpret_cast<const char*>(&header), sizeof header);
  answer.append(reinterpret_cast<const char*>(bitmap.rgb.data()), bitmap.rgb.size());
  answer.append(reinterpret_cast<const char*>(bitmap.colourTable.data()), bitmap.colourTable.size());
  return answer;
}

OSErr Decode(const void* data, std::size_t size, const char* coder, ImageBitmap* out) {
  *out = ImageBitmap{};
  if (size == 0) return vlcore::Refuse(kImageDamagedErr, "the picture file is empty");
  std::string answer;
  if (const OSErr err = RunLibraryApart([&] { return DecodeAnswer(data, size, coder); }, &answer)) return err;
  DecodeHeader header;
  if (answer.size() < sizeof header) return vlcore::Refuse(kImageDamagedErr, "the image library failed on the picture");
  std::memcpy(&header, answer.data(), sizeof header);
  if (answer.size() - sizeof header != header.rgbSize + header.tableSize)
    return vlcore::Refuse(kImageDamagedErr, "the image library failed on the picture");
  if (header.reason >= 0 && header.reason < int(std::size(kDecodeReasons)))
    vlcore::NoteRefusal(kDecodeReasons[header.reason]);
  if (header.err != noErr) return header.err;
  const char* pixels = answer.data() + sizeof header;
  out->rgb.assign(pixels, pixels + header.rgbSize);
  out->colourTable.assign(pixels + header.rgbSize, pixels + header.rgbSize + header.tableSize);
  out->width = header.width;
  out->height = header.height;
  out->bitsPerPixel = header.bitsPerPixel;
  return noErr;
}

}  // namespace

// The library is set up once: its resource limits refuse larger pictures while it reads their
// headers, before their pixels are decoded, and one thread keeps every read on the caller's.
void SetUpImageLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxImageSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxImageSide);
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxImagePixels);
    MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
  });
}

bool FormatOfBytes(const void* data, std::size_t size, ImageFormat* format) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes) return false;
  ImageFormat found;
  if (StartsWith(bytes, size, "BM", 2))
    found = ImageFormat::kBMP;
  else if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3))
    found = ImageFormat::kJPEG;
  else if (StartsWith(bytes, size, "GIF87a", 6) || StartsWith(bytes, size, "GIF89a", 6))
    found = ImageFormat::kGIF;
  else if (StartsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8))
    found = ImageFormat::kPNG;
  else if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4))
    found = ImageFormat::kTIFF;
  // PCX: the maker byte, a version of 0 to 5 and run-length encoding (1).
  else if (size >= 128 && bytes[0] == 0x0A && bytes[1] <= 5 && bytes[2] == 1)
    found = ImageFormat::kPCX;
  else
    return false;
  *format = found;
  return true;
}

const char* FormatName(ImageFormat format) { return kFormatNames[int(format)]; }

OSErr ReadImageBytes(const void* data, std::size_t size, ImageBitmap* out) {
  ImageFormat format;
  if (!FormatOfBytes(data, size, &format)) {
    *out = ImageBitmap{};
    return vlcore::Refuse(kImageUnknownFormatErr, "the file is no BMP, JPEG, GIF, PCX, PNG or TIFF picture");
  }
  return Decode(data, size, kFormatNames[int(format)], out);
}

OSErr ReadImageBytesAs(const void* data, std::size_t size, ImageFormat format, ImageBitmap* out) {
  ImageFormat found;
  if (!FormatOfBytes(data, size, &found) || found != format) {
    *out = ImageBitmap{};
    return vlcore::Refuse(kImageUnknownFormatErr, kNotOfFormat[int(format)]);
  }
  return Decode(data, size, kFormatNames[int(format)], out);
}

// A Photo CD image pack opens with 2048 bytes of its own, then its signature.
bool IsPhotoCD(const void* data, std::size_t size) {
  return data && size >= 2048 + 7 && std::memcmp(static_cast<const char*>(data) + 2048, "PCD_IPI", 7) == 0;
}

OSErr ReadPhotoCDBytes(const void* data, std::size_t size, ImageBitmap* out) {
  if (!IsPhotoCD(data, size)) {
    *out = ImageBitmap{};
    return vlcore::Refuse(kImageUnknownFormatErr, "the file is no Photo CD picture");
  }
  return Decode(data, size, "PCD", out);
}

OSErr ReadImageFile(const FSSpec* spec, ImageBitmap* out) {
  *out = ImageBitmap{};
  std::vector<unsigned char> bytes;
  const OSErr err = ReadImageFileBytes(spec, &bytes);
  if (err != noErr) return err;
  return ReadImageBytes(bytes.data(), bytes.size(), out);
}

OSErr ReadImageFileBytes(const FSSpec* spec, std::vector<unsigned char>* bytes) {
  bytes->clear();
  SInt16 refNum = 0;
  OSErr err = PortFSpOpenDF(spec, fsRdPerm, &refNum);
  // What is no file (a named pipe) keeps the reason the opener gave: it says what it is.
  if (err == notAFileErr) return err;
  if (err != noErr) return vlcore::Refuse(err, "the picture file cannot be opened");
  long length = 0;
  err = PortGetEOF(refNum, &length);
  if (err == noErr && length > kMaxFileSize) err = OSErr(kImageTooLargeErr);
  if (err == noErr) {
    bytes->resize(std::size_t(length));
    long count = length;
    if (length > 0) err = PortFSRead(refNum, &count, bytes->data());
  }
  PortFSClose(refNum);
  if (err != noErr) bytes->clear();
  if (err == kImageTooLargeErr) return vlcore::Refuse(err, "the picture file is larger than a texture may be");
  if (err != noErr) return vlcore::Refuse(err, "the picture file cannot be read");
  return noErr;
}

void ReduceImage(ImageBitmap* bitmap, UInt32 maxSide) {
  if (!vlcore::ReduceToFit(&bitmap->rgb, &bitmap->width, &bitmap->height, 3, maxSide)) return;
  // Averaged colours are not the table's.
  bitmap->bitsPerPixel = 24;
  bitmap->colourTable.clear();
}

UInt32 ImageRowBytes(UInt32 width, UInt16 bitsPerPixel) {
  const std::uint64_t bytes = (std::uint64_t(bitsPerPixel) * width + 31) / 32 * 4;
  return bytes > 0xFFFFFFFFu ? 0 : UInt32(bytes);
}

OSErr GetImageBits(const ImageBitmap& bitmap, UInt16 bitsPerPixel, UInt32 rowBytes, void* buffer) {
  if ((bitsPerPixel != 16 && bitsPerPixel != 32) || rowBytes < ImageRowBytes(bitmap.width, bitsPerPixel) ||
      bitmap.rgb.size() < std::size_t(bitmap.width) * bitmap.height * 3)
    return paramErr;
  auto* rows = static_cast<UInt8*>(buffer);
  const UInt8* from = bitmap.rgb.data();
  for (UInt32 y = 0; y < bitmap.height; ++y) {
    UInt8* to = rows + std::size_t(y) * rowBytes;
    std::memset(to, 0, rowBytes);
    for (UInt32 x = 0; x < bitmap.width; ++x, from += 3) {
      if (bitsPerPixel == 32) {
        to[4 * x] = from[2];
        to[4 * x + 1] = from[1];
        to[4 * x + 2] = from[0];
        to[4 * x + 3] = 0xFF;
      } else {
        const unsigned value = unsigned(from[0] >> 3) << 10 | unsigned(from[1] >> 3) << 5 | unsigned(from[2] >> 3);
        to[2 * x] = UInt8(value);
        to[2 * x + 1] = UInt8(value >> 8);
      }
    }
  }
  return noErr;
}

}  // namespace vlimage
