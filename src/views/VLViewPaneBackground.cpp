// The pane's background image: a picture the user chooses from a file, fitted to the view and
// drawn behind the grids and the objects. The picture is played once into an offscreen world
// of its frame's size; the window's redraws copy that world into place, and printing and
// pictures draw the picture itself.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ExchangeOptions.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "ImageFileReader.h"
#include "ImageLibrary.h"
#include "ImportNotice.h"
#include "ImageSaveOptions.h"
#include "Memory.h"
#include "PString.h"
#include "Refusal.h"
#include "StandardFile.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"

namespace {

constexpr long kPictHeaderSize = 512;
// A background's pixels in memory: 32 bits each, never more than this.
constexpr std::uint64_t kMaxBackgroundBytes = std::uint64_t(256) << 20;
// One image pixel stands for this many model units in a parallel view.
constexpr double kUnitsPerImagePixel = 0.05;

bool FitsInMemoryBound(long width, long height) {
  return width > 0 && height > 0 && std::uint64_t(width) * std::uint64_t(height) * 4 <= kMaxBackgroundBytes;
}

// The INI file's image settings, as the image library is handed them when it reads a picture.
ImageSaveOptions IniImageOptions() {
  ImageSaveOptions options;
  ExchangeOptions().ReadImageOptions(&options);
  return options;
}

// A world of the frame's size at 32 bits, current while the object lives.
class FrameWorld {
 public:
  explicit FrameWorld(const Rect& bounds) {
    PortGetPort(&saved_);
    if (PortNewOffscreen(&world_, 32, &bounds, nullptr, nullptr, 0) != noErr) world_ = nullptr;
    if (world_) PortSetPort(world_);
  }
  ~FrameWorld() {
    PortSetPort(saved_);
    if (world_) PortFreeOffscreen(world_);
  }
  FrameWorld(const FrameWorld&) = delete;
  FrameWorld& operator=(const FrameWorld&) = delete;
  GWorldPtr Get() const { return world_; }
  GWorldPtr Release() {
    GWorldPtr world = world_;
    world_ = nullptr;
    return world;
  }

 private:
  GrafPtr saved_ = nullptr;
  GWorldPtr world_ = nullptr;
};

}  // namespace

void VLViewPane::ShowBackgroundImage(Boolean show) {
  if (show) {
    ChooseBackgroundImage();
    return;
  }
  ReleaseBackgroundImage();
}

void VLViewPane::ReleaseBackgroundImage() {
  if (backgroundPicture) PortKillPicture(backgroundPicture);
  backgroundPicture = nullptr;
  if (backgroundPixels) PortFreeOffscreen(backgroundPixels);
  backgroundPixels = nullptr;
  backgroundShown = 0;
}

void VLViewPane::ChooseBackgroundImage() {
  static const OSType kTypes[] = {FourCC("PICT"),  FourCC("\0BMP"), FourCC("JPEG"), FourCC("\0GIF"),
                                  FourCC("\0PCX"), FourCC("\0PNG"), FourCC("TIFF")};
  SFReply reply;
  PortGetFile(Point{-1, -1}, Str255(""), nullptr, SInt16(std::size(kTypes)), kTypes, nullptr, &reply);
  if (!reply.good) return;
  std::string path;
  if (const OSErr err = vlfiles::ResolvePath(reply.vRefNum, 0, reply.fName, &path))
    RefuseFile(MacRomanToUtf8(PStrToStd(reply.fName)), err);
  LoadBackgroundImage(path, reply.fType == FourCC("PICT"));
}

void VLViewPane::LoadBackgroundImage(const std::string& path, Boolean pict) {
  vlcore::ClearRefusal();
  PicHandle picture = nullptr;
  GWorldPtr pixels = nullptr;
  if (pict) {
    // Larger than any picture whose pixels the bound allows is not read at all, and what is no
    // file (a named pipe, a folder) is not waited on: either is told as the other readers tell it.
    std::vector<unsigned char> bytes;
    if (const OSErr err = vlfiles::ReadRegularFile(path, std::size_t(2 * kMaxBackgroundBytes), &bytes))
      RefuseFile(path, err);
    if (!PictToBackground(bytes, &picture, &pixels)) RefuseImport(path, RefusalSentence("It cannot be read as a picture."));
  } else if (!ImageToBackground(path, &picture, &pixels)) {
    RefuseImport(path, RefusalSentence("It cannot be read as a picture."));
  }
  // A new background replaces the earlier one, which goes.
  ReleaseBackgroundImage();
  backgroundPicture = picture;
  backgroundPixels = pixels;
  backgroundShown = 1;
}

Boolean VLViewPane::PictToBackground(const std::vector<unsigned char>& bytes, PicHandle* picture, GWorldPtr* pixels) {
  // The header, the size word and the frame before anything is made of the picture.
  vlcore::ByteReader reader(bytes.data(), bytes.size());
  reader.Skip(kPictHeaderSize);
  reader.U16();
  const Rect frame = reader.ReadRect();
  if (!reader.ok()) {
    vlcore::NoteRefusal("the picture file ends before the picture's frame");
    return false;
  }
  const long width = long(frame.right) - frame.left;
  const long height = long(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0) {
    vlcore::NoteRefusal("the picture's frame has no area");
    return false;
  }
  if (!FitsInMemoryBound(width, height)) {
    vlcore::NoteRefusal("the picture is larger than a background may be");
    return false;
  }
  PicHandle made = PortPictureFromBytes(bytes.data() + kPictHeaderSize, Size(bytes.size() - kPictHeaderSize));
  if (!made) {
    vlcore::NoteRefusal("there is no memory for the picture");
    return false;
  }
  if (PortCheckPicture(made) != noErr) {
    PortKillPicture(made);
    vlcore::NoteRefusal("the picture data is damaged");
    return false;
  }
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  FrameWorld world(bounds);
  if (!world.Get()) {
    PortKillPicture(made);
    vlcore::NoteRefusal("there is no memory for the picture's pixels");
    return false;
  }
  PortEraseRect(&bounds);
  PortDrawPicture(made, &bounds);
  *picture = made;
  *pixels = world.Release();
  return true;
}

Boolean VLViewPane::ImageToBackground(const std::string& path, PicHandle* picture, GWorldPtr* pixels) {
  const ImageSaveOptions options = IniImageOptions();
  const vlimage::DeviceBitmapHandle read = options.ReadImageDIB(path);
  std::vector<UInt8> rgb;
  if (!read || !vlimage::DeviceBitmapToRGB(*read, &rgb)) {
    const OSErr err = options.LastReadError();
    // What is no file, or cannot be opened or read, is told as the other readers tell it; the
    // library's own bound is a texture's, larger than a background's. The library's running out
    // of memory, or failing, is told by the reason it noted.
    if (err != noErr && err != vlimage::kImageUnknownFormatErr && err != vlimage::kImageDamagedErr &&
        err != vlimage::kImageTooLargeErr && err != kImageLibraryMissingErr && err != memFullErr)
      RefuseFile(path, err);
    if (err == vlimage::kImageTooLargeErr)
      vlcore::NoteRefusal("the picture is larger than a background may be");
    else if (!*vlcore::LastRefusal())
      vlcore::NoteRefusal("the image library did not read the picture");
    return false;
  }
  const UInt32 width = UInt32(read->width), height = read->Rows();
  if (width == 0 || height == 0) {
    vlcore::NoteRefusal("the picture has no area");
    return false;
  }
  if (width > 32767 || height > 32767 || !FitsInMemoryBound(long(width), long(height))) {
    vlcore::NoteRefusal("the picture is larger than a background may be");
    return false;
  }
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  FrameWorld world(bounds);
  if (!world.Get()) {
    vlcore::NoteRefusal("there is no memory for the picture's pixels");
    return false;
  }
  // The pixels into the world as its own 0x00RRGGBB words.
  const PixMap* map = *PortOffscreenPixMap(world.Get());
  const UInt8* from = rgb.data();
  for (UInt32 row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<UInt32*>(map->baseAddr + std::size_t(row) * std::size_t(map->rowBytes));
    for (UInt32 column = 0; column < width; ++column, from += 3)
      out[column] = (UInt32(from[0]) << 16) | (UInt32(from[1]) << 8) | UInt32(from[2]);
  }
  // The picture: the pixel map copied into a recording with the bitmap's frame.
  PicHandle made = PortOpenPicture(&bounds);
  if (!made) {
    vlcore::NoteRefusal("there is no memory for the picture");
    return false;
  }
  PortCopyBits(map, map, &bounds, &bounds, srcCopy, nullptr);
  PortClosePicture();
  *picture = made;
  *pixels = world.Release();
  return true;
}

void VLViewPane::PlaceBackgroundImage(SInt16 width, SInt16 height) {
  if (!backgroundPicture) return;
  const Rect frame = PortPictureFrame(backgroundPicture);
  double w = double(frame.right) - frame.left;
  double h = double(frame.bottom) - frame.top;
  if (viewTransform && !viewTransform->perspective) {
    // Parallel: 0.05 model units an image pixel, centred on where the model origin shows.
    const double windowWidth = (viewTransform->umax - viewTransform->umin) * (viewTransform->x1 - viewTransform->x0);
    const double k = windowWidth > 0.0 ? double(width) / windowWidth : 0.0;
    const Vector3d origin{0.0, 0.0, 0.0};
    Vector3d at;
    viewTransform->ProjectPoint(&origin, &at);
    const double halfWidth = w * kUnitsPerImagePixel * k / 2.0;
    const double halfHeight = h * kUnitsPerImagePixel * k / 2.0;
    backgroundRect = Rect{SInt16(std::lround(at.y - halfHeight)), SInt16(std::lround(at.x - halfWidth)),
                          SInt16(std::lround(at.y + halfHeight)), SInt16(std::lround(at.x + halfWidth))};
    return;
  }
  // Perspective: shrunk to fit, never enlarged, and centred.
  double s = 1.0;
  if (width < w) s = double(width) / w;
  if (height < h && double(height) / h < s) s = double(height) / h;
  if (s < 1.0) {
    w *= s;
    h *= s;
  }
  const long left = std::lround((double(width) - w) / 2.0);
  const long top = std::lround((double(height) - h) / 2.0);
  backgroundRect = Rect{SInt16(top), SInt16(left), SInt16(top + std::lround(h)), SInt16(left + std::lround(w))};
}

void VLViewPane::PlaceBackgroundImageInPane() {
  PlaceBackgroundImage(SInt16(paneRect.right - paneRect.left), SInt16(paneRect.bottom - paneRect.top));
}

void VLViewPane::DrawBackgroundPicture() {
  if (!backgroundShown || !backgroundPicture) return;
  GrafPtr port = nullptr;
  PortGetPort(&port);
  // The window's draws copy the pixels played once; printing and pictures record the picture.
  if (backgroundPixels && !drawingIntoPicture && !gPrintingView && port) {
    const PixMap* source = *PortOffscreenPixMap(backgroundPixels);
    PortCopyBits(source, PortPortBits(port), &source->bounds, &backgroundRect, srcCopy, nullptr);
    return;
  }
  PortDrawPicture(backgroundPicture, &backgroundRect);
}
