// The view as a picture file (commands 2203 and 2207): the scene layer's picture reply chooses
// the file, its type and scale; the view's picture is written as a PICT file or, for the image
// types, its pixels through the image-file library.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Alerts.h"
#include "CApplication.h"
#include "FilePaths.h"
#include "ImageLibrary.h"
#include "ImageSaveOptions.h"
#include "ImportNotice.h"
#include "Pictures.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "WatchCursor.h"

namespace {

// Writes the document's view to a file, as a PICT or as an image. Both commands go through
// AskAndWritePicture, differing only in dialog, prompt and creator code. It offers the pane's size
// and the drawing's extent to the picture asker, then hands the reply to WritePicture. That makes
// the picture at the chosen scale and either writes it directly or plays it into a 24-bit bitmap
// for the image library. A failed write ends in an alert naming the file, a cancelled dialog in a
// plain false.
constexpr SInt16 kPromptStrings = 2600;
constexpr SInt16 kPicturePrompt = 2, kSavePicturePrompt = 4;
constexpr SInt16 kExportPictureDialog = 6011, kSavePictureDialog = 6010;
constexpr SInt16 kPictureNotWrittenAlert = 6021;

// The image format a file type names; false for 'PICT' and every other type.
bool ImageFormatOf(OSType type, vlimage::ImageFormat* format) {
  static const struct {
    OSType four, three;
    vlimage::ImageFormat format;
  } kTypes[] = {{FourCC("BMP "), FourCC("\0BMP"), vlimage::ImageFormat::kBMP},
                {FourCC("JPEG"), FourCC("JPEG"), vlimage::ImageFormat::kJPEG},
                {FourCC("GIF "), FourCC("\0GIF"), vlimage::ImageFormat::kGIF},
                {FourCC("PCX "), FourCC("\0PCX"), vlimage::ImageFormat::kPCX},
                {FourCC("PNG "), FourCC("\0PNG"), vlimage::ImageFormat::kPNG},
                {FourCC("TIFF"), FourCC("TIFF"), vlimage::ImageFormat::kTIFF}};
  for (const auto& entry : kTypes)
    if (type == entry.four || type == entry.three) {
      *format = entry.format;
      return true;
    }
  return false;
}

// The picture played into a 24-bit bitmap of its frame on white.
OSErr PictureBitmap(PicHandle picture, vlimage::DeviceBitmap* bitmap) {
  const Rect frame = PortPictureFrame(picture);
  // Widened before subtracting: edges of -32768 and 32767 give 65535, which a 16-bit difference
  // could not hold.
  const long width = long(frame.right) - frame.left, height = long(frame.bottom) - frame.top;
  // An empty or inverted frame is refused here, before the casts to unsigned could turn a negative
  // size into a huge one.
  if (width <= 0 || height <= 0 ||
      !vlimage::MakeDeviceBitmap(UInt32(width), UInt32(height), 24, vlimage::DeviceBitmap::kRGB, bitmap))
    return paramErr;
  vlui::Picture played;
  if (!vlui::PlayedPicture(picture, std::numeric_limits<long>::max(), &played)) return memFullErr;
  for (long y = 0; y < height; ++y) {
    // The played pixels lie top row first, exactly width to a row; RowFromTop finds the matching
    // row whatever order the bitmap stores its rows in.
    const UInt32* from = played.pixels.data() + std::size_t(y) * std::size_t(width);
    UInt8* to = bitmap->RowFromTop(UInt32(y));
    for (long x = 0; x < width; ++x, to += 3) {
      // The low byte goes first: a pixel of 0x00112233 is stored as 33, 22, 11, and its top byte
      // is dropped.
      to[0] = UInt8(from[x]);
      to[1] = UInt8(from[x] >> 8);
      to[2] = UInt8(from[x] >> 16);
    }
  }
  return noErr;
}

// The picture is released however the write ends.
struct PictureOwner {
  PicHandle picture;
  ~PictureOwner() {
    if (picture) PortKillPicture(picture);
  }
};

}  // namespace

Boolean VLDocument::ExportPICT() {
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kPicturePrompt);
  return AskAndWritePicture(kExportPictureDialog, prompt, FourCC("ttxt"));
}

Boolean VLDocument::SavePicture() {
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kSavePicturePrompt);
  return AskAndWritePicture(kSavePictureDialog, prompt, gApplicationSignature);
}

Boolean VLDocument::AskAndWritePicture(SInt16 dialogId, ConstStringPtr prompt, OSType creator) {
  SInt16 width = 0, height = 0;
  if (!pictureFileAsker || !itsViews || !itsViews->GetPaneSize(&width, &height)) {
    PortBeep(1);
    return false;
  }
  Str255 name;
  GetName(name);
  PictureFileChoice choice;
  if (!pictureFileAsker(dialogId, prompt, Str255(PStrToStd(name) + ".pict"), width, height, GetDrawingExtent(), creator,
                        32, &choice))
    return false;
  // Filled during the write and kept out here, because the failure sentence below needs it after
  // WritePicture has returned.
  vlfiles::Replacement::NotPutBackList notPutBack;
  const OSErr err = WritePicture(choice, &notPutBack);
  if (err == noErr) return true;
  // The file named, and why in words.
  PortSetAlertTexts(Str255(FileRefusalMessage(choice.path, WriteFailureSentence(err, choice.path, notPutBack))), nullptr,
                    nullptr, nullptr);
  PortAlert(kPictureNotWrittenAlert, nullptr);
  return false;
}

OSErr VLDocument::WritePicture(const PictureFileChoice& choice, vlfiles::Replacement::NotPutBackList* notPutBack) {
  WatchCursor watch;
  if (!itsViews || choice.path.empty()) return paramErr;
  // The scale is applied in making the picture, so the PICT and image branches both get it.
  PictureOwner owned{itsViews->MakeViewPictureAtScale(choice.scale)};
  if (!owned.picture) return memFullErr;
  vlimage::ImageFormat format;
  if (!ImageFormatOf(choice.type, &format)) return PortWritePictFile(owned.picture, choice.path, 0, notPutBack);
  vlimage::DeviceBitmap bitmap;
  if (const OSErr err = PictureBitmap(owned.picture, &bitmap); err != noErr) return err;
  const ImageSaveOptions options;
  return ImageLibrary::Instance().WriteImage(format, choice.path, 24, bitmap, options, notPutBack);
}

// The farthest any edge lies from the origin, not the drawing's width: bounds from -300 to 120
// across and -40 to 90 down give 300. With no objects and no grid the result is 0.
SInt16 VLDocument::GetDrawingExtent() {
  Rect all{0, 0, 0, 0};
  if (VLArray* objects = GetObjectList()) {
    for (long index = 1; index <= objects->GetNumItems(); ++index) {
      auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(index));
      Rect bounds;
      if (object && object->GetScreenBounds(&bounds)) PortUnionRect(&all, &bounds, &all);
    }
  }
  Rect grid;
  if (itsViews && itsViews->GetGridScreenBounds(&grid)) PortUnionRect(&all, &grid, &all);
  const int largest = std::max({std::abs(int(all.top)), std::abs(int(all.left)), std::abs(int(all.bottom)),
                                std::abs(int(all.right))});
  // The absolute value of -32768 is 32768, one more than SInt16 holds, hence the cap.
  return SInt16(std::min(largest, 32767));
}
