/*
 * Intersects and unites 32-bit rectangles, and passes pen and erase calls to the 16-bit drawing
 * layer with clamped coordinates.
 */
#include "LongCoordinates.h"

#include <algorithm>

#include "QuickDraw.h"

Boolean SectLongRect(const LongRect* a, const LongRect* b, LongRect* dst) {
  // Built apart from dst, which may therefore be a or b. Rectangles that only touch, such as 0 to
  // 10 and 10 to 20, count as empty.
  LongRect r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  if (EmptyLongRect(&r)) {
    *dst = LongRect{};
    return false;
  }
  *dst = r;
  return true;
}

void UnionLongRect(const LongRect* a, const LongRect* b, LongRect* dst) {
  // Without these tests an all-zero rectangle would stretch the union to the origin.
  if (EmptyLongRect(a)) {
    *dst = *b;
    return;
  }
  if (EmptyLongRect(b)) {
    *dst = *a;
    return;
  }
  LongRect r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *dst = r;
}

void LongMoveTo(long h, long v) { PortPenMove(ClampToShort(h), ClampToShort(v)); }

void LongLineTo(long h, long v) { PortPenLine(ClampToShort(h), ClampToShort(v)); }

void LongEraseRect(const LongRect* r) {
  Rect shortRect;
  LongToQDRect(r, &shortRect);
  PortEraseRect(&shortRect);
}
