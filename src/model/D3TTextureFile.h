// A texture picture kept as a PICT file in the "Textures" folder: read whole and drawn into a
// 32-bit offscreen world, whose pixels become the pixmap of a texture. Pixels the picture leaves
// unpainted become transparent.
//
// The file's data is outside input: a file shorter than its header, size word and frame, or a
// frame of no area or larger than kMaxSide on a side or kMaxPixels in all, is refused before
// anything is allocated for it, and damaged picture data before it is drawn.
#pragma once

#include <cstddef>

#include "MacTypes.h"
#include "Q3Types.h"
#include "QuickDraw.h"
#include "VLANSIDataFile.h"

class D3TTextureFile : public VLANSIDataFile {
  VL_REGISTERED_CLASS(D3TTextureFile, VLANSIDataFile)

 public:
  // The PICT file's header, which the picture follows.
  static constexpr long kHeaderSize = 512;
  // The largest frame drawn: on a side, and in all.
  static constexpr long kMaxSide = 16384;
  static constexpr long kMaxPixels = long(1) << 25;

  D3TTextureFile() = default;
  // Closes the file when it is open.
  ~D3TTextureFile() override;

  // Opens the file's data with the permission (fsRdPerm to read); the file's error, noErr when
  // it opened. Opening an open file closes it first.
  virtual OSErr Open(SInt8 permission);
  // Closes the file when it is open; with reportErrors a close that fails raises its error in
  // the context kDEErrorFileSystemError.
  virtual void Close(Boolean reportErrors);
  Boolean IsOpen() const { return open; }

  // Reads the picture after the file's header and draws it into a new pixmap (LoadMapPICT),
  // whose image storage the caller disposes of. Raises kDEErrorErrorReadingTextureFile with
  // "D3TTextureFile::ReadAll.4" when the file is not open, ".1" when its length cannot be taken,
  // ".2" when it cannot be positioned after the header, ".3" when the read fails, and with the
  // reason of the refusal for a file too short, a frame out of bounds or damaged picture data;
  // kDEErrorNilPointer with ".3" when no block can hold the picture. On any error the file is
  // closed and nothing is kept.
  virtual void ReadAll(TQ3StoragePixmap* pixmap);

  // Draws the picture into a 32-bit offscreen world of width by height pixels and makes the
  // pixmap of it: row bytes width * 4, every pixel's top byte 0xFF where the picture painted it
  // and 0 where it did not, pixel type ARGB32 when any pixel was left unpainted and RGB32
  // otherwise, bit and byte order little-endian. The caller disposes of the pixmap's storage.
  // Raises kDEErrorErrorReadingTextureFile with "D3TTextureFile::LoadMapPICT.1" when the world
  // cannot be made, kDEErrorNilPointer with ".2" when the pixel buffer and ".3" when the storage
  // cannot be made. The current port is the same afterwards.
  static void LoadMapPICT(PicHandle picture, long width, long height, TQ3StoragePixmap* pixmap);

  // For tests: the next ReadAll or LoadMapPICT fails at that step as if it had run out of
  // memory (kPicture: the picture's block).
  enum class Step { kNone, kPicture, kOffscreen, kBuffer, kStorage };
  static void FailNextStep(Step step);

 private:
  // The picture data while ReadAll runs.
  PicHandle picture = nullptr;
  Boolean open = false;
  SInt16 refNum = 0;
};
