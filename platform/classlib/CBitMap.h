// A one-bit picture of its own, with its own port to draw into and a transfer mode used when it
// is copied out: set bits are black, clear bits white. Its local coordinates start at (0, 0)
// until SetOrigin moves them, so that two bit maps can address the same pixels.
//
// A bit map that could not be made has no pixels: drawing into it goes nowhere and copies from
// it do nothing.
#pragma once

#include "CCollaborator.h"
#include "LongCoordinates.h"
#include "QuickDraw.h"

class CBitMap : public CCollaborator {
  VL_REGISTERED_CLASS(CBitMap, CCollaborator)

 public:
  CBitMap() = default;
  // Releases the pixels.
  ~CBitMap() override;
  CBitMap(const CBitMap&) = delete;
  CBitMap& operator=(const CBitMap&) = delete;

  // Pixels width by height, all clear, at (0, 0), transfer mode srcCopy, in place of any it had.
  // Answers noErr, or the drawing layer's error (paramErr for a side below 1, memFullErr) with
  // the old pixels kept.
  OSErr IBitMap(SInt16 width, SInt16 height);

  void SetTransferMode(SInt16 mode) { transferMode = mode; }
  SInt16 GetTransferMode() const { return transferMode; }
  // Moves the local coordinates: the top-left pixel becomes (h, v).
  void SetOrigin(SInt16 h, SInt16 v);
  // The pixels' rectangle in local coordinates; all zero without pixels.
  void GetBounds(LongRect* bounds) const;
  // The pixels, or null.
  const PixMap* GetPixMap() const { return world ? &world->portPixMap : nullptr; }
  // Whether the pixel at local (h, v) is set; false outside.
  bool IsSet(SInt32 h, SInt32 v) const;

  // Makes its port current (black pen, white background) until EndDrawing puts the previous
  // port back. Begin and end do not nest.
  void BeginDrawing();
  void EndDrawing();

  // The rectangle (local coordinates, the same in both) onto the current port through the mask
  // (in the port's coordinates, null for none) with the transfer mode, black on white.
  void CopyToPort(const LongRect* rect, RgnHandle mask);
  // The rectangle onto the same rectangle of the pixel map with the transfer mode.
  void CopyToPixMap(const PixMap* target, const LongRect* rect);

 private:
  void CopyOut(const PixMap* target, const LongRect* rect, RgnHandle mask);

  GWorldPtr world = nullptr;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  SInt16 transferMode = srcCopy;
};
