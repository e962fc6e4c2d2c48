/*
 * Edits a private copy of the regulation table, one area at a time. The fields hold a single area,
 * and current says which one they belong to. IUMBRegulationDialog fills the copy, builds the
 * pop-up and shows area 1; from then on ShowArea carries values from the copy to the fields and
 * ReadArea carries them back. A pop-up choice or OK first reads the shown area back, and a refused
 * field keeps the user on that area. Area numbers start at 1 in the pop-up and in these methods,
 * while the table's arrays start at 0.
 */
#include "UMBRegulationDialog.h"

#include <cassert>
#include <vector>

#include "CDialog.h"
#include "Commands.h"
#include "LongCoordinates.h"
#include "PString.h"
#include "UMBPreferenceDialog.h"
#include "UmbDialogFields.h"
#include "UmbPreferences.h"
#include "UmbrascopePlugin.h"
#include "VLPopupPane.h"

using shadowlib::UmbDms;
using shadowlib::UmbTimeList;

namespace {

constexpr SInt16 kRegulationTitle = 4;
// Time and distance entries 0 and 1 of each area are edited.
constexpr std::uint32_t kEditedEntries = 2;

// Ties a time field to its distance field and to the alert for a bad time. Both distances share
// kDistanceError, so there is no fourth member.
struct Entry {
  SInt16 timeItem;
  SInt16 distanceItem;
  SInt16 timeError;
};
constexpr Entry kEntries[kEditedEntries] = {
    {UMBRegulationDialog::kFirstTimeItem, UMBRegulationDialog::kFirstDistanceItem, UMBRegulationDialog::kFirstTimeError},
    {UMBRegulationDialog::kSecondTimeItem, UMBRegulationDialog::kSecondDistanceItem,
     UMBRegulationDialog::kSecondTimeError}};

}  // namespace

UMBRegulationDialog::~UMBRegulationDialog() {
  // A window disposed before has taken the pop-up with it.
  if (popup && GetDialog()) popup->Dispose();
  popup = nullptr;
}

void UMBRegulationDialog::IUMBRegulationDialog(SInt16 dialogID, CDirectorOwner* supervisor, UmbrascopePlugin* plugin,
                                               const UmbRegulationAreas& table) {
  assert(table.count > 0);
  IDLOGDirector(dialogID, supervisor);
  owner = plugin;
  areas = table;
  // The copy takes arrays of its own: what the user types reaches the plug-in only after OK.
  for (int slot = 0; slot < UmbRegulationAreas::kSlotCount; ++slot) {
    const UmbTimeList from = table.timeLists[slot];
    if (!from.times || !from.distances) continue;
    // The values are held in vectors before NewTimeList gives the slot new arrays, so the fill
    // below does not depend on the old arrays still being there.
    const std::vector<UmbDms> times(from.times, from.times + from.count);
    const std::vector<double> distances(from.distances, from.distances + from.count);
    areas.NewTimeList(slot, from.count);
    for (std::uint32_t i = 0; i < from.count; ++i) {
      areas.timeLists[slot].times[i] = times[i];
      areas.timeLists[slot].distances[i] = distances[i];
    }
  }

  CDialog* dialog = GetDialog();
  if (!dialog) return;
  const std::string title = UmbListString(UMBPreferenceDialog::kTitles, kRegulationTitle);
  if (!title.empty()) dialog->SetTitle(Str255(title));
  // The item only marks a place: the pop-up takes over its frame and enclosure, and the item is
  // hidden. Without it popup stays null and the dialog shows area 1 alone.
  if (CView* place = dialog->FindItem(kPopupPlace)) {
    LongRect frame;
    if (CPane* pane = dynamic_cast<CPane*>(place)) pane->GetFrameInEnclosure(&frame);
    place->Hide();
    popup = new VLPopupPane;
    popup->IVLPopupPaneFromMenu(kAreaMenu, place->GetEnclosure(), this, SInt16(frame.right - frame.left),
                                SInt16(frame.bottom - frame.top), SInt16(frame.left), SInt16(frame.top));
    const int count = areas.count < UmbRegulationAreas::kSlotCount ? int(areas.count) : UmbRegulationAreas::kSlotCount;
    for (int i = 0; i < count; ++i) popup->AppendItem(Str255(areas.names[i]));
  }
  // ShowArea comes first because it sets current. Should SetValue report a choice,
  // OnProviderChange would call ReadArea(current), which refuses the initial 0.
  ShowArea(1);
  if (popup) popup->SetValue(1);
}

void UMBRegulationDialog::ShowArea(SInt16 n) {
  current = n;
  CDialog* dialog = GetDialog();
  if (!dialog || !owner || n < 1 || n > UmbRegulationAreas::kSlotCount) return;
  const int slot = n - 1;
  UmbSetItemText(dialog, kHeightItem, UmbLengthText(*owner, areas.levels[slot].height));
  const UmbTimeList& list = areas.timeLists[slot];
  assert(list.count >= kEditedEntries);
  for (std::uint32_t i = 0; i < kEditedEntries; ++i) {
    // With asserts compiled out, an entry the list lacks gives blank fields, and ReadArea passes
    // over the same entry.
    const bool present = i < list.count && list.times && list.distances;
    UmbSetItemText(dialog, kEntries[i].timeItem,
                   present ? UmbClockText(list.times[i].degrees, list.times[i].minutes, 0) : std::string());
    UmbSetItemText(dialog, kEntries[i].distanceItem, present ? UmbLengthText(*owner, list.distances[i]) : std::string());
  }
}

// Each value is stored as soon as it passes, so a refusal does not undo the ones before it: a bad
// second time leaves the new height, first time and first distance in the copy.
bool UMBRegulationDialog::ReadArea(SInt16 n) {
  CDialog* dialog = GetDialog();
  if (!dialog || !owner || n < 1 || n > UmbRegulationAreas::kSlotCount) return false;
  const auto fail = [dialog](SInt16 errorItem) {
    UmbShowItemAlert(dialog, errorItem);
    return false;
  };
  const int slot = n - 1;
  double height = 0.0;
  // Within the bounds the preference file's reader applies too.
  if (!UmbParseLength(*owner, UmbItemText(dialog, kHeightItem), &height) || UmbHeightRefusal(height))
    return fail(kHeightError);
  areas.levels[slot].height = height;
  UmbTimeList& list = areas.timeLists[slot];
  for (std::uint32_t i = 0; i < kEditedEntries && i < list.count && list.times && list.distances; ++i) {
    std::int32_t time[3] = {};
    if (!UmbReadClockTime(UmbItemText(dialog, kEntries[i].timeItem), false, time)) return fail(kEntries[i].timeError);
    list.times[i].degrees = std::int16_t(time[0]);
    list.times[i].minutes = std::int16_t(time[1]);
    list.times[i].seconds = std::int16_t(time[2]);
    double distance = 0.0;
    if (!UmbParseLength(*owner, UmbItemText(dialog, kEntries[i].distanceItem), &distance) ||
        UmbDistanceRefusal(distance))
      return fail(kDistanceError);
    list.distances[i] = distance;
  }
  return true;
}

void UMBRegulationDialog::DoCommand(long command) {
  // Cancel skips the reading, so a bad field cannot hold the dialog open.
  if (command == cmdOK && !ReadArea(current)) return;
  CDLOGDirector::DoCommand(command);
}

void UMBRegulationDialog::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  if (reason != kPopupPaneChoice || !info || !popup || provider != popup) {
    CDLOGDirector::OnProviderChange(provider, reason, info);
    return;
  }
  const SInt16 chosen = *static_cast<const SInt16*>(info);
  if (chosen < 1 || chosen > areas.count) return;
  // The fields are read before ShowArea overwrites them, or the edits to the area being left would
  // be lost.
  if (ReadArea(current)) {
    ShowArea(chosen);
  } else {
    // The pop-up already displays the refused choice and is set back. ShowArea then replaces the
    // rejected text with the value still stored in the copy.
    popup->SetValue(current);
    ShowArea(current);
  }
}
