/*
 * Applies one set of edits to several key frames at once. The rows are taken from the table's
 * selection when the director is set up and stay the same until the dialog ends. Fill blanks the
 * fields, and Store later goes over the rows, laying the filled-in fields over a copy of each
 * frame and putting the copy back. The ids of the shared fields come from the single-frame dialog,
 * since both dialogs build them with FramePointItems.
 */
#include "CGroupFramePropertyDialog.h"

#include <string>

#include "Alerts.h"
#include "CFramePropertyDialog.h"
#include "CQD3DCameraTable.h"
#include "Commands.h"
#include "DETException.h"
#include "PString.h"
#include "model/D3MovieSequence.h"

namespace {

using Item = CWalkThruDialog::Item;
using Kind = CWalkThruDialog::ItemKind;
using Fields = CFramePropertyDialog;

constexpr Item kGroupCountItems[] = {
    {Kind::kStatic, "Total Frames:", 75, 15, 10, 10, 0, 0},
    {Kind::kStatic, "", 45, 15, 85, 10, CGroupFramePropertyDialog::kCountItem, 0},
};
constexpr Item kGroupButtons[] = {
    {Kind::kButton, "Reset", 50, 18, 205, 165, 0, CGroupFramePropertyDialog::cmdReset},
    {Kind::kButton, "Ok", 50, 18, 265, 165, 0, cmdOK},
    {Kind::kButton, "Cancel", 50, 18, 325, 165, 0, cmdCancel},
};

// The coordinate fields in the order they are read.
constexpr SInt16 kPointFields[] = {Fields::kEyeXItem,  Fields::kLookXItem, Fields::kEyeYItem,
                                   Fields::kLookYItem, Fields::kEyeZItem,  Fields::kLookZItem};

}  // namespace

void CGroupFramePropertyDialog::IGroupFramePropertyDialog(CBureaucrat* supervisor) {
  IWalkThruDialog(Str255("Group Frame Properties"), supervisor, {kGroupCountItems, FramePointItems(), kGroupButtons});
}

// ---- The director ----

void CGroupFramePropertyDirector::IGroupFramePropertyDirector(CQD3DCameraTable* newTable, D3MovieSequence* newMovie,
                                                              CDirectorOwner* supervisor) {
  IDialogDirector(supervisor);
  table = newTable;
  movie = newMovie;
  // Without a table the list stays empty: the count reads 0 and OK changes no frame.
  if (table) rows = table->SelectedRows();
  MakeDialog<CGroupFramePropertyDialog>(
      [this](CGroupFramePropertyDialog& dialog) { dialog.IGroupFramePropertyDialog(this); });
  Fill();
}

// Serves the first display and Reset alike. Blank fields and unlit buttons are what Store takes as
// no change, so a field added to the dialog has to be cleared here too.
void CGroupFramePropertyDirector::Fill() {
  CWalkThruDialog* dialog = GetWalkThruDialog();
  dialog->SetItemText(CGroupFramePropertyDialog::kCountItem, std::to_string(rows.size()));
  for (SInt16 field : kPointFields) dialog->SetItemText(field, "");
  dialog->SetItemText(Fields::kDurationItem, "");
  dialog->SetRadio(Fields::kNoneItem, false);
  dialog->SetRadio(Fields::kCubicItem, false);
}

void CGroupFramePropertyDirector::Store() {
  CWalkThruDialog* dialog = GetWalkThruDialog();
  try {
    // With rows 2, 5 and 9 and only 6 frames, 9 is tried first and raises the error, so 5 and 2
    // are not touched.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      if (!movie) throw walkthrough::kNoSuchFrame;
      const std::int32_t index = std::int32_t(*row);
      D3KeyFrame copy = movie->FrameAt(index);
      TQ3ViewPlaneCameraData data = copy.ViewPlaneData();
      TQ3CameraPlacement& placement = data.cameraData.placement;
      // Runs parallel to kPointFields, so the two lists must keep the same order. The pointers
      // lead into data: filling in only the eye's z writes through entry 4 and leaves the other
      // five coordinates as they were.
      float* const coordinates[] = {&placement.cameraLocation.x, &placement.pointOfInterest.x,
                                    &placement.cameraLocation.y, &placement.pointOfInterest.y,
                                    &placement.cameraLocation.z, &placement.pointOfInterest.z};
      for (std::size_t i = 0; i < std::size(kPointFields); ++i) {
        const std::string text = dialog->GetItemText(kPointFields[i]);
        // A typed 0 is not empty, so it is stored as a coordinate, while a duration of 0 below
        // means no change.
        if (!text.empty()) *coordinates[i] = vlwalkthru::ParseLength(text);
      }
      copy.SetViewPlaneData(data);
      if (const std::int32_t duration = vlwalkthru::ReadDecimal(dialog->GetItemText(Fields::kDurationItem)))
        copy.SetDuration(duration);
      if (dialog->IsRadioSet(Fields::kNoneItem))
        copy.SetInterpolation(D3KeyFrame::kInterpolationNone);
      else if (dialog->IsRadioSet(Fields::kCubicItem))
        copy.SetInterpolation(D3KeyFrame::kInterpolationCubic);
      movie->SetFrameAt(index, copy);
      if (table) table->RedrawRows(index, 1);
    }
  } catch (walkthrough::error) {
    // The error ends here, so DoCommand goes on to close the dialog; a parse error is not caught
    // and keeps it open.
    PortBeep(1);
  }
}

void CGroupFramePropertyDirector::DoCommand(long command) {
  switch (command) {
    case cmdOK:
      Store();
      CWalkThruDialogDirector::DoCommand(command);
      return;
    case CGroupFramePropertyDialog::cmdReset:
      Fill();
      return;
    default:
      CWalkThruDialogDirector::DoCommand(command);
  }
}
