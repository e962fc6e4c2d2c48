/*
 * Gives the undoable tasks their shared steps: walking and shrinking the current object list,
 * reserving room ahead of an edit, and telling the window what to show. Requests to the window go
 * through replaceable global hooks, of which only the select tool's is set from the start. The
 * object count is recomputed from the list after a removal, not adjusted.
 */
#include "tasks/TaskSupport.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "ObjectList.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

namespace {

void SelectInActivePane(SInt16 tool) {
  if (!gCurrentViewPane) return;
  gCurrentViewPane->SetToolGroup(0);
  gCurrentViewPane->SelectEditTool(tool);
}

}  // namespace

SelectToolRequest gSelectToolRequest = SelectInActivePane;
PaletteItemRedraw gPaletteItemRedraw = nullptr;
AngleTextDisplay gAngleTextDisplay = nullptr;
UInt8 gSnapToVertices = 0;
UInt8 gTrackingDrag = 0;

namespace vltasks {

void ShowAfterEdit(InfoBoxSilence& palette, SInt16 tool) {
  // ShowSelectTool catches its own failures, so the palette is still shown after one.
  CatchFailures([&] {
    if (tool >= 0) ShowSelectTool(tool);
    palette.Show();
  });
}

void RefreshObjectCount() { gObjectCount = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0; }

VLUser3DObject* NextSelectedObject(long* position) {
  if (!gCurrentObjectList) return nullptr;
  // Positions count from 1. *position stays on the object found, so a caller must advance it
  // before asking again or it gets the same object.
  for (; *position <= gCurrentObjectList->GetNumItems(); ++*position) {
    auto* object = static_cast<VLUser3DObject*>(gCurrentObjectList->PointerAt(*position));
    if (object && object->selected) return object;
  }
  return nullptr;
}

VLOpeningOwner* OwnerOfOpening(VLUser3DObject* object) {
  auto* opening = object->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(object) : nullptr;
  return opening ? opening->owner : nullptr;
}

void MakeRoomToPutBack(const std::vector<VLUser3DObject*>& objects, RoomKept* room) {
  std::map<VLOpeningOwner*, long> openings;
  long listed = 0;
  for (VLUser3DObject* object : objects)
    if (VLOpeningOwner* owner = OwnerOfOpening(object))
      ++openings[owner];
    else
      ++listed;
  // Two openings of one owner and three other objects ask for 2 places on that owner, 3 in the
  // object list and 5 in the selection.
  for (const auto& [owner, count] : openings) room->Keep(owner->OpeningListForRoom(), count);
  room->Keep(gCurrentObjectList, listed);
  room->Keep(gCurrentSelection, long(objects.size()));
}

void RemoveFromObjectList(std::vector<const void*>& objects) {
  if (!gCurrentObjectList) return;
  // The binary search below needs this order; only the caller's vector is rearranged.
  std::sort(objects.begin(), objects.end());
  gCurrentObjectList->RemovePointersIf(
      [&objects](const void* item) { return std::binary_search(objects.begin(), objects.end(), item); });
  RefreshObjectCount();
}

void ShowSelectTool(SInt16 tool) {
  // A window that cannot follow (memory running out) is told; the edit it follows stands whole.
  if (gSelectToolRequest) CatchFailures([tool] { gSelectToolRequest(tool); });
}

void RedrawPaletteItem(SInt16 item) {
  if (gPaletteItemRedraw) gPaletteItemRedraw(item);
}

Point PanePoint(const LongPt* p) { return Point{SInt16(p->v), SInt16(p->h)}; }

void RedrawActivePane() {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) return;
  pane->Refresh();
  if (pane->crosshair) pane->crosshair->DrawCrosshair();
}

namespace {
AngleText gAngleText;
}  // namespace

void ShowAngleText(const char* text, Boolean select) {
  // Null text is kept as empty, and text over 63 characters is cut to leave room for the
  // terminator.
  std::snprintf(gAngleText.text, sizeof gAngleText.text, "%s", text ? text : "");
  gAngleText.selected = select;
  if (gAngleTextDisplay) gAngleTextDisplay(gAngleText.text, select);
}

const AngleText& LastAngleText() { return gAngleText; }

}  // namespace vltasks
