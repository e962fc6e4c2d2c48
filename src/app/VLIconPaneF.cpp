/*
 * Holds a palette icon's enabled and selected flags and draws the icon from them. The state
 * methods return early when nothing changes; otherwise they set the flags and redraw at once
 * through RedrawNow. Together they keep one rule: a selected icon is also enabled. Drawing works
 * from the frame saved at initialisation, not from the area passed in.
 */
#include "VLIconPaneF.h"

#include <iterator>

#include "IconPlotting.h"
#include "QuickDraw.h"
#include "VLToolPalette.h"
#include "VLUser3DObject.h"

namespace {

// Tool index -> icon code (VLIconPaneF::ToolCodeOfIndex).
constexpr SInt16 kToolCodes[] = {500, 600,  601, 602,  603, 604,  605, 606,  607,  700,  701,  800,  801,  802, 803,
                                 900, 1200, 901, 1202, 902, 1201, 903, 1203, 1000, 1001, 1101, 1100, 1115, 1116};
// Ties the table's length to the highest index, so ToolCodeOfIndex cannot read past the end when
// one of them changes. Index 16, for example, gives 1200.
static_assert(std::size(kToolCodes) == VLIconPaneF::kLastToolIndex + 1);

// The shadow plug-in's icons are drawn full size.
constexpr SInt16 kFirstFullSizeIcon = 1112;
constexpr SInt16 kLastFullSizeIcon = 1115;

enum : SInt16 { kPlainMode = 0, kInvertedMode = 1, kGreyMode = 2 };

}  // namespace

SInt16 VLIconPaneF::ToolCodeOfIndex(SInt16 index) {
  return index >= 0 && index <= kLastToolIndex ? kToolCodes[index] : SInt16(0);
}

void VLIconPaneF::IVLIconPaneF(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                               SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 iconCode) {
  code = iconCode;
  Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
  SetWantsClicks(true);
  SetID(code);
  enabled = 1;
  selected = (code == kSelectIcon || code == kFirstPlaneIcon) ? 1 : 0;
  LongToQDRect(&frame, &savedFrame);
}

void VLIconPaneF::RedrawNow() {
  Prepare();
  Draw(&savedFrame);
}

void VLIconPaneF::EnableIcon() {
  // An icon that is already enabled returns here and so keeps its selection.
  if (enabled) return;
  enabled = 1;
  selected = 0;
  RedrawNow();
}

void VLIconPaneF::DisableIcon() {
  if (!enabled) return;
  enabled = 0;
  selected = 0;
  RedrawNow();
}

void VLIconPaneF::SelectIcon() {
  if (selected) return;
  // Selecting a disabled icon also enables it.
  enabled = 1;
  selected = 1;
  RedrawNow();
}

void VLIconPaneF::DeselectIcon() {
  if (!selected) return;
  selected = 0;
  RedrawNow();
}

void VLIconPaneF::Draw(const Rect*) {
  PenState pen;
  PortGetPenState(&pen);
  PortEraseRect(&savedFrame);
  if (code == kColourIcon) {
    if (enabled) {
      RGBColor fore;
      PortGetForeColor(&fore);
      PortRGBForeColor(&gDefaultObjectColor);
      PortPaintRect(&savedFrame);
      PortRGBForeColor(&fore);
    } else {
      PortFillRect(&savedFrame, &qd.gray);
    }
  } else if (code >= kFirstFullSizeIcon && code <= kLastFullSizeIcon) {
    PlotICON(code, 1, Point{SInt16(savedFrame.top + 2), SInt16(savedFrame.left + 10)});
  } else {
    // While a scene director is active the look icon borrows picture 1002; its code and identifier
    // stay 1001.
    const SInt16 shown = code == kLookIcon && gActiveSceneDirector ? SInt16(kSceneLookIcon) : code;
    // Disabled is tested first, so grey wins over inverted.
    const SInt16 mode = !enabled ? kGreyMode : selected ? kInvertedMode : kPlainMode;
    PlotICONShrunk(shown, 1, Point{SInt16(savedFrame.top + 2), SInt16(savedFrame.left + 2)}, mode);
  }
  PortPenNormal();
  PortFrameRect(&savedFrame);
  PortSetPenState(&pen);
}
