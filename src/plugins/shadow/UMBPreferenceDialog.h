// The shadow plug-in's settings dialog (dialog 7000 of its plug-in file): site latitude and
// longitude, sun latitude, calculation pitch, accuracy and the regulation period, shown from a
// settings record and read back into the dialog's own copy of it. Its buttons open the regulation
// dialog, save the settings with the plug-in's regulation table to a preference file, and load
// such a file, which applies to the plug-in at once (Cancel does not undo a load).
#pragma once

#include "CDLOGDirector.h"
#include "UmbPreferences.h"

class UmbrascopePlugin;

class UMBPreferenceDialog : public CDLOGDirector {
  VL_REGISTERED_CLASS(UMBPreferenceDialog, CDLOGDirector)

 public:
  static constexpr SInt16 kDialogID = 7000;
  // String list 7006 holds the dialogs' titles.
  static constexpr SInt16 kTitles = 7006;
  enum : long { cmdRegulation = 102, cmdSave = 103, cmdLoad = 104 };
  // The dialog's items.
  enum : SInt16 {
    kLatitudeItem = 3,      // 3, 4, 5: degrees, minutes, seconds
    kLongitudeItem = 6,     // 6, 7, 8
    kSunLatitudeItem = 9,   // 9, 10, 11
    kHeightItem = 12,       // shown only
    kPitchItem = 13,
    kAccuracyItem = 14,
    kStartItem = 15,
    kEndItem = 16,
    kLatitudeError = 17,
    kLongitudeError = 18,
    kSunLatitudeError = 19,
    kStartError = 20,
    kEndError = 21,
    kPitchError = 23,
    kAccuracyError = 24,
  };

  UMBPreferenceDialog() = default;

  // Makes the dialog (resource dialogID) under the supervisor, copies the record and shows it.
  // Fails (resNotFound) when the dialog cannot be made.
  void IUMBPreferenceDialog(SInt16 dialogID, CDirectorOwner* supervisor, UmbrascopePlugin* owner,
                            const UmbPreferences& settings);

  // The record into items 3 to 16 and the title.
  void ShowSettings();
  // Items 3 to 16 (not 12) into the record, field by field (an angle's three fields together,
  // within the bounds of UmbAngleRefusal and UmbWholeAngleRefusal); at the first bad field alert
  // 7012 with its error text and false (the fields before it keep their new values).
  bool ReadSettings();
  // 100 ends the dialog when the fields read; 101 ends it; 102 the regulation dialog; 103 save;
  // 104 load.
  void DoCommand(long command) override;
  // The fields read (an error does not stop the save), then the record and the owner's table
  // written to a file the user names, replacing it only once it is whole: a failure throws
  // kDEErrorErrorWritingFile and leaves a file of that name as it was.
  void WriteToFile();
  // A file the user chooses read whole (header line skipped), then applied to the owner at once
  // and shown; a file that cannot be read throws kDEErrorErrorReadingFile with the message
  // "“name”: " and the reader's reason as a sentence, changing nothing.
  void LoadFromFile();

  const UmbPreferences& GetRecord() const { return record; }

 protected:
  UmbPreferences record;
  UmbrascopePlugin* owner = nullptr;
};
