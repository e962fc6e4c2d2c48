// The image library's exports over the picture reader and writer of this folder.
#include "ImageModule.h"

#include <cstring>
#include <set>

#include "FilePaths.h"
#include "ImageFileWriter.h"
#include "Refusal.h"

namespace vlimage {

// Opaque to callers: the one object of this type serves by its address as the module handle and
// holds no state.
struct ImageModuleTag {};

namespace {

ImageModuleTag gModule;
bool gMissing = false;
// Names for which FindImageExport answers null, as if the library lacked them.
std::set<std::string> gHidden;
// Set by Fail and not cleared by a success, so it tells something only straight after an export
// has answered 0.
OSErr gError = noErr;
// Emptied when Write starts, so a bitmap refused before any file work leaves it empty too.
vlfiles::Replacement::NotPutBackList gNotPutBack;
ImageCall gLastCall;

// The exports call this before they check anything, so a call that then fails is recorded as well.
void Record(const char* name, std::vector<long> arguments) {
  gLastCall.name = name;
  gLastCall.arguments = std::move(arguments);
}

// Answering 0 here lets a caller keep the reason and report failure in one return statement.
int Fail(OSErr err) {
  gError = err;
  return 0;
}

// The file's bytes, or 0 with the reason kept.
int ReadBytes(const char* path, std::vector<unsigned char>* bytes) {
  FSSpec spec;
  // A null or empty path is answered as a missing file, before SpecFromPath would see it.
  if (!path || !*path || !vlfiles::SpecFromPath(path, &spec)) return Fail(vlcore::Refuse(OSErr(fnfErr), "no such picture file"));
  const OSErr err = ReadImageFileBytes(&spec, bytes);
  return err == noErr ? 1 : Fail(err);
}

// Decodes a file that must be of the one format (or Photo CD, pcd).
int Decode(const char* path, ImageFormat format, bool pcd, long scale, ImageBitmap* out) {
  std::vector<unsigned char> bytes;
  // ReadBytes has kept the reason already, so Fail is not called again.
  if (!ReadBytes(path, &bytes)) return 0;
  // Each refuses bytes of another format before the library sees them.
  const OSErr err = pcd ? ReadPhotoCDBytes(bytes.data(), bytes.size(), out)
                        : ReadImageBytesAs(bytes.data(), bytes.size(), format, out);
  if (err != noErr) return Fail(err);
  // Any other scale, 1 included, leaves the picture at its full size.
  if (scale == 2 || scale == 4 || scale == 8) {
    // Every scale-th pixel of every scale-th row; at least one of each.
    const UInt32 width = std::max<UInt32>(1, out->width / UInt32(scale));
    // The division drops the remainder: 10 rows at scale 4 give 2, taken from rows 0 and 4, so the
    // source offset stays inside the picture. Two rows at scale 8 would give 0 and are raised to
    // 1.
    const UInt32 height = std::max<UInt32>(1, out->height / UInt32(scale));
    // Sampled into a buffer of its own, since the loop still needs the full-size pixels and the
    // old width for its source offsets; the bitmap's fields change after it.
    std::vector<UInt8> sampled(std::size_t(width) * height * 3);
    for (UInt32 y = 0; y < height; ++y)
      for (UInt32 x = 0; x < width; ++x)
        std::memcpy(&sampled[(std::size_t(y) * width + x) * 3],
                    &out->rgb[(std::size_t(y) * UInt32(scale) * out->width + std::size_t(x) * UInt32(scale)) * 3], 3);
    out->rgb = std::move(sampled);
    out->width = width;
    out->height = height;
  }
  return 1;
}

// Decodes into a local bitmap, so that a failure leaves the caller's bitmap and palette as they
// were.
int ReadInto(const char* path, ImageFormat format, bool pcd, long scale, ImageBitmap* bitmap, ImagePalette* palette) {
  ImageBitmap read;
  if (!bitmap || !palette) return Fail(paramErr);
  if (!Decode(path, format, pcd, scale, &read)) return 0;
  palette->rgb = std::move(read.colourTable);
  // A moved-from vector has no promised content; clearing it makes sure the bitmap carries no
  // colour table beside the palette's.
  read.colourTable.clear();
  *bitmap = std::move(read);
  return 1;
}

// Goes through Decode as ReadInto does, but spreads the pixels into a new DeviceBitmap. A colour
// table is not passed on, and *out is replaced at the very end, so a failure leaves it alone.
int ReadIntoDib(const char* path, ImageFormat format, bool pcd, long bits, long scale, DeviceBitmapHandle* out) {
  ImageBitmap read;
  if (!out) return Fail(paramErr);
  if (!Decode(path, format, pcd, scale, &read)) return 0;
  const UInt16 depth = bits == 32 ? 32 : 24;
  auto dib = std::make_unique<DeviceBitmap>();
  if (!MakeDeviceBitmap(read.width, read.height, depth, DeviceBitmap::kRGB, dib.get()))
    return Fail(vlcore::Refuse(OSErr(kImageTooLargeErr), "the picture is larger than a bitmap may be"));
  const UInt8* from = read.rgb.data();
  for (UInt32 y = 0; y < read.height; ++y) {
    // Asking for the row by its place from the top keeps the loop free of how the bitmap orders
    // and pads its rows.
    UInt8* to = dib->RowFromTop(y);
    for (UInt32 x = 0; x < read.width; ++x, from += 3, to += depth / 8) {
      // Red and blue change places: the decoder gives red first, the device bitmap takes blue
      // first.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      if (depth == 32) to[3] = 0;
    }
  }
  *out = std::move(dib);
  return 1;
}

// The common path of the writing exports, which differ in the format and settings they pass.
int Write(const char* path, ImageFormat format, const DeviceBitmap* bitmap, const ImageWriteSettings& settings) {
  gNotPutBack.clear();
  ImageBitmap picture;
  if (!path || !bitmap || !DeviceBitmapToRGB(*bitmap, &picture.rgb))
    return Fail(vlcore::Refuse(OSErr(paramErr), "the bitmap handed to the writer is not a bitmap it can take"));
  picture.width = UInt32(bitmap->width);
  // Width and rows must match the pixels just converted, or WriteImageFile answers paramErr.
  picture.height = bitmap->Rows();
  const OSErr err = WriteImageFile(path, format, picture, settings, &gNotPutBack);
  return err == noErr ? 1 : Fail(err);
}

// ---- The exports ----

int FileInfo(const char* path, char* typeName, long* width, long* height, long* bits, long* planes, long* colours,
             long* unused, long mode) {
  Record("fileinfo", {mode});
  // Cleared before the first check, so a failure leaves no old numbers behind. Null pointers are
  // skipped: a caller may leave out what it does not want.
  for (long* value : {width, height, bits, planes, colours, unused})
    if (value) *value = 0;
  if (!typeName) return Fail(paramErr);
  typeName[0] = 0;
  std::vector<unsigned char> bytes;
  if (!ReadBytes(path, &bytes)) return 0;
  if (bytes.empty()) return Fail(vlcore::Refuse(OSErr(kImageDamagedErr), "the picture file is empty"));
  ImageFormat format;
  if (FormatOfBytes(bytes.data(), bytes.size(), &format)) {
    // The copy has no length to go by: the caller's buffer must have room for the name and its
    // ending zero.
    std::strcpy(typeName, FormatName(format));
    return 1;
  }
  // Photo CD has no ImageFormat of its own here, so it is tried apart, once the formats are ruled
  // out.
  if (IsPhotoCD(bytes.data(), bytes.size())) {
    std::strcpy(typeName, "PCD");
    return 1;
  }
  return Fail(vlcore::Refuse(OSErr(kImageUnknownFormatErr), "the library does not know the file's type"));
}

// The exports' names, as their calls are recorded.
constexpr char kRdBmp[] = "rdbmpfiledib", kRdPcx[] = "rdpcxfiledib", kRdPng[] = "rdpngfiledib",
               kRdPcd[] = "rdpcdfiledib", kRdGif[] = "rdgiffiledib", kRdTif[] = "rdtiffiledib";
// Named arrays because a string literal cannot be a template argument, while the address of such
// an array can.
constexpr char kReadBmp[] = "readbmpfile", kReadPcx[] = "readpcxfile", kReadPng[] = "readpngfile",
               kReadPcd[] = "readpcdfile", kReadGif[] = "readgiffile", kReadTif[] = "readtiffile";

// One body for readers that differ in format and recorded name. With kPcd true, Decode takes the
// Photo CD path and does not look at kFormat. The unnamed numbers are recorded as 0 whatever was
// passed.
template <ImageFormat kFormat, const char* kName, bool kPcd = false>
int ReadDib(const char* path, long bits, long dither, DeviceBitmapHandle* out, long, long, long mode) {
  Record(kName, {bits, dither, 0, 0, mode});
  return ReadIntoDib(path, kFormat, kPcd, bits, 1, out);
}

// As ReadDib, for the exports with one more argument; the flag is recorded and goes no further.
template <ImageFormat kFormat, const char* kName>
int ReadDibFlag(const char* path, long bits, long dither, DeviceBitmapHandle* out, long, long, long mode, long flag) {
  Record(kName, {bits, dither, 0, 0, mode, flag});
  return ReadIntoDib(path, kFormat, false, bits, 1, out);
}

// JPEG has a signature of its own because its scale reaches Decode, where the other readers pass
// 1.
int ReadJpgDib(const char* path, long bits, long scale, long dither, DeviceBitmapHandle* out, long, long, long mode) {
  Record("rdjpgfiledib", {bits, scale, dither, 0, 0, mode});
  return ReadIntoDib(path, ImageFormat::kJPEG, false, bits, scale, out);
}

// Here bits is recorded and nothing more: ReadInto has no depth to choose, unlike ReadIntoDib.
template <ImageFormat kFormat, const char* kName, bool kPcd = false>
int Read(const char* path, long bits, long dither, ImageBitmap* bitmap, ImagePalette* palette, long, long mode) {
  Record(kName, {bits, dither, 0, mode});
  return ReadInto(path, kFormat, kPcd, 1, bitmap, palette);
}

template <ImageFormat kFormat, const char* kName>
int ReadFlag(const char* path, long bits, long dither, ImageBitmap* bitmap, ImagePalette* palette, long, long mode,
             long flag) {
  Record(kName, {bits, dither, 0, mode, flag});
  return ReadInto(path, kFormat, false, 1, bitmap, palette);
}

int ReadJpg(const char* path, long bits, long scale, long dither, ImageBitmap* bitmap, ImagePalette* palette, long,
            long mode) {
  Record("readjpgfile", {bits, scale, dither, 0, mode});
  return ReadInto(path, ImageFormat::kJPEG, false, scale, bitmap, palette);
}

// Settings not named in the braces keep the defaults of ImageWriteSettings, here and in the
// writers below.
template <ImageFormat kFormat>
int WritePlain(const char* path, long bits, const DeviceBitmap* bitmap, long, long, long mode) {
  Record(kFormat == ImageFormat::kBMP ? "writebmpfile" : "writepcxfile", {bits, 0, 0, mode});
  return Write(path, kFormat, bitmap, {.bitsPerPixel = UInt16(bits)});
}

int WriteGif(const char* path, long bits, const DeviceBitmap* bitmap, long, long, long mode, long compress) {
  Record("writegiffile", {bits, 0, 0, mode, compress});
  return Write(path, ImageFormat::kGIF, bitmap, {.bitsPerPixel = UInt16(bits), .gifCompression = compress != 0});
}

int WritePng(const char* path, long bits, long interlace, const DeviceBitmap* bitmap, long, long, long mode) {
  Record("writepngfile", {bits, interlace, 0, 0, mode});
  return Write(path, ImageFormat::kPNG, bitmap, {.bitsPerPixel = UInt16(bits), .interlace = interlace != 0});
}

// The compression code alone picks the coding: 5 gives LZW, while lzw and spare are recorded and
// change nothing.
int WriteTif(const char* path, long compression, long spare, long bits, const DeviceBitmap* bitmap, long, long,
             long mode, long lzw) {
  Record("writetiffile", {compression, spare, bits, 0, 0, mode, lzw});
  return Write(path, ImageFormat::kTIFF, bitmap,
               {.bitsPerPixel = UInt16(bits), .tiffCompression = SInt32(compression)});
}

int WriteJpg(const char* path, long quality, long smoothing, long bits, const DeviceBitmap* bitmap, long, long,
             long mode) {
  Record("writejpgfile", {quality, smoothing, bits, 0, 0, mode});
  return Write(path, ImageFormat::kJPEG, bitmap, {.bitsPerPixel = UInt16(bits), .quality = SInt32(quality)});
}

// Naming the type at each use makes the compiler check the function against its published
// signature before the cast drops it. A caller must cast back to that same type.
template <typename Proc>
ImageExportProc Export(Proc proc) {
  return reinterpret_cast<ImageExportProc>(proc);
}

struct NamedExport {
  const char* name;
  ImageExportProc proc;
};

// Both information names lead to one function, so LastImageCall reports "fileinfo" for a call made
// through "getinfo" too.
const NamedExport kExports[] = {
    {"fileinfo", Export<FileInfoProc>(FileInfo)},
    {"getinfo", Export<FileInfoProc>(FileInfo)},
    {"rdjpgfiledib", Export<ReadJpgDibProc>(ReadJpgDib)},
    {"rdbmpfiledib", Export<ReadDibProc>(ReadDib<ImageFormat::kBMP, kRdBmp>)},
    {"rdpcxfiledib", Export<ReadDibProc>(ReadDib<ImageFormat::kPCX, kRdPcx>)},
    {"rdpngfiledib", Export<ReadDibProc>(ReadDib<ImageFormat::kPNG, kRdPng>)},
    {"rdpcdfiledib", Export<ReadDibProc>(ReadDib<ImageFormat::kBMP, kRdPcd, true>)},
    {"rdgiffiledib", Export<ReadDibFlagProc>(ReadDibFlag<ImageFormat::kGIF, kRdGif>)},
    {"rdtiffiledib", Export<ReadDibFlagProc>(ReadDibFlag<ImageFormat::kTIFF, kRdTif>)},
    {"readjpgfile", Export<ReadJpgProc>(ReadJpg)},
    {"readbmpfile", Export<ReadProc>(Read<ImageFormat::kBMP, kReadBmp>)},
    {"readpcxfile", Export<ReadProc>(Read<ImageFormat::kPCX, kReadPcx>)},
    {"readpngfile", Export<ReadProc>(Read<ImageFormat::kPNG, kReadPng>)},
    {"readpcdfile", Export<ReadProc>(Read<ImageFormat::kBMP, kReadPcd, true>)},
    {"readgiffile", Export<ReadFlagProc>(ReadFlag<ImageFormat::kGIF, kReadGif>)},
    {"readtiffile", Export<ReadFlagProc>(ReadFlag<ImageFormat::kTIFF, kReadTif>)},
    {"writebmpfile", Export<WriteProc>(WritePlain<ImageFormat::kBMP>)},
    {"writepcxfile", Export<WriteProc>(WritePlain<ImageFormat::kPCX>)},
    {"writegiffile", Export<WriteGifProc>(WriteGif)},
    {"writepngfile", Export<WritePngProc>(WritePng)},
    {"writetiffile", Export<WriteTifProc>(WriteTif)},
    {"writejpgfile", Export<WriteJpgProc>(WriteJpg)},
};

}  // namespace

ImageModule LoadImageModule(const char* /*name*/) {
  // The library itself is set up in the child of each reading and writing (LibraryApart.h).
  return gMissing ? nullptr : &gModule;
}

// Nothing to release: the handle is the address of a static object, and the last error and last
// call outlive the closing.
void CloseImageModule(ImageModule /*module*/) {}

// The null test has to come first, since looking a name up in gHidden builds a std::string from
// it. Names are matched exactly, case included.
ImageExportProc FindImageExport(ImageModule module, const char* name) {
  if (!module || !name || gHidden.count(name)) return nullptr;
  for (const NamedExport& entry : kExports)
    if (std::strcmp(entry.name, name) == 0) return entry.proc;
  return nullptr;
}

OSErr ImageModuleError() { return gError; }

const vlfiles::Replacement::NotPutBackList& ImageModuleNotPutBack() { return gNotPutBack; }

const ImageCall& LastImageCall() { return gLastCall; }

void SetImageModuleMissingForTesting(bool missing) { gMissing = missing; }

void HideImageExportForTesting(const std::string& name, bool hidden) {
  if (hidden)
    gHidden.insert(name);
  else
    gHidden.erase(name);
}

}  // namespace vlimage
