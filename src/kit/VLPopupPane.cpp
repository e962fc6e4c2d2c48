/*
 * Measures and draws a popup box with its menu's title as a label. Layout works out the label
 * width, baseline and box position that Draw relies on, so it has to run before drawing and again
 * when the title or font changes. Choices come from the menu through ProviderChanged, which tells
 * the pane's dependents before the base class acts.
 */
#include "VLPopupPane.h"

#include <algorithm>

#include "Menus.h"
#include "PString.h"
#include "QuickDraw.h"

namespace {
// Between the label and the popup box, and the least height of a pane sized by its font.
constexpr SInt16 kLabelGap = 6;
constexpr SInt16 kMinimumHeight = 21;

SInt16 LineHeight(const FontInfo& info) { return SInt16(info.ascent + info.descent + info.leading); }
}  // namespace

void VLPopupPane::IVLPopupPane(SInt16 menuID, CView* enclosure, CBureaucrat* supervisor, SInt16 w, SInt16 h,
                               SInt16 hE, SInt16 vE, SizingOption hS, SizingOption vS) {
  IStdPopupPane(menuID, enclosure, supervisor, w, h, hE, vE, hS, vS);
}

void VLPopupPane::IVLPopupPaneFromMenu(SInt16 menuID, CView* enclosure, CBureaucrat* supervisor, SInt16 w, SInt16 h,
                                       SInt16 hE, SInt16 vE) {
  IVLPopupPane(menuID, enclosure, supervisor, w, h, hE, vE, sizFIXEDSTICKY, sizFIXEDSTICKY);
}

void VLPopupPane::SetUpMenu(SInt16 menuID) {
  if (itsMenu) itsMenu->Dispose();
  // Cleared before the new menu is made, so that a failed allocation leaves null, which the other
  // methods test for, and not the disposed menu.
  itsMenu = nullptr;
  auto* menu = new VLPopupMenu;
  itsMenu = menu;
  menu->IPopupMenu(menuID, this, false);
  menu->SetMarkChar(kBulletMark, ' ');
}

void VLPopupPane::AppendItem(ConstStringPtr text) {
  if (itsMenu) itsMenu->AppendItem(text);
}

void VLPopupPane::DeleteAllItems() {
  if (!itsMenu) return;
  // Counting down keeps the remaining numbers valid; deleting item 1 first would turn item 2 into
  // item 1.
  for (SInt16 item = itsMenu->CountItems(); item >= 1; --item) itsMenu->DeleteItem(item);
}

void VLPopupPane::Layout() {
  PortStateKeeper keep(GetMacPort());
  // The font measurements below come from the current port, so the pane's own has to be prepared
  // first.
  if (GetMacPort()) Prepare();
  Str255 title;
  if (itsMenu) itsMenu->GetTitle(title);
  FontInfo info;
  PortGetFontInfo(&info);
  labelWidth = PortStringWidth(title);
  baseline = SInt16(info.ascent + 1);
  SInt16 newWidth = width;
  SInt16 newHeight = height;
  // A menu 80 wide with a label of 40 gives a pane 126 wide.
  if (newWidth == 0 && itsMenu) newWidth = SInt16(PortGetMenuWidth(itsMenu->GetMacMenu()) + labelWidth + kLabelGap);
  if (newHeight == 0) newHeight = std::max(LineHeight(info), kMinimumHeight);
  if (newWidth != width || newHeight != height) ResizeFrame(newWidth, newHeight, false);
  // The frame is read after the resize because the box's right edge is taken from it. With the
  // pane's left at 0 and a label of 40, the box starts at 46.
  Rect all;
  LongToQDRect(&frame, &all);
  popupRect = Rect{SInt16(all.top + 1), SInt16(all.left + labelWidth + kLabelGap),
                   SInt16(all.top + LineHeight(info) + 1), SInt16(all.right - 1)};
  popupLeft = popupRect.left;
  textMargin = kLabelGap;
  popupHeight = SInt16(height - 2);
}

void VLPopupPane::Draw(const Rect*) {
  Rect all;
  LongToQDRect(&frame, &all);
  PortEraseRect(&all);
  SInt16 line = SInt16(all.top + baseline);
  Str255 text;
  if (itsMenu) itsMenu->GetTitle(text);
  PortPenMove(all.left, line);
  PortDrawString(text);
  // Current item 0 means no choice, and the box then stays without text.
  if (itsMenu && itsMenu->GetCurrentItem() > 0) {
    itsMenu->GetItemText(itsMenu->GetCurrentItem(), text);
    PortPenMove(SInt16(popupLeft + 2), line);
    PortDrawString(text);
  }
  DrawPopup();
}

void VLPopupPane::Refresh() {
  if (itsEnclosure)
    itsEnclosure->Refresh();
  else
    CStdPopupPane::Refresh();
}

void VLPopupPane::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  // The owner hears of the choice before the pane shows it.
  if (provider == itsMenu && reason == kPopupChoice) NotifyDependents(kPopupPaneChoice, info);
  // Every notice goes on to the base class, not only choices.
  CStdPopupPane::ProviderChanged(provider, reason, info);
}
