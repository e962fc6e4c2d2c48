/*
 * Builds the floating tool window and keeps its icons and zoom field in step with the current view
 * pane. EventStep notices when that pane changes, attaches the palette to it for zoom notices and
 * then lets UpdateIcons enable what the pane's selection and tools allow. While
 * gActiveSceneDirector is set, UpdateIcons stands back and the scene notices in ProviderChanged
 * decide the icons instead. Choosing a tool, a plane or a scene mode also posts a palette event
 * through the broker. The globals that point to the palette are set once its window is complete
 * and cleared when it is disposed.
 */
#include "VLToolPalette.h"

#include <new>

#include "BrokerRecords.h"
#include "CDesktop.h"
#include "CPaneBorder.h"
#include "CToolBackgroundPane.h"
#include "CWindow.h"
#include "DETException.h"
#include "EventBroker.h"
#include "PaletteViewActions.h"
#include "Unwinding.h"
#include "VLApplication.h"
#include "VLDocument.h"
#include "VLIconPaneF.h"
#include "VLModeIconPane.h"
#include "VLZoomPane.h"
#include "Windows.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

VLToolPalette* gToolPalette = nullptr;
// While this is set, the icons belong to the scene window and the view pane's state does not touch
// them.
CDirector* gActiveSceneDirector = nullptr;

namespace {

constexpr SInt16 kIconWidth = 27;
constexpr SInt16 kIconHeight = 19;

// An icon's code, which also serves as its view ID in the window, and its left and top. Icons are
// 27 by 19 but stand 26 apart across and mostly 18 apart down, so neighbours share a one-pixel
// edge: 500 spans 1 to 28 and its right neighbour starts at 27.
struct IconPlace {
  SInt16 code;
  SInt16 h, v;
};

// The tool icons in the palette's order, where they sit in the window.
constexpr IconPlace kToolIcons[VLToolPalette::kToolIconCount] = {
    {500, 1, 2},   {503, 27, 20},  {600, 1, 39},   {601, 27, 39},   {602, 1, 57},   {603, 27, 57},
    {604, 1, 75},  {605, 27, 75},  {606, 1, 93},   {607, 27, 93},   {700, 1, 112},  {701, 27, 112},
    {800, 1, 131}, {801, 27, 131}, {802, 1, 149},  {803, 27, 149},  {900, 1, 171},  {901, 1, 189},
    {902, 1, 207}, {903, 1, 225},  {1000, 1, 247}, {1001, 27, 247}, {1100, 1, 278}, {1101, 27, 278}};
constexpr IconPlace kPlaneIcons[VLToolPalette::kPlaneIconCount] = {
    {1200, 27, 171}, {1201, 27, 189}, {1202, 27, 207}, {1203, 27, 225}};
// These two fill the places the tool icons leave free in the first two rows, beside 500 and 503.
// The off codes below are matched to them by index.
constexpr IconPlace kModeIcons[2] = {{VLModeIconPane::kSnapToHandles, 27, 2}, {VLModeIconPane::kSnapToGrid, 1, 20}};
constexpr SInt16 kModeOffCodes[2] = {504, 505};

// The view icons keep their distance from the window's bottom; the rest sit at its top.
bool FixedToBottom(SInt16 code) { return code == 1000 || code == 1001 || code == 1100 || code == 1101; }

constexpr SInt16 kZoomWidth = 51, kZoomHeight = 16, kZoomH = 2, kZoomV = 266;
constexpr double kInitialZoom = 100.0;

// The icons a scene window leaves enabled.
constexpr SInt16 kSceneIcons[] = {500, 1000, 1001, 1101, 1100};
// The icons that a valid tool of the current group enables.
constexpr SInt16 kToolGroupIcons[] = {500, 600, 601, 602, 603,  604,  605,  606,
                                      607, 700, 701, 803, 1000, 1001, 1100, 1101};

template <class Pane>
Pane* Made() {
  // Allocation that returns null, followed by FailNIL, turns a lack of memory into the class
  // library's own failure, so callers never see a null pane.
  auto* pane = new (std::nothrow) Pane;
  FailNIL(pane);
  return pane;
}

}  // namespace

void VLToolPalette::IVLToolPalette(CDirectorOwner* supervisor) {
  Init(supervisor);
  BuildWindow();
  // Published only after the window is built; a failure in BuildWindow leaves the globals as they
  // were.
  gToolPalette = this;
  gToolIconDisplay = this;
  // The undoable colour change shows the current colour again on its swatch.
  gPaletteItemRedraw = [](SInt16 item) {
    // The function captures nothing and looks the palette up at each call, so it never holds on to
    // a disposed one.
    if (gToolPalette) gToolPalette->RedrawIcon(item);
  };
}

void VLToolPalette::BuildWindow() {
  auto* window = Made<CWindow>();
  window->Init(kWindowID, true, gDesktop, this);
  SetWindow(window);
  const SInt16 width = window->GetWidth(), height = window->GetHeight();

  background = Made<CToolBackgroundPane>();
  background->IToolBackgroundPane(window, this, width, height, 0, 0, sizELASTIC, sizELASTIC);

  // The slot is filled only after the icon is initialised, so the arrays hold either a finished
  // icon or what they held before.
  auto place = [&](VLIconPaneF** slot, const IconPlace& at) {
    auto* icon = Made<VLIconPaneF>();
    icon->IVLIconPaneF(window, this, kIconWidth, kIconHeight, at.h, at.v, sizFIXEDLEFT,
                       FixedToBottom(at.code) ? sizFIXEDBOTTOM : sizFIXEDTOP, at.code);
    *slot = icon;
  };
  for (SInt16 i = 0; i < kToolIconCount; ++i) place(&toolIcons[i], kToolIcons[i]);
  for (SInt16 i = 0; i < kPlaneIconCount; ++i) place(&planeIcons[i], kPlaneIcons[i]);
  for (int i = 0; i < 2; ++i) {
    modeIcons[i] = Made<VLModeIconPane>();
    modeIcons[i]->IVLModeIconPane(window, this, kIconWidth, kIconHeight, kModeIcons[i].h, kModeIcons[i].v, sizFIXEDLEFT,
                                  sizFIXEDTOP, kModeIcons[i].code, kModeOffCodes[i]);
  }

  zoomField = Made<VLZoomPane>();
  zoomField->IVLLocationPaneWithBorder(window, this, kZoomWidth, kZoomHeight, kZoomH, kZoomV, sizFIXEDLEFT,
                                       sizFIXEDBOTTOM, kZoomWidth, kInitialZoom, -1);
  zoomField->SetJustification(1);
  zoomField->SetWantsClicks(true);
  // Zoom is shown as a whole percentage.
  zoomField->SetPrecision(0);
  window->Show();
}

void VLToolPalette::Dispose() {
  // Compares with this object, so that disposing one palette does not cut off another that has
  // since been installed.
  if (gToolPalette == this) {
    gToolPalette = nullptr;
    gPaletteItemRedraw = nullptr;
  }
  if (gToolIconDisplay == this) gToolIconDisplay = nullptr;
  VLPaletteDirector::Dispose();
}

// Returns null for codes of 0 and below, before the window exists, and for views that are not
// plain icons, such as the two mode icons. Enable and the scene notices count on that null and do
// nothing.
VLIconPaneF* VLToolPalette::FindIcon(SInt16 code) const {
  if (code <= 0 || !itsWindow) return nullptr;
  return dynamic_cast<VLIconPaneF*>(itsWindow->FindViewByID(code));
}

void VLToolPalette::RedrawIcon(SInt16 code) {
  if (code < 0 || !itsWindow) return;
  CView* view = itsWindow->FindViewByID(code);
  // Mode icons are a separate class from the tool icons, so both casts are needed to reach every
  // icon by its code.
  if (auto* icon = dynamic_cast<VLIconPaneF*>(view))
    icon->RedrawNow();
  else if (auto* mode = dynamic_cast<VLModeIconPane*>(view))
    mode->RedrawNow();
}

void VLToolPalette::PostPaletteEvent(SInt32 number) {
  EventBroker* broker = EventBroker::Current();
  if (!broker) return;
  PaletteEvent event;
  event.sender = this;
  event.word2 = number;
  broker->Post(event);
}

namespace {

// Selects the icon of the tool index among the icons (none for an index below 0).
template <std::size_t N>
void SelectIconOfIndex(VLIconPaneF* (&icons)[N], SInt16 index) {
  // A negative index means no tool; the icons keep their present state.
  if (index < 0) return;
  const SInt16 code = VLIconPaneF::ToolCodeOfIndex(index);
  for (VLIconPaneF* icon : icons)
    if (icon && icon->GetCode() == code) icon->SelectIcon();
}

template <std::size_t N>
void DeselectIcons(VLIconPaneF* (&icons)[N]) {
  for (VLIconPaneF* icon : icons)
    if (icon) icon->DeselectIcon();
}

}  // namespace

// The event goes out even when the index is negative and no icon was selected.
void VLToolPalette::SelectToolIcon(SInt16 index) {
  SelectIconOfIndex(toolIcons, index);
  PostPaletteEvent(index);
}

void VLToolPalette::DeselectToolIcons() { DeselectIcons(toolIcons); }

void VLToolPalette::SelectPlaneIcon(SInt16 index) {
  if (planeIconCount > 0) SelectIconOfIndex(planeIcons, index);
  PostPaletteEvent(index);
}

void VLToolPalette::DeselectPlaneIcons() { DeselectIcons(planeIcons); }

namespace {

// Whether the tool is one of the group's (groups 3, 4 and others have none the palette shows).
bool IsPaletteTool(SInt16 group, SInt16 tool) {
  // A tool of -1, the starting value in UpdateIcons, fails every case, so a group whose tool was
  // not reported enables nothing.
  switch (group) {
    case vlpalettes::kSelectionGroup:
    case vlpalettes::kViewGroup:
      return tool == 0 || tool == 1;
    case vlpalettes::kDrawingGroup:
      return tool >= 0 && tool <= 9;
    case vlpalettes::kOpeningGroup:
      return tool >= 0 && tool <= 5;
    default:
      return false;
  }
}

// Which plane icons (1200 to 1203) a view's plane code enables; codes without an entry leave them.
struct PlaneIconsOfView {
  SInt16 planeCode;
  bool enabled[VLToolPalette::kPlaneIconCount];
};
// Codes 6000, 6004 and 6100 equal the text bar's kPlanCode, kAxonometricCode and
// kFirstElevationCode. For 6000, the first row leaves 1200 and 1203 enabled and greys 1201 and
// 1202.
constexpr PlaneIconsOfView kPlaneIconsOfView[] = {
    {6000, {true, false, false, true}},  {6003, {false, true, false, false}}, {6004, {false, true, false, false}},
    {6100, {false, false, true, false}}, {6101, {false, false, true, false}}, {6102, {true, true, true, true}},
    {6103, {true, true, true, true}}};

void Enable(VLIconPaneF* icon, bool enabled) {
  if (!icon) return;
  if (enabled)
    icon->EnableIcon();
  else
    icon->DisableIcon();
}

}  // namespace

void VLToolPalette::UpdateIcons() {
  // Without this return, the next event step would overwrite the icons that the scene notice has
  // just set.
  if (gActiveSceneDirector) return;
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) {
    for (VLIconPaneF* icon : toolIcons) Enable(icon, false);
    for (VLIconPaneF* icon : planeIcons) Enable(icon, false);
    if (zoomField) zoomField->SetWantsClicks(false);
    return;
  }
  if (zoomField) zoomField->SetWantsClicks(true);
  // The icons set from the selection here and those in kToolGroupIcons are separate sets, so the
  // later step cannot enable again what this one has greyed.
  Enable(FindIcon(901), vlpalettes::HasSelectedFreeFace(pane));
  const bool host = vlpalettes::HasOpeningHost(pane);
  Enable(FindIcon(800), host);
  Enable(FindIcon(801), host);
  const bool any = vlpalettes::HasModelObject(pane);
  for (SInt16 code : {802, 900, 902, 903}) Enable(FindIcon(code), any);

  SInt16 group = -1, drawingTool = -1, viewTool = -1, openingTool = -1, plane = -1, viewCommand = 0, editTool = -1;
  pane->GetToolState(&group, &drawingTool, &viewTool, &openingTool, &plane, &viewCommand, &editTool);
  // Each group keeps its own current tool; only the one belonging to the active group counts.
  const SInt16 tool = group == vlpalettes::kSelectionGroup ? editTool
                      : group == vlpalettes::kDrawingGroup ? drawingTool
                      : group == vlpalettes::kViewGroup    ? viewTool
                      : group == vlpalettes::kOpeningGroup ? openingTool
                                                           : SInt16(-1);
  // This step only enables. With an unknown group or tool, the icons stay as they were.
  if (IsPaletteTool(group, tool))
    for (SInt16 code : kToolGroupIcons) Enable(FindIcon(code), true);

  for (const PlaneIconsOfView& view : kPlaneIconsOfView) {
    if (view.planeCode != viewCommand) continue;
    for (SInt16 i = 0; i < kPlaneIconCount; ++i) Enable(planeIcons[i], view.enabled[i]);
  }
}

void VLToolPalette::EventStep() {
  const void* pane = gCurrentViewPane;
  // A document window that is inactive only for a while (a dialog in front of it) leaves the
  // icons as they are; they go grey when no window is left.
  if (!pane && PortFrontNonFloatingWindow()) return;
  // Coming from no pane, every icon is grey, and UpdateIcons would not bring all of them back:
  // 503, for one, is in none of its lists. So all are enabled first, and UpdateIcons then greys
  // those that do not apply.
  if (pane && !lastViewPane && !gActiveSceneDirector) {
    for (VLIconPaneF* icon : toolIcons) Enable(icon, true);
    for (VLIconPaneF* icon : planeIcons) Enable(icon, true);
  }
  // The palette follows the zoom the pane broadcasts, from the zoom it has now.
  if (pane && pane != lastViewPane) {
    AttachToProvider(gCurrentViewPane);
    // A ratio of 1.5 is shown as 150. The field is set here because a notice comes only when the
    // zoom next changes.
    if (zoomField) zoomField->SetValue(100.0 * gCurrentViewPane->ZoomRatio());
  }
  // Kept for comparison with the pane of the next step.
  lastViewPane = pane;
  UpdateIcons();
}

// Gives 0 for a mode without an icon, which FindIcon answers with null.
SInt16 VLToolPalette::SceneModeIcon(SInt32 mode) {
  switch (mode) {
    case 1:
      return 500;
    case 2:
      return 1000;
    case 5:
      return 1001;
    case 8:
      return 1101;
    default:
      return 0;
  }
}

void VLToolPalette::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason == kZoomChanged && info) {
    // The notice carries the ratio, not the percentage, as in EventStep.
    if (zoomField) zoomField->SetValue(100.0 * *static_cast<const double*>(info));
  } else if (reason == kSceneActivated) {
    // Greys every tool icon first and then enables the few a scene can use; the plane icons are
    // left alone.
    for (VLIconPaneF* icon : toolIcons)
      if (icon) icon->DisableIcon();
    for (SInt16 code : kSceneIcons)
      if (VLIconPaneF* icon = FindIcon(code)) icon->EnableIcon();
    RedrawIcon(kLookIcon);
    if (zoomField) zoomField->SetWantsClicks(true);
  } else if ((reason == kSceneModeChosen || reason == kSceneModeLeft) && info) {
    const SInt16 code = SceneModeIcon(*static_cast<const SInt32*>(info));
    if (VLIconPaneF* icon = FindIcon(code)) {
      if (reason == kSceneModeChosen)
        icon->SelectIcon();
      else
        icon->DeselectIcon();
    }
    // Listeners get the icon's code, or -1 for a mode without one: mode 5 posts 1001, mode 3 posts
    // -1. Leaving a mode posts nothing.
    if (reason == kSceneModeChosen) PostPaletteEvent(code ? code : -1);
  } else {
    VLPaletteDirector::ProviderChanged(provider, reason, info);
  }
}

// ---- Installing ----

namespace {

VLPaletteDirector* MakeToolPalette(CDirectorOwner* supervisor) {
  // The holder disposes of the palette if its initialisation fails; release hands it to the caller
  // only once it is complete.
  Owned<VLToolPalette> palette(Made<VLToolPalette>());
  palette->IVLToolPalette(supervisor);
  return palette.release();
}

}  // namespace

void InstallToolPalette() {
  VLToolPalette::ClassInfo();
  VLIconPaneF::ClassInfo();
  VLModeIconPane::ClassInfo();
  VLZoomPane::ClassInfo();
  // Only the maker is stored here; the palette and its window come into being when it is called.
  gToolPaletteMaker = MakeToolPalette;
}
