// The shape-font look-ups and font list of a drawing: those of ShapeFonts.h over the drawing's
// text styles, its shape cache and its font list.
#pragma once

#include "ShapeFonts.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// The name of shape `number` in the font of the text style `style`; 1, or 0 (no error number)
// when the style, its font file or the shape is missing.
i16 GetShapeName(Drawing* drawing, const Handle& style, u8 number, char name[kShapeNameSize]);
// The text style and shape number of a shape name among the styles flagged as shape files; 1,
// or 0 (no error number).
i16 FindShapeByName(Drawing* drawing, const char* name, Handle* style, u8* number);
// Frees the drawing's own shape fonts.
void FreeDrawingFonts(Drawing* drawing);

}  // namespace toolkit
