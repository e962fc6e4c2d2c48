/*
 * Makes a modal dialog from its resource, places it, runs it and moves text and check marks in and
 * out of its items. The constructor saves the current port first, and the destructor sets it again
 * once the dialog is disposed of. When the dialog cannot be made its pointer stays null, and
 * showing it or handling its text then does nothing.
 */
#include "SettingsDialog.h"

#include "CDialogDirector.h"
#include "Controls.h"
#include "Menus.h"
#include "QuickDraw.h"
#include "Screen.h"
#include "ToolboxUtilities.h"
#include "Windows.h"

namespace {

constexpr SInt16 kDefaultItem = 1;
constexpr SInt16 kCancelItem = 2;

void DrawDefaultOutline(DialogPtr dialog, SInt16) { PortFrameDefaultButton(dialog, kDefaultItem); }

}  // namespace

SettingsDialog::SettingsDialog(SInt16 dialogId, Placement placement, SInt16 outlineItem) {
  PortGetPort(&savedPort);
  dialog = PortGetNewDialog(dialogId, nullptr, kFirstWindowOfClass);
  if (!dialog) return;
  WindowPtr window = PortGetDialogWindow(dialog);
  Rect screen;
  PortGetScreenBounds(&screen);
  Rect frame;
  Rect content;
  PortGetWindowStructureRect(window, &frame);
  PortGetWindowContentRect(window, &content);
  Rect placed = frame;
  if (placement == Placement::kThirdDown)
    PositionRectOnScreen(&placed, &screen, PortMenuBarHeight());
  else
    CenterRectOn(&placed, &screen);
  // The rectangle placed is the whole frame, but the move takes the content's corner, so the
  // frame's shift is added to that: content left 100, frame left 95 and placed left 300 give 305.
  PortMoveWindow(window, SInt16(content.left + placed.left - frame.left), SInt16(content.top + placed.top - frame.top),
                 false);

  if (PortCountDialogItems(dialog) >= outlineItem) {
    SInt16 kind = 0;
    Handle handle = nullptr;
    Rect box;
    PortGetDialogItem(dialog, outlineItem, &kind, &handle, &box);
    // The disable bit is masked off, so a disabled user item draws the outline too; an item of
    // another kind keeps its own handle.
    if ((kind & ~itemDisable) == userItem) PortSetDialogItemProc(dialog, outlineItem, DrawDefaultOutline);
  }
}

SettingsDialog::~SettingsDialog() {
  if (dialog) PortDisposeDialog(dialog);
  if (savedPort) PortSetPort(savedPort);
}

void SettingsDialog::Show() {
  if (dialog) PortShowWindow(PortGetDialogWindow(dialog));
}

SInt16 SettingsDialog::Run() {
  // The application counts the modal dialogs running: its menus are dimmed meanwhile.
  struct DepthScope {
    DepthScope() { ++gModalDialogDepth; }
    // Runs on every way out of Run, an exception included, so the depth stays balanced.
    ~DepthScope() { --gModalDialogDepth; }
  } depth;
  SInt16 hit = 0;
  PortModalDialog(nullptr, &hit);
  return hit;
}

Boolean SettingsDialog::RunToOKOrCancel() {
  // Hits on other items just start another pass.
  for (;;) {
    const SInt16 hit = Run();
    if (hit == kDefaultItem) return true;
    if (hit == kCancelItem) return false;
  }
}

void SettingsDialog::SetText(SInt16 item, ConstStringPtr text) {
  if (dialog) SetItemText(dialog, item, text);
}

void SettingsDialog::GetText(SInt16 item, Str255* text) const {
  if (dialog) GetItemText(dialog, item, text);
  else text->Assign("");
}

void SettingsDialog::SelectText(SInt16 item) {
  // 32767, the largest SInt16, reaches the end of the text whatever its length.
  if (dialog) PortSelectDialogItemText(dialog, item, 0, 32767);
}

void SetItemText(DialogPtr dialog, SInt16 item, ConstStringPtr text) {
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect box;
  PortGetDialogItem(dialog, item, &kind, &handle, &box);
  if (handle) PortSetDialogItemText(handle, text);
}

void GetItemText(DialogPtr dialog, SInt16 item, Str255* text) {
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect box;
  text->Assign("");
  PortGetDialogItem(dialog, item, &kind, &handle, &box);
  if (handle) PortGetDialogItemText(handle, *text);
}

void SetItemCheck(DialogPtr dialog, SInt16 item, UInt8 on) {
  ControlHandle control = nullptr;
  // Any nonzero flag sets 1.
  if (PortGetDialogItemAsControl(dialog, item, &control) && control) PortSetControlValue(control, on ? 1 : 0);
}
