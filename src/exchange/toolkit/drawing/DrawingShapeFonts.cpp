/*
 * Runs the shape-name look-ups on a drawing. Each call sets up a StyleWalk of its own and passes
 * it with the drawing's shape cache to the look-up of the same name, which pulls the text styles
 * through NextStyle. A GetNextTextStyle loop in progress therefore keeps its place.
 */
#include "DrawingShapeFonts.h"

#include "Drawing.h"
#include "DrawingTables.h"

namespace toolkit {
namespace {

// A walk over the text styles that leaves the table's cursor alone.
struct StyleWalk {
  Drawing* drawing;
  ListNode* next;
};

i16 NextStyle(void* walkArea, i16 first, ShapeStyle* style) {
  auto* walk = static_cast<StyleWalk*>(walkArea);
  // A nonzero first starts again at the head, so one walk can serve several passes.
  if (first) walk->next = ListFirst(walk->drawing->lists[kListStyle]);
  if (!walk->next) return 0;
  const TextStyleRecord* record = RecordOf<TextStyleRecord>(walk->next);
  *style = ShapeStyle{record->handle, record->flags, record->fontFile};
  walk->next = walk->next->next;
  return 1;
}

}  // namespace

i16 GetShapeName(Drawing* drawing, const Handle& style, u8 number, char name[kShapeNameSize]) {
  StyleWalk walk{drawing, nullptr};
  return GetShapeName(ShapeFontSource{&walk, NextStyle, &drawing->shapeCache, 0}, style, number, name);
}

i16 FindShapeByName(Drawing* drawing, const char* name, Handle* style, u8* number) {
  StyleWalk walk{drawing, nullptr};
  return FindShapeByName(ShapeFontSource{&walk, NextStyle, &drawing->shapeCache, 0}, name, style, number);
}

void FreeDrawingFonts(Drawing* drawing) { FreeDrawingFonts(drawing->fonts); }

}  // namespace toolkit
