#include "UMBPreferenceDialog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "CDialog.h"
#include "Commands.h"
#include "Cursors.h"
#include "DEErrors.h"
#include "DETException.h"
#include "DateTime.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "PString.h"
#include "SafeReplace.h"
#include "StandardFile.h"
#include "UmbDialogFields.h"
#include "UmbRegulationAreas.h"
#include "UmbrascopePlugin.h"

namespace {

constexpr SInt16 kSettingsTitle = 3;
// The saved file is a text file of the analysis; the open dialog lists text files of either type.
constexpr OSType kTextFileType = FourCC("\0TXT");
constexpr OSType kFileTypes[2] = {kTextFileType, FourCC("TEXT")};
constexpr OSType kSavedType = FourCC("TEXT");
constexpr OSType kSavedCreator = FourCC("R*ch");
constexpr const char* kReadWhere = "UMBPreferenceDialog::LoadFromFile";
// A settings file holds some lines of settings and a table of regulation areas: kilobytes. A
// file far larger is no settings file, and is not read into memory.
constexpr std::size_t kLargestPreferenceFile = std::size_t(16) << 20;

// A "%d" field: a whole number that may be followed by other characters; false when none starts
// the text or it does not fit in 32 bits.
bool ScanWhole(const std::string& text, long* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = v;
  return true;
}

std::string Whole(std::int32_t value) { return std::to_string(value); }

// The chosen file's full path; fails with the context when it cannot be named.
std::string ReplyPath(const StandardFileReply& reply, std::int32_t code, const char* where) {
  char path[4096];
  if (PortMakeFileSpec(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name, path, sizeof path) != noErr)
    ThrowError(code, Str255(where));
  return path;
}

void ShowWatchCursor() {
  if (CursHandle watch = PortGetCursor(watchCursor)) PortSetCursor(*watch);
}

}  // namespace

void UMBPreferenceDialog::IUMBPreferenceDialog(SInt16 dialogID, CDirectorOwner* supervisor, UmbrascopePlugin* plugin,
                                               const UmbPreferences& settings) {
  IDLOGDirector(dialogID, supervisor);
  record = settings;
  owner = plugin;
  ShowSettings();
}

void UMBPreferenceDialog::ShowSettings() {
  CDialog* dialog = GetDialog();
  if (!dialog) return;
  const std::string title = UmbListString(kTitles, kSettingsTitle);
  if (!title.empty()) dialog->SetTitle(Str255(title));
  for (int i = 0; i < 3; ++i) {
    UmbSetItemText(dialog, SInt16(kLatitudeItem + i), Whole(record.latitude[i]));
    UmbSetItemText(dialog, SInt16(kLongitudeItem + i), Whole(record.longitude[i]));
    UmbSetItemText(dialog, SInt16(kSunLatitudeItem + i), Whole(record.sunLatitude[i]));
  }
  UmbSetItemText(dialog, kAccuracyItem, Whole(record.accuracy));
  if (owner) {
    UmbSetItemText(dialog, kPitchItem, UmbLengthText(*owner, record.calcPitch));
    UmbSetItemText(dialog, kHeightItem, UmbLengthText(*owner, record.height));
  }
  UmbSetItemText(dialog, kStartItem, UmbClockText(record.startTime[0], record.startTime[1], 2));
  UmbSetItemText(dialog, kEndItem, UmbClockText(record.endTime[0], record.endTime[1], 2));
}

bool UMBPreferenceDialog::ReadSettings() {
  CDialog* dialog = GetDialog();
  const auto fail = [dialog](SInt16 errorItem) {
    UmbShowItemAlert(dialog, errorItem);
    return false;
  };
  // The angles, the pitch and the accuracy within the bounds the preference file's reader applies
  // too (the calculation inputs keep the angles in 16 bits).
  struct Angle {
    SInt16 item;
    std::int32_t* value;
    UmbAngle angle;
    SInt16 error;
  };
  const Angle angles[3] = {{kLatitudeItem, record.latitude, UmbAngle::kLatitude, kLatitudeError},
                           {kLongitudeItem, record.longitude, UmbAngle::kLongitude, kLongitudeError},
                           {kSunLatitudeItem, record.sunLatitude, UmbAngle::kSunLatitude, kSunLatitudeError}};
  for (const Angle& angle : angles) {
    // The parts are taken together or not at all: a record saved after a refusal holds no angle
    // that the preference file would refuse.
    std::int32_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
      long v = 0;
      if (!ScanWhole(UmbItemText(dialog, SInt16(angle.item + i)), &v) || UmbAngleRefusal(angle.angle, i, v))
        return fail(angle.error);
      parts[i] = std::int32_t(v);
    }
    if (UmbWholeAngleRefusal(angle.angle, parts)) return fail(angle.error);
    std::copy(parts, parts + 3, angle.value);
  }
  double pitch = 0.0;
  if (!owner || !UmbParseLength(*owner, UmbItemText(dialog, kPitchItem), &pitch) || UmbPitchRefusal(pitch))
    return fail(kPitchError);
  record.calcPitch = pitch;
  long accuracy = 0;
  if (!ScanWhole(UmbItemText(dialog, kAccuracyItem), &accuracy) || UmbAccuracyRefusal(accuracy))
    return fail(kAccuracyError);
  record.accuracy = std::int32_t(accuracy);
  std::int32_t start[3] = {}, end[3] = {};
  if (!UmbReadClockTime(UmbItemText(dialog, kStartItem), true, start)) return fail(kStartError);
  for (int i = 0; i < 3; ++i) record.startTime[i] = start[i];
  // A period must not end before it starts.
  if (!UmbReadClockTime(UmbItemText(dialog, kEndItem), true, end) || UmbClockSeconds(end) < UmbClockSeconds(start))
    return fail(kEndError);
  for (int i = 0; i < 3; ++i) record.endTime[i] = end[i];
  return true;
}

void UMBPreferenceDialog::DoCommand(long command) {
  switch (command) {
    case cmdOK:
      if (ReadSettings()) CDLOGDirector::DoCommand(command);
      return;
    case cmdRegulation:
      if (owner) owner->RunRegulationDialog();
      return;
    case cmdSave:
      WriteToFile();
      return;
    case cmdLoad:
      LoadFromFile();
      return;
    default:
      CDLOGDirector::DoCommand(command);
  }
}

void UMBPreferenceDialog::WriteToFile() {
  ReadSettings();
  PortOpenFileSpec(1, &kTextFileType);
  StandardFileReply reply;
  PortCall991(Str255("Umbrascopes Preferences File"), Str255("umb_prefs.txt"), &reply);
  if (!reply.sfGood) return;
  const std::string path = PathToWrite(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name);
  ShowWatchCursor();

  UInt32 now = 0;
  PortGetDateTime(&now);
  DateTimeRec date;
  PortSecondsToDate(now, &date);
  std::ostringstream text;
  text << "# " << date.month << '/' << date.day << '/' << date.year << " - " << path << '\n' << record;
  if (owner) text << owner->RegulationBlock();
  // The file of that name is replaced only by a whole one: a failure leaves it as it was.
  vlfiles::Replacement::NotPutBackList notPutBack;
  if (const OSErr err =
          vlfiles::ReplaceFileBytes(path, text.str(), vlfiles::FileCodes{kSavedType, kSavedCreator}, &notPutBack))
    RefuseWriting(path, err, kDEErrorErrorWritingFile, notPutBack);
}

void UMBPreferenceDialog::LoadFromFile() {
  PortOpenFileSpec(2, kFileTypes);
  StandardFileReply reply;
  PortStandardGetFile(nullptr, 2, kFileTypes, &reply);
  if (!reply.sfGood) return;
  const std::string path = ReplyPath(reply, kDEErrorErrorReadingFile, kReadWhere);
  ShowWatchCursor();
  // Only a regular file, opened without waiting: a named pipe nobody writes to would hold the
  // program. The alert names the file and says why: what a name that is no file leads to, or
  // the system's reason (a file of the system's that cannot be read).
  std::vector<unsigned char> bytes;
  const OSErr err = vlfiles::ReadRegularFile(path, kLargestPreferenceFile, &bytes);
  if (err == memFullErr) RefuseImport(path, "It is larger than 16 MB, far more than a shadow settings file holds.");
  if (err != noErr) RefuseFile(path, err);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  UmbPreferences read;
  UmbRegulationAreas table;
  try {
    UmbReadPreferenceFile(in, read, table);
  } catch (DETException& e) {
    if (e.GetCode() != kDEErrorErrorReadingFile) throw;
    // The alert names the file and says which of its values the reader refused.
    RefuseImport(path, RefusalSentence("the file is not a shadow settings file"));
  }
  record = read;
  if (owner) {
    if (owner->SameSettings(record))
      owner->ReloadWithRegulation(table);
    else
      owner->ReloadWithInputs(record, table);
  }
  ShowSettings();
}
