/*
 * Makes an exported image in two steps: the scene is rendered once into a 24-bit bitmap held in
 * memory, then the chosen file type's code decides who writes it. A picture file is built here by
 * recording the pixels, while the other formats go to the image library. The size check runs again
 * inside the rendering, so a caller that skipped it gets false and no bitmap. Apart from this, a
 * hook set at program start lets the native document ask for its picture files through the same
 * reply class.
 */
#include "window/DUScenePanoramaExport.h"

#include <cstring>

#include "FilePaths.h"
#include "ImageLibrary.h"
#include "ImageSaveOptions.h"
#include "print/BitmapDrawContext.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "file/DMExportPICTReply.h"
#include "render/D3Scene.h"

namespace {

// A format code written with a trailing space or with a leading zero byte.
bool IsCode(OSType format, const char (&four)[5], const char (&three)[5]) {
  // The array types hold four characters and the terminator, so the zero in "\0BMP" counts as the
  // first character and does not end the code.
  return format == FourCC(four) || format == FourCC(three);
}

// A picture file of the bitmap's pixels: the pixels copied into a recording of their frame.
OSErr WritePictOf(const std::string& path, const vlimage::DeviceBitmap& bitmap,
                  vlfiles::Replacement::NotPutBackList* notPutBack) {
  std::vector<UInt8> rgb;
  // A Rect holds 16-bit coordinates, so a side above 32767 would not survive the casts below.
  if (!vlimage::DeviceBitmapToRGB(bitmap, &rgb) || bitmap.width > 32767 || bitmap.Rows() > 32767) return paramErr;
  const Rect bounds{0, 0, SInt16(bitmap.Rows()), SInt16(bitmap.width)};
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return memFullErr;
  const PixMap* map = *PortOffscreenPixMap(world);
  const UInt8* from = rgb.data();
  for (UInt32 y = 0; y < bitmap.Rows(); ++y) {
    auto* row = reinterpret_cast<UInt32*>(map->baseAddr + std::size_t(y) * std::size_t(map->rowBytes));
    // The source bytes are packed without row padding, while each target row starts at its own
    // rowBytes offset. Bytes 0x12, 0x34, 0x56 become 0x00123456.
    for (SInt32 x = 0; x < bitmap.width; ++x, from += 3) row[x] = UInt32(from[0]) << 16 | UInt32(from[1]) << 8 | from[2];
  }
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(world);
  PicHandle picture = PortOpenPicture(&bounds);
  if (picture) {
    // Copying the pixels onto themselves changes nothing in the world; the call is made for the
    // open picture, which records it.
    PortCopyBits(map, map, &bounds, &bounds, srcCopy, nullptr);
    PortClosePicture();
  }
  // The caller's port comes back before the world is freed, or the current port would be one that
  // no longer exists.
  PortSetPort(saved);
  PortFreeOffscreen(world);
  if (!picture) return memFullErr;
  const OSErr err = PortWritePictFile(picture, path, 0, notPutBack);
  PortKillPicture(picture);
  return err;
}

// The native document's picture files (2203, 2207) ask through the picture reply.
Boolean AskPictureFile(SInt16 dialogId, ConstStringPtr prompt, ConstStringPtr defaultName, SInt16 width,
                       SInt16 height, SInt16 extent, OSType creator, SInt16 depth,
                       VLDocument::PictureFileChoice* choice) {
  DMExportPICTReply reply(width, height, extent, creator, depth);
  reply.AskFile(dialogId, prompt, defaultName);
  if (!reply.IsGood()) return false;
  // The choice is filled in only after a good reply; a cancelled one leaves it as it was.
  choice->path = vlfiles::PathFromSpec(reply.GetFile());
  choice->type = reply.GetFileType();
  choice->scale = reply.GetScale();
  return true;
}

// Initialising this constant installs the hook; its value is not used.
const bool gPictureFileAskerInstalled = [] {
  VLDocument::pictureFileAsker = AskPictureFile;
  return true;
}();

}  // namespace

std::string ProposedImageName(const std::string& documentName) {
  std::string stem = documentName;
  // The match is case-sensitive: "Plan.vl" gives "Plan.bmp", but "Plan.VL" gives "Plan.VL.bmp".
  if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, ".vl") == 0) stem.resize(stem.size() - 3);
  return stem + ".bmp";
}

const char* ImageSizeRefusal(SInt32 width, SInt32 height) {
  if (width <= 0 || height <= 0) return "the image has no area";
  if (width > kLargestExportSide || height > kLargestExportSide) return "a side of the image is above 16,384 pixels";
  // Both sides are positive by now, so the unsigned casts keep their values.
  if (std::uint64_t(width) * std::uint64_t(height) > vlimage::kMaxImagePixels)
    return "the image has more pixels than a bitmap may hold";
  return nullptr;
}

SInt32 ExportDepth(SInt32 dialogDepth, const ImageSaveOptions& options) {
  switch (dialogDepth) {
    case 0: case 1: case 4: case 8: case 24: return dialogDepth;
    // A dialog depth of 16 or 32, for example, ends here.
    default: return options.colourDepth;
  }
}

bool RenderSceneBitmap(D3Scene& scene, SInt32 width, SInt32 height, vlimage::DeviceBitmap* bitmap) {
  if (ImageSizeRefusal(width, height)) return false;
  vlimage::DeviceBitmap made;
  if (!MakePixelTypeBitmap(UInt32(width), UInt32(height), kQ3PixelTypeRGB24, &made)) return false;
  D3Object context(NewBitmapDrawContext(made, kQ3PixelTypeRGB24));
  if (!context.Get()) return false;
  scene.RenderWithDrawContext(context.Get());
  *bitmap = std::move(made);
  return true;
}

OSErr WriteSceneImage(OSType format, const std::string& path, SInt32 depth, const vlimage::DeviceBitmap& bitmap,
                      const ImageSaveOptions& options, vlfiles::Replacement::NotPutBackList* notPutBack) {
  using vlimage::ImageFormat;
  // Cleared before the format is looked at, so that even an unknown format leaves no entries from
  // an earlier write.
  if (notPutBack) notPutBack->clear();
  ImageFormat kind;
  // Each branch either sets the kind or returns, so the writer never gets an unset one. The
  // picture branch uses neither depth nor options.
  if (IsCode(format, "BMP ", "\0BMP"))
    kind = ImageFormat::kBMP;
  else if (IsCode(format, "GIF ", "\0GIF"))
    kind = ImageFormat::kGIF;
  else if (format == FourCC("JPEG"))
    kind = ImageFormat::kJPEG;
  else if (IsCode(format, "PCX ", "\0PCX"))
    kind = ImageFormat::kPCX;
  else if (IsCode(format, "PNG ", "\0PNG"))
    kind = ImageFormat::kPNG;
  else if (format == FourCC("TIFF"))
    kind = ImageFormat::kTIFF;
  else if (format == FourCC("PICT"))
    return WritePictOf(path, bitmap, notPutBack);
  else
    return kExportFormatErr;
  // The GIF writer takes 24 bits as 8 (ImageLibrary::WriteImage).
  return ImageLibrary::Instance().WriteImage(kind, path, depth, bitmap, options, notPutBack);
}
