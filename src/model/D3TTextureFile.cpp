/*
 * Reads a picture file into a block, draws it into an offscreen world and copies the pixels into a
 * new storage for the pixmap. Open must succeed before ReadAll, which checks the frame, loads the
 * whole picture and passes it with the frame's size to LoadMapPICT. ReadAll closes the file
 * itself, so each reading needs its own Open. refNum counts only while open is set.
 */
#include "D3TTextureFile.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "ByteReader.h"
#include "DETException.h"
#include "FileOps.h"
#include "Memory.h"
#include "Q3Storage.h"
#include "Refusal.h"

// The offscreen world's pixels are 32-bit values (alpha, red, green, blue from the top byte)
// handed to the pixmap as they lie in memory, which the pixmap's byte order names.
static_assert(std::endian::native == std::endian::little, "texture pixmaps are written little-endian");

namespace {

// Shared by all objects of the class. A step that is not reached stays set until a later reading
// gets to it.
D3TTextureFile::Step gFailingStep = D3TTextureFile::Step::kNone;

// True once for the step a test asked to fail.
bool StepFails(D3TTextureFile::Step step) {
  if (gFailingStep != step) return false;
  gFailingStep = D3TTextureFile::Step::kNone;
  return true;
}

// Raises a reading error with its context text; the reason is what the user is told.
[[noreturn]] void Fail(std::int32_t code, const char* context, const char* reason) {
  vlcore::NoteRefusal(reason);
  ThrowError(code, Str255(context));
}

constexpr UInt32 kTopByte = 0xFF000000u;

}  // namespace

void D3TTextureFile::FailNextStep(Step step) { gFailingStep = step; }

D3TTextureFile::~D3TTextureFile() {
  // Errors go unreported here, because an exception leaving a destructor would end the program.
  Close(false);
  PortFreeHandle(reinterpret_cast<Handle>(picture));
}

OSErr D3TTextureFile::Open(SInt8 permission) {
  // Otherwise the new refNum would overwrite the old one, whose file could then no longer be
  // closed.
  Close(false);
  if (GetPath().empty()) MakePath();
  const OSErr err = PortFSpOpenDF(&fileSpec, permission, &refNum);
  open = err == noErr;
  return err;
}

void D3TTextureFile::Close(Boolean reportErrors) {
  if (!open) return;
  // Cleared before the close is tried, so that a close that fails is not repeated, for instance by
  // the destructor.
  open = false;
  const OSErr err = PortFSClose(refNum);
  if (reportErrors) ThrowIfOSErr(err, kDEErrorFileSystemError);
}

void D3TTextureFile::ReadAll(TQ3StoragePixmap* pixmap) {
  if (!open)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.4", "the picture file is not open");
  // However the reading ends, the file is closed and the picture block freed.
  const auto done = [](D3TTextureFile* file) {
    file->Close(false);
    PortFreeHandle(reinterpret_cast<Handle>(file->picture));
    file->picture = nullptr;
  };
  // The deleter is done, so the object itself is not deleted. It runs on success too: the file is
  // closed whenever ReadAll is left.
  const std::unique_ptr<D3TTextureFile, decltype(done)> finishing(this, done);

  long length = 0;
  if (PortGetEOF(refNum, &length) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.1", "the picture file's length cannot be taken");
  if (PortSetFPos(refNum, fsFromStart, kHeaderSize) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.2", "the picture file is shorter than its header");

  // The size word and the frame first: nothing is allocated for a picture they refuse.
  unsigned char head[10] = {};
  // Ten bytes: two for the size word and eight for the frame's four 16-bit sides.
  long count = sizeof head;
  if (PortFSRead(refNum, &count, head) != noErr || count != long(sizeof head))
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.3",
         "the picture file ends before the picture's frame");
  vlcore::ByteReader reader(head, sizeof head);
  // The size word is read only to reach the frame; the block's size comes from the file's length.
  reader.U16();
  const Rect frame = reader.ReadRect();
  const long width = long(frame.right) - frame.left;
  const long height = long(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll", "the picture's frame has no area");
  // With the sides tested first, the product is at most 2^28 and cannot overflow. A frame of 16384
  // by 2048 is just allowed, one of 16384 by 2049 refused.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll", "the picture is larger than a texture may be");

  // Back to the size word, because the block must hold the picture from its beginning.
  if (PortSetFPos(refNum, fsFromStart, kHeaderSize) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.2", "the picture file is shorter than its header");
  // A file of 2000 bytes gives a block of 1488, with the size word and frame included.
  count = length - kHeaderSize;
  picture = StepFails(Step::kPicture) ? nullptr : reinterpret_cast<PicHandle>(PortAllocHandle(count));
  if (!picture) Fail(kDEErrorNilPointer, "D3TTextureFile::ReadAll.3", "there is no memory for the picture");
  if (PortFSRead(refNum, &count, *reinterpret_cast<Handle>(picture)) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll.3", "the picture file cannot be read");
  PortLockHandle(reinterpret_cast<Handle>(picture));
  if (PortCheckPicture(picture) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::ReadAll", "the picture data is damaged");
  LoadMapPICT(picture, width, height, pixmap);
}

void D3TTextureFile::LoadMapPICT(PicHandle pict, long width, long height, TQ3StoragePixmap* pixmap) {
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  PortGetWorld(&savedPort, &savedDevice);
  // A frame with left 100, top 50, right 300 and bottom 150 becomes 0, 0, 100, 200, so the picture
  // is drawn from the world's corner. The sides must fit SInt16, which ReadAll's limits ensure.
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (StepFails(Step::kOffscreen) || PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
    Fail(kDEErrorErrorReadingTextureFile, "D3TTextureFile::LoadMapPICT.1",
         "there is no memory to draw the picture in");
  // The port that was current comes back and the world goes, however the drawing ends.
  const auto restore = [savedPort, savedDevice](GrafPort* made) {
    // The port is put back first, so that the world is not the current one when it is freed.
    PortSetWorld(savedPort, savedDevice);
    PortFreeOffscreen(made);
  };
  const std::unique_ptr<GrafPort, decltype(restore)> worldOwner(world, restore);

  PixMapHandle pixels = PortOffscreenPixMap(world);
  PortLockPixels(pixels);
  PortSetWorld(world, nullptr);
  PortEraseRect(&bounds);
  // A row in the world may be longer than its pixels, so rows are found by rowBytes and not by the
  // width.
  const SInt32 rowBytes = (*pixels)->rowBytes;
  auto* base = reinterpret_cast<UInt8*>(PortPixBaseAddress(pixels));
  const auto row = [base, rowBytes](long y) { return reinterpret_cast<UInt32*>(base + std::ptrdiff_t(y) * rowBytes); };
  // Drawing clears a pixel's top byte: what is still set afterwards the picture did not paint.
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) row(y)[x] |= kTopByte;
  PortDrawPicture(pict, &bounds);
  bool transparent = false;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      // An unpainted 0xFFFFFFFF becomes 0x00FFFFFF, and a painted 0x00336699 becomes 0xFF336699.
      // One unpainted pixel is enough to make the whole pixmap ARGB32.
      UInt32& pixel = row(y)[x];
      if (pixel & kTopByte) {
        pixel &= ~kTopByte;
        transparent = true;
      } else {
        pixel |= kTopByte;
      }
    }

  const std::size_t rowSize = std::size_t(width) * 4;
  const std::size_t size = rowSize * std::size_t(height);
  std::unique_ptr<UInt8[]> buffer(StepFails(Step::kBuffer) ? nullptr : new (std::nothrow) UInt8[size]);
  if (!buffer) Fail(kDEErrorNilPointer, "D3TTextureFile::LoadMapPICT.2", "there is no memory for the texture");
  // Copying row by row leaves out any padding at the ends of the world's rows.
  for (long y = 0; y < height; ++y) std::memcpy(buffer.get() + std::size_t(y) * rowSize, row(y), rowSize);
  PortUnlockPixels(pixels);
  // The storage takes its own copy of the bytes, so buffer can be freed on return.
  TQ3StorageObject storage = StepFails(Step::kStorage) ? nullptr : Q3MemoryStorage_New(buffer.get(), TQ3Uns32(size));
  if (!storage) Fail(kDEErrorNilPointer, "D3TTextureFile::LoadMapPICT.3", "there is no memory for the texture");
  // The pixmap is written only after the last step that can fail, so an error leaves it as it was.
  pixmap->image = storage;
  pixmap->width = TQ3Uns32(width);
  pixmap->height = TQ3Uns32(height);
  pixmap->rowBytes = TQ3Uns32(rowSize);
  pixmap->pixelSize = 32;
  pixmap->pixelType = transparent ? kQ3PixelTypeARGB32 : kQ3PixelTypeRGB32;
  pixmap->bitOrder = kQ3EndianLittle;
  pixmap->byteOrder = kQ3EndianLittle;
}
