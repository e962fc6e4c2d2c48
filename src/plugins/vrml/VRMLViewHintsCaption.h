// The caption of a saved view, read as the scene layer's view hints class reads it (the
// NameAttribute of the view hints' attribute set). It stands in for that class's GetCaption
// until the scene layer offers it; the viewpoint writer names it the same way.
#pragma once

#include "Q3Types.h"

namespace vrmlbridge {

struct D3ViewHints {
  // A copy of the caption text, released with Q3CString_EmptyData; null when the view has none.
  static char* GetCaption(TQ3ViewHintsObject viewHints);
};

}  // namespace vrmlbridge
