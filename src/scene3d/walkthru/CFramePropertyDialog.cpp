/*
 * Fills a dialog with one key frame of a movie sequence and writes the edited fields back. The
 * director holds plain pointers to the table and the movie plus a frame position; Fill copies that
 * frame into the fields and Store copies the fields into that frame. Store has to run before the
 * position changes, or the edits would land in the wrong frame, and Fill after it, which is the
 * order Move keeps. DoCommand turns the buttons into these calls and closes the dialog when the
 * frame can no longer be found.
 */
#include "CFramePropertyDialog.h"

#include <string>

#include "CDialogText.h"
#include "CQD3DCameraTable.h"
#include "Commands.h"
#include "DETException.h"
#include "PString.h"
#include "model/D3MovieSequence.h"

namespace {

using Item = CWalkThruDialog::Item;
using Kind = CWalkThruDialog::ItemKind;

// IFramePropertyDialog cuts this array after its third entry, so an entry added ahead of the
// buttons means changing both 3s there. The ids 10 and 27 equal kCaptionItem and kNumberItem, by
// which the director reaches these fields.
constexpr Item kFrameItems[] = {
    {Kind::kStatic, "Frame Name:", 75, 15, 10, 10, 0, 0},
    {Kind::kEditable, "", 120, 15, 80, 10, 10, 0},
    {Kind::kStatic, "", 45, 15, 225, 10, 27, 0},
    {Kind::kButton, "Previous", 50, 18, 265, 10, 0, CFramePropertyDialog::cmdPreviousFrame},
    {Kind::kButton, "Next", 50, 18, 325, 10, 0, CFramePropertyDialog::cmdNextFrame},
    {Kind::kButton, "Ok", 50, 18, 265, 165, 0, cmdOK},
    {Kind::kButton, "Cancel", 50, 18, 325, 165, 0, cmdCancel},
};

}  // namespace

void CFramePropertyDialog::IFramePropertyDialog(CBureaucrat* supervisor) {
  // The buttons follow the fields, so that the keyboard moves through the fields in order.
  IWalkThruDialog(
      Str255("Frame Properties"), supervisor,
      {std::span<const Item>(kFrameItems).first(3), FramePointItems(), std::span<const Item>(kFrameItems).subspan(3)});
}

// ---- The director ----

CFramePropertyDialog* CFramePropertyDirector::GetFrameDialog() const {
  // Null when the window is not set or is of another class. Fill and Store count on a dialog, so
  // they run only after MakeDialog.
  return dynamic_cast<CFramePropertyDialog*>(itsWindow);
}

void CFramePropertyDirector::IFramePropertyDirector(CQD3DCameraTable* newTable, D3MovieSequence* newMovie,
                                                    std::int16_t newPosition, CDirectorOwner* supervisor) {
  IDialogDirector(supervisor);
  table = newTable;
  movie = newMovie;
  position = newPosition;
  MakeDialog<CFramePropertyDialog>([this](CFramePropertyDialog& dialog) { dialog.IFramePropertyDialog(this); });
  Fill();
}

void CFramePropertyDirector::Fill() {
  // A missing movie raises the same error as a position without a frame, so callers handle both in
  // one catch.
  if (!movie) throw walkthrough::kNoSuchFrame;
  const D3KeyFrame& frame = movie->FrameAt(position);
  CFramePropertyDialog* dialog = GetFrameDialog();
  char caption[256];
  frame.GetCaption(caption, sizeof caption);
  dialog->SetItemText(CFramePropertyDialog::kCaptionItem, caption);
  // Counted from 0, like the table's number column: the first frame shows 0.
  dialog->SetItemText(CFramePropertyDialog::kNumberItem, std::to_string(position));
  const TQ3CameraPlacement placement = frame.ViewPlaneData().cameraData.placement;
  dialog->SetItemText(CFramePropertyDialog::kEyeXItem, vlwalkthru::ShowLength(placement.cameraLocation.x));
  dialog->SetItemText(CFramePropertyDialog::kEyeYItem, vlwalkthru::ShowLength(placement.cameraLocation.y));
  dialog->SetItemText(CFramePropertyDialog::kEyeZItem, vlwalkthru::ShowLength(placement.cameraLocation.z));
  dialog->SetItemText(CFramePropertyDialog::kLookXItem, vlwalkthru::ShowLength(placement.pointOfInterest.x));
  dialog->SetItemText(CFramePropertyDialog::kLookYItem, vlwalkthru::ShowLength(placement.pointOfInterest.y));
  dialog->SetItemText(CFramePropertyDialog::kLookZItem, vlwalkthru::ShowLength(placement.pointOfInterest.z));
  dialog->SetItemText(CFramePropertyDialog::kDurationItem, std::to_string(frame.Duration()));
  const std::int32_t interpolation = frame.Interpolation();
  // Both buttons are set each time, so nothing stays lit from the frame shown before. A frame with
  // another interpolation lights neither, and Store then leaves its value alone.
  dialog->SetRadio(CFramePropertyDialog::kNoneItem, interpolation == D3KeyFrame::kInterpolationNone);
  dialog->SetRadio(CFramePropertyDialog::kCubicItem, interpolation == D3KeyFrame::kInterpolationCubic);
}

void CFramePropertyDirector::Store() {
  if (!movie) throw walkthrough::kNoSuchFrame;
  CFramePropertyDialog* dialog = GetFrameDialog();
  D3KeyFrame copy = movie->FrameAt(position);
  // Every field is read before anything is stored: one that does not parse leaves the frame as it was.
  const float eyeX = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kEyeXItem));
  const float lookX = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kLookXItem));
  const float eyeY = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kEyeYItem));
  const float lookY = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kLookYItem));
  const float eyeZ = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kEyeZItem));
  const float lookZ = vlwalkthru::ParseLength(dialog->GetItemText(CFramePropertyDialog::kLookZItem));
  // Starting from the frame's own data keeps the camera values that have no field here; only the
  // eye and look points are replaced.
  TQ3ViewPlaneCameraData data = copy.ViewPlaneData();
  data.cameraData.placement.cameraLocation = TQ3Point3D{eyeX, eyeY, eyeZ};
  data.cameraData.placement.pointOfInterest = TQ3Point3D{lookX, lookY, lookZ};
  copy.SetViewPlaneData(data);
  if (dialog->IsRadioSet(CFramePropertyDialog::kNoneItem))
    copy.SetInterpolation(D3KeyFrame::kInterpolationNone);
  else if (dialog->IsRadioSet(CFramePropertyDialog::kCubicItem))
    copy.SetInterpolation(D3KeyFrame::kInterpolationCubic);
  // An emptied caption is stored as empty, whereas a duration that reads as 0 keeps the frame's
  // old one.
  const std::string caption = dialog->GetItemText(CFramePropertyDialog::kCaptionItem);
  copy.SetCaption(caption.c_str());
  if (const std::int32_t duration = vlwalkthru::ReadDecimal(dialog->GetItemText(CFramePropertyDialog::kDurationItem)))
    copy.SetDuration(duration);
  movie->SetFrameAt(position, copy);
}

void CFramePropertyDirector::RedrawRow() {
  if (table) table->RedrawCells(position, CQD3DCameraTable::kCaptionColumn, CQD3DCameraTable::kDurationColumn);
}

// With 5 frames, +1 from position 4 gives 5, which wraps to 0, and -1 from position 0 wraps to 4.
// If a field does not parse, Store leaves by exception before the position changes, and the dialog
// stays on the same frame.
void CFramePropertyDirector::Move(int step) {
  Store();
  RedrawRow();
  const std::int32_t count = std::int32_t(movie->Count());
  std::int32_t next = std::int32_t(position) + step;
  if (step > 0 && next >= count) {
    next = 0;
    if (table) table->ScrollToRow(false, 0);
  } else if (step < 0 && next < 0) {
    next = count - 1;
    if (table) table->ScrollToRow(true, next);
  } else if (table) {
    table->ScrollToRow(step > 0, next);
  }
  position = std::int16_t(next);
  // The field being typed in keeps the keyboard.
  CBureaucrat* focus = gCommandTarget;
  Fill();
  // The target is put back only if Fill moved it, and only if it belongs under this director, so
  // the keyboard is not pulled away from another part of the program.
  if (focus && focus != gCommandTarget && focus->IsSubordinateOf(this)) focus->BecomeCommandTarget(true);
}

// OK stores before the base class gets the command, because that call ends the dialog. Only
// walkthrough::error is caught; a parse error passes to the caller and skips the base call, so the
// dialog stays open.
void CFramePropertyDirector::DoCommand(long command) {
  try {
    switch (command) {
      case cmdOK:
        Store();
        RedrawRow();
        CWalkThruDialogDirector::DoCommand(command);
        return;
      case CFramePropertyDialog::cmdNextFrame:
        Move(+1);
        return;
      case CFramePropertyDialog::cmdPreviousFrame:
        Move(-1);
        return;
      default:
        CWalkThruDialogDirector::DoCommand(command);
    }
  } catch (walkthrough::error) {
    // The frame went away under the dialog: nothing is left to show.
    EndDialog(cmdCancel, false);
  }
}
