// The shadow plug-in's regulation dialog (dialog 7009 of its plug-in file): for each regulation
// area of the model, chosen from a pop-up of area names (menu 7001), the measuring-plane height
// and the two permitted shade times with the distances from the site boundary at which they
// apply. It edits its own copy of the table, time and distance arrays included, so that nothing
// reaches the plug-in before OK (GetAreas).
#pragma once

#include "CDLOGDirector.h"
#include "UmbRegulationAreas.h"

class UmbrascopePlugin;
class VLPopupPane;

class UMBRegulationDialog : public CDLOGDirector {
  VL_REGISTERED_CLASS(UMBRegulationDialog, CDLOGDirector)

 public:
  static constexpr SInt16 kDialogID = 7009;
  static constexpr SInt16 kAreaMenu = 7001;
  // The dialog's items.
  enum : SInt16 {
    kPopupPlace = 3,
    kHeightItem = 4,
    kFirstDistanceItem = 5,
    kFirstTimeItem = 6,
    kSecondDistanceItem = 7,
    kSecondTimeItem = 8,
    kHeightError = 11,
    kFirstTimeError = 12,
    kDistanceError = 13,
    kSecondTimeError = 14,
  };

  UMBRegulationDialog() = default;
  // Deletes the pop-up, then the director.
  ~UMBRegulationDialog() override;

  // Makes the dialog (resource dialogID) under the supervisor, copies the table (its time and
  // distance arrays anew), builds the pop-up of area names in item 3's place and shows area 1.
  // The table must have areas, each with two time entries or more. Fails (resNotFound) when the
  // dialog cannot be made.
  void IUMBRegulationDialog(SInt16 dialogID, CDirectorOwner* supervisor, UmbrascopePlugin* owner,
                            const UmbRegulationAreas& table);

  // Shows area n (from 1) and makes it current.
  void ShowArea(SInt16 n);
  // The fields back into area n, in the order height, first time, first distance, second time,
  // second distance; at the first bad field alert 7012 with its error text and false.
  bool ReadArea(SInt16 n);
  // 100 ends the dialog when the area shown reads back; 101 ends it.
  void DoCommand(long command) override;
  // The pop-up's choice: the area shown read back, then the chosen one shown; on a bad field the
  // pop-up and the fields stay on the area shown.
  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
  // The dialog's table, whole.
  void GetAreas(UmbRegulationAreas& table) const { table = areas; }

  SInt16 GetCurrentArea() const { return current; }
  VLPopupPane* GetPopup() const { return popup; }

 protected:
  UmbRegulationAreas areas;
  VLPopupPane* popup = nullptr;
  UmbrascopePlugin* owner = nullptr;
  SInt16 current = 0;
};
