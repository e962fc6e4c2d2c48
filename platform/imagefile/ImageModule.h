// The image library as a module the program loads at run time and binds by export name, the way
// it would bind a shared library's exports. Its exports read picture files (BMP, JPEG, GIF, PCX,
// PNG, TIFF and Photo CD) into a bitmap with its palette or into a device-independent bitmap,
// write the six formats but Photo CD from a device-independent bitmap, and identify a file.
//
// Results: every export answers 1 when it did its work and 0 when not; the reason of a 0 is kept
// for ImageModuleError (an OSErr: a file error such as fnfErr, kImageUnknownFormatErr,
// kImageDamagedErr, kImageTooLargeErr, paramErr for arguments it cannot take, or a writer's error
// such as dskFulErr) and noted as a refusal. Writers replace a file only once it is complete.
//
// What the library does with its arguments: readers give a device-independent bitmap of 32 bits
// when asked for 32 and of 24 bits for any other depth, rows from the top; a JPEG scale of 2, 4
// or 8 samples the picture down by that divisor; dither and the mode are accepted and change
// nothing. Writers write at the depth asked (1, 4, 8 or 24; GIF above 8 bits at 8), JPEG at the
// quality asked (the smoothing changes nothing), PNG interlaced (Adam7) when asked, TIFF with
// the compression code asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DeviceBitmap.h"
#include "ImageFileReader.h"
#include "MacTypes.h"
#include "SaveTarget.h"

namespace vlimage {

// A bitmap's colour table: red, green, blue, 8 bits each, one entry after another; empty for a
// picture of true colour.
struct ImagePalette {
  std::vector<UInt8> rgb;
};

using DeviceBitmapHandle = std::unique_ptr<DeviceBitmap>;

// The exports' types, by the names they are bound by.
using FileInfoProc = int (*)(const char* path, char* typeName, long* width, long* height, long* bits, long* planes,
                             long* colours, long* unused, long mode);  // "fileinfo", "getinfo"
using ReadJpgDibProc = int (*)(const char* path, long bits, long scale, long dither, DeviceBitmapHandle* out, long,
                               long, long mode);  // "rdjpgfiledib"
using ReadDibProc = int (*)(const char* path, long bits, long dither, DeviceBitmapHandle* out, long, long,
                            long mode);  // "rdbmpfiledib", "rdpcxfiledib", "rdpngfiledib", "rdpcdfiledib"
using ReadDibFlagProc = int (*)(const char* path, long bits, long dither, DeviceBitmapHandle* out, long, long,
                                long mode, long flag);  // "rdgiffiledib", "rdtiffiledib"
using ReadJpgProc = int (*)(const char* path, long bits, long scale, long dither, ImageBitmap* bitmap,
                            ImagePalette* palette, long, long mode);  // "readjpgfile"
using ReadProc = int (*)(const char* path, long bits, long dither, ImageBitmap* bitmap, ImagePalette* palette, long,
                         long mode);  // "readbmpfile", "readpcxfile", "readpngfile", "readpcdfile"
using ReadFlagProc = int (*)(const char* path, long bits, long dither, ImageBitmap* bitmap, ImagePalette* palette,
                             long, long mode, long flag);  // "readgiffile", "readtiffile"
using WriteProc = int (*)(const char* path, long bits, const DeviceBitmap* bitmap, long, long,
                          long mode);  // "writebmpfile", "writepcxfile"
using WriteGifProc = int (*)(const char* path, long bits, const DeviceBitmap* bitmap, long, long, long mode,
                             long compress);  // "writegiffile"
using WritePngProc = int (*)(const char* path, long bits, long interlace, const DeviceBitmap* bitmap, long, long,
                             long mode);  // "writepngfile"
using WriteTifProc = int (*)(const char* path, long compression, long spare, long bits, const DeviceBitmap* bitmap,
                             long, long, long mode, long lzw);  // "writetiffile"
using WriteJpgProc = int (*)(const char* path, long quality, long smoothing, long bits, const DeviceBitmap* bitmap,
                             long, long, long mode);  // "writejpgfile"

// An export's address as looked up; cast to its type above before calling.
using ImageExportProc = void (*)();
struct ImageModuleTag;
using ImageModule = ImageModuleTag*;

// The module of that name ("SKY32V3C.DLL" or "libvlimage"; the name is not checked), or null when
// the library is not there. Each call loads it again: pair it with CloseImageModule.
ImageModule LoadImageModule(const char* name);
void CloseImageModule(ImageModule module);
// The export of that name, or null when the module has none.
ImageExportProc FindImageExport(ImageModule module, const char* name);

// The reason the last export that answered 0 failed; noErr before any.
OSErr ImageModuleError();
// What the last writer's replacement could not put back when it failed (vlfiles::ReplaceFile):
// every writer sets it, so that it is never an earlier writing's.
const vlfiles::Replacement::NotPutBackList& ImageModuleNotPutBack();

// The last call of an export: its name and its numeric arguments in order (paths and pointers
// left out), for tests that check what a caller hands the library.
struct ImageCall {
  std::string name;
  std::vector<long> arguments;
};
const ImageCall& LastImageCall();

// Test hooks: the library is missing (LoadImageModule answers null), and exports hidden by name.
void SetImageModuleMissingForTesting(bool missing);
void HideImageExportForTesting(const std::string& name, bool hidden);

}  // namespace vlimage
