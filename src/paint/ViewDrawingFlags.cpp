#include "ViewDrawingFlags.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Commands.h"

UInt8 gWireframeMode = 1;
UInt8 gHiddenLineMode = 0;
UInt8 gShadedMode = 0;
UInt8 gShadowMode = 0;
UInt8 gCastingShadows = 0;
UInt8 gTrackingDrawing = 0;
UInt8 gPrintingView = 0;
UInt8 gInteractiveDrawing = 0;
UInt8 gScaledDrawing = 0;
UInt8 gDirectDrawing = 1;
UInt8 gViewScrolled = 0;
UInt8 gHandleDrag = 0;
UInt8 gCullBackFaces = 1;
UInt8 gSnapToGrid = 1;
UInt32 gDrawingView = 0;

// ---- Projected views ----

namespace {

// The open views and their states; a handful at a time (the panes of the open windows, a picture
// being drawn). Numbers and states both count up from one counter, so neither is given twice.
struct ViewStates {
  std::vector<std::pair<UInt32, UInt32>> open;
  UInt32 last = 0;
};

ViewStates& States() {
  static ViewStates states;
  return states;
}

std::pair<UInt32, UInt32>* Find(UInt32 view) {
  auto& open = States().open;
  const auto it = std::find_if(open.begin(), open.end(), [view](const auto& entry) { return entry.first == view; });
  return it == open.end() ? nullptr : &*it;
}

}  // namespace

UInt32 OpenProjectedView() {
  ViewStates& states = States();
  const UInt32 view = ++states.last;
  states.open.emplace_back(view, ++states.last);
  return view;
}

void ChangeProjectedView(UInt32 view) {
  if (auto* entry = Find(view)) entry->second = ++States().last;
}

void CloseProjectedView(UInt32 view) {
  auto& open = States().open;
  open.erase(std::remove_if(open.begin(), open.end(), [view](const auto& entry) { return entry.first == view; }),
             open.end());
}

UInt32 ProjectedViewState(UInt32 view) {
  const auto* entry = view ? Find(view) : nullptr;
  return entry ? entry->second : 0;
}

bool CommandLeavesShadowDisplay(long c) {
  return c == cmdRevert || c == cmdCut || c == cmdPaste || c == cmdClear || (c >= 2100 && c <= 2103) || c == 2301 ||
         c == 2302 || (c >= 3000 && c <= 3005) || c == 3008 || (c >= 5000 && c <= 5004) || (c >= 5009 && c <= 5011) ||
         (c >= 5021 && c <= 5026);
}
