// The scene pane's image export, apart from its dialogs: the proposed file name, the checks of
// the size the user asks for, one rendering of the scene into a 24-bit device-independent bitmap
// and the bridge's writer for the chosen format.
#pragma once

#include <string>

#include "DeviceBitmap.h"
#include "MacTypes.h"
#include "PString.h"
#include "SaveTarget.h"

class D3Scene;
class ImageSaveOptions;

// The largest side of an exported image in pixels.
inline constexpr SInt32 kLargestExportSide = 16384;

// What the export answers when the size is refused, the format is not one it writes, or the
// rendering could not be made.
enum : OSErr {
  kExportSizeRefusedErr = -8320,
  kExportFormatErr = -8321,
  kExportRenderErr = -8322,
};

// The document's name less a final ".vl", with ".bmp" after it.
std::string ProposedImageName(const std::string& documentName);

// Null when an image of that size can be made; else why not: a side of 0 or below, a side above
// kLargestExportSide, or more pixels than a bitmap may hold.
const char* ImageSizeRefusal(SInt32 width, SInt32 height);

// The depth the writer is given: the dialog's when it is 0, 1, 4, 8 or 24, else the options'.
SInt32 ExportDepth(SInt32 dialogDepth, const ImageSaveOptions& options);

// The scene rendered once into a 24-bit top-down bitmap of the size, cleared to white. False
// (nothing kept) when the size is refused or no bitmap or draw context can be made; a rendering
// that throws passes on.
bool RenderSceneBitmap(D3Scene& scene, SInt32 width, SInt32 height, vlimage::DeviceBitmap* bitmap);

// Writes the bitmap as a file of the format ('BMP', 'GIF', 'JPEG', 'PCX', 'PNG', 'TIFF', as
// three- or four-character codes, or 'PICT', a picture of the pixels) at the depth, with the
// options. noErr, or why not (kExportFormatErr for any other format, the bridge's answers), with
// what the file's replacement could not put back in *notPutBack (when given).
OSErr WriteSceneImage(OSType format, const std::string& path, SInt32 depth, const vlimage::DeviceBitmap& bitmap,
                      const ImageSaveOptions& options, vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);

// Tests: the renderer and engine menus as never built.
void ResetScenePaneMenusForTesting();
