// The shadow plug-in's three reports: the shadow text file (the check points and their shade
// times, written here), the ADX file and the ratio report (written by the calculating library).
// Each asks for the file with the save dialog restricted to its extension, writes a temporary file
// beside it and puts it in the file's place only when it is whole, so that a failure never leaves
// a partial file or spoils the one there; the file then gets the type 'TEXT' and creator 'R*ch'.
// A shadow text file without check points is followed by a notice saying why it is empty.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "Alerts.h"
#include "BusyCursor.h"
#include "DEErrors.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "PString.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "TemporaryFile.h"
#include "StandardFile.h"
#include "UMBCheckPoints.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"

using namespace shadowlib;

namespace {

constexpr OSType kTextFilter = FourCC("\0TXT");
constexpr OSType kADXFilter = FourCC("\0ADX");
constexpr OSType kReportType = FourCC("TEXT");
constexpr OSType kReportCreator = FourCC("R*ch");
// Why a shadow text file holds no check point when the model lacks no input.
constexpr SInt16 kNoCheckPointReason = 7015;
// The ratio report's rows: every five minutes.
constexpr std::int16_t kRatioStepMinutes = 5;

// Asks for the report's file, restricted to the filter's extension: its path, or empty when the
// user cancelled. The chosen file's volume, folder and name go to *chosen.
std::string AskForFile(OSType filter, const char* prompt, const char* defaultName, FSSpec* chosen) {
  PortOpenFileSpec(1, &filter);
  StandardFileReply reply;
  PortCall991(Str255(prompt), Str255(defaultName), &reply);
  if (!reply.sfGood) return {};
  *chosen = reply.sfFile;
  return PathToWrite(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name);
}

// Runs a library writer on a temporary file beside the target and puts it in the target's place,
// with the report's type and creator (as the other tools of the trade look for them), when the
// writer succeeded. A file that could not be made, written or put in place raises the writing
// error, naming the file and why; the writer's other failures (the calculation's) show alert
// 7005. The temporary file never stays.
void WriteThroughLibrary(UmbrascopePlugin& plugin, const std::string& target,
                         const std::function<int(const char*)>& writer) {
  // Made and held locked as a document's replacement is, after what killed writes of this report
  // left.
  vlfiles::TemporaryFile temporary;
  if (const OSErr err = temporary.Make(target)) RefuseWriting(target, err);
  UmbClearErrorFlag();
  // The library opens its files by name only: it is given the descriptor's, which leads to the
  // file made whatever becomes of its folder meanwhile.
  if (!writer(temporary.DescriptorName().c_str())) {
    temporary.Abandon();
    std::uint32_t code = 0, detail = 0;
    // The library could not make or write the file: the system says why.
    if (UmbLastError(&code, &detail) && (code == 1 || code == 8)) {
      const int system = UmbLastSystemError();
      RefuseWriting(target, system != 0 ? vlfiles::ErrFromErrno(system) : OSErr(ioErr));
    }
    plugin.ReportLibraryFailure();
    return;
  }
  vlfiles::SetTypeAndCreator(temporary.Descriptor(), kReportType, kReportCreator);
  if (const OSErr err = temporary.Commit()) RefuseWriting(target, err, kDEErrorErrorWritingFile, temporary.NotPutBack());
}

// Runs a report's writing between the watch and the arrow cursor; the cursor comes back also
// when the writing throws.
class WatchCursor {
 public:
  WatchCursor() : wasBusy_(SetCursorBusy(true)) {}
  ~WatchCursor() { SetCursorBusy(wasBusy_); }
  WatchCursor(const WatchCursor&) = delete;
  WatchCursor& operator=(const WatchCursor&) = delete;

 private:
  Boolean wasBusy_;
};

void AppendTime(std::string& out, const UmbDms& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d", int(time.degrees), int(time.minutes), int(time.seconds));
  out += text;
}

}  // namespace

UmbSiteTimes UmbrascopePlugin::SiteTimes(const UmbTimes& period, const UmbDms& step) const {
  const UmbSettings& settings = inputs_.settings;
  UmbSiteTimes site;
  site.north = settings.north;
  site.latitude = settings.latitude;
  site.longitude = settings.longitude;
  site.declination = settings.declination;
  site.timeOffset = settings.timeOffset;
  site.localTime = settings.localTime;
  site.periodStart = period.start;
  site.periodEnd = period.end;
  site.periodStep = step;
  return site;
}

std::string UmbrascopePlugin::ShadowFileText() {
  std::string out;
  const UMBCheckPoints* points = GetCheckPoints();
  if (!points) return out;
  int number = 0;
  for (const UMBCheckPointRecord& record : points->Points()) {
    char text[160];
    // A coordinate wider than its column runs into the one before: nothing is cut.
    std::snprintf(text, sizeof text, "%4d\t%10.4f%10.4f%10.4f\t", ++number, ConvertLength(record.point.x),
                  ConvertLength(record.point.y), ConvertLength(record.point.z));
    out += text;
    AppendTime(out, record.GetTotal());
    out += '\t';
    const std::vector<UmbInterval> intervals = record.CopyIntervals();
    if (intervals.empty()) {
      out += '0';
    } else {
      out += std::to_string(intervals.size());
      out += '\t';
      for (const UmbInterval& interval : intervals) {
        AppendTime(out, interval.start);
        out += '-';
        AppendTime(out, interval.end);
        out += '\t';
      }
    }
    out += '\n';
  }
  return out;
}

void UmbrascopePlugin::ExportShadowFile(bool lackSaid) {
  MakeCurrentDataObject();
  FSSpec chosen;
  const std::string path = AskForFile(kTextFilter, "Shadow File Name", "shadows.txt", &chosen);
  if (path.empty()) return;
  std::string text;
  {
    WatchCursor watch;
    text = ShadowFileText();
    // The report's Finder type and creator, as the other tools of the trade look for them.
    vlfiles::Replacement::NotPutBackList notPutBack;
    if (const OSErr err =
            vlfiles::ReplaceFileBytes(path, text, vlfiles::FileCodes{kReportType, kReportCreator}, &notPutBack))
      RefuseWriting(path, err, kDEErrorErrorWritingFile, notPutBack);
  }
  if (!text.empty()) return;
  // An empty report looks like a failure: the user is told it is complete, and why it is empty,
  // unless the alert before the file dialog has just said it. The file was written: a note.
  const SInt16 missing = MissingInputMessage();
  std::string why;
  if (!(missing && lackSaid)) {
    Str255 reason;
    PortGetListString(reason, missing ? kMissingInputsMessages : kNoCheckPointReason, missing ? missing : 1);
    why = " " + reason.Std();
  }
  PortSetAlertTexts(chosen.name, Str255(why), nullptr, nullptr);
  PortShowAlert(kEmptyShadowFileAlert);
}

void UmbrascopePlugin::ExportADX() {
  MakeCurrentDataObject();
  FSSpec chosen;
  const std::string path = AskForFile(kADXFilter, "ADX File Name", "output.adx", &chosen);
  if (path.empty()) return;
  WatchCursor watch;
  UmbCalcJob job;
  job.levelCount = std::uint32_t(std::clamp(inputs_.areas.count, 0, UmbRegulationAreas::kSlotCount));
  job.levels = inputs_.areas.levels;
  job.timeLists = inputs_.areas.timeLists;
  job.times = inputs_.window;
  job.pitch = inputs_.calcPitch;
  const UmbPolyline2D site = inputs_.SitePolygon();
  WriteThroughLibrary(*this, path, [&](const char* file) {
    MakeCurrentDataObject();
    return UmbWriteADX(file, &inputs_.settings, &job, &site, &site, &inputs_.distances[0], &inputs_.distances[1]);
  });
}

void UmbrascopePlugin::ExportRatioReport() {
  MakeCurrentDataObject();
  FSSpec chosen;
  const std::string path = AskForFile(kTextFilter, "Bairitsu File Name", "bairitsu.txt", &chosen);
  if (path.empty()) return;
  WatchCursor watch;
  UmbDms step;
  step.minutes = kRatioStepMinutes;
  const UmbSiteTimes site = SiteTimes(inputs_.window, step);
  WriteThroughLibrary(*this, path, [&](const char* file) {
    MakeCurrentDataObject();
    return UmbWriteRatioReport(&site, file);
  });
}
