// The sun settings dialog and the sun-study dialog of CRayTracer.
#include <cmath>
#include <cstdio>
#include <string>

#include "Alerts.h"
#include "CPreferences.h"
#include "ColorPicker.h"
#include "NameToUnitTable.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "SettingsDialog.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLDocument.h"
#include "sun/CRayTracer.h"

namespace {

// ---- Items ----

constexpr SInt16 kOK = 1;
// Both dialogs share this number, and the sun dialog uses it together with the items down to
// kSunOutline.
constexpr SInt16 kSunCancel = 2;
constexpr SInt16 kShowSkyBox = 4;
constexpr SInt16 kShowGroundBox = 5;
constexpr SInt16 kGroundPlaneBox = 6;
constexpr SInt16 kTimeText = 9;
constexpr SInt16 kLatitudeText = 11;
constexpr SInt16 kSkyColorButton = 12;
constexpr SInt16 kGroundColorButton = 13;
constexpr SInt16 kSkySwatch = 15;
constexpr SInt16 kGroundSwatch = 16;
constexpr SInt16 kDateText = 19;
constexpr SInt16 kSunOutline = 21;

// From here on the items belong to the study dialog. The numbers overlap with the sun dialog's: 4
// is Cancel here but the sky check box there, so a constant of one dialog must not be used on the
// other.
constexpr SInt16 kFrameCountText = 3;
constexpr SInt16 kStudyCancel = 4;
constexpr SInt16 kStartText = 5;
constexpr SInt16 kEndText = 6;
constexpr SInt16 kSizeText = 10;
constexpr SInt16 kPicturesBox = 12;
constexpr SInt16 kMovieBox = 13;
constexpr SInt16 kStudyOutline = 14;

constexpr SInt16 kRefusalBeep = 50;
constexpr SInt16 kPromptStrings = 2600;
constexpr SInt16 kGroundPrompt = 5;
constexpr SInt16 kSkyPrompt = 7;

// The ray tracer whose sun dialog runs: the swatches' drawing procedure has only the dialog to
// go by, and a window's reference value cannot hold a pointer.
CRayTracer* gSwatchTracer = nullptr;

// Points gSwatchTracer at a tracer for as long as the object lives and then puts the earlier one
// back, so each return from the dialog leaves the global as it was found. Copying is barred
// because a copy's destructor would restore the global a second time.
class SwatchOwner {
 public:
  explicit SwatchOwner(CRayTracer* tracer) : previous_(gSwatchTracer) { gSwatchTracer = tracer; }
  ~SwatchOwner() { gSwatchTracer = previous_; }
  SwatchOwner(const SwatchOwner&) = delete;
  SwatchOwner& operator=(const SwatchOwner&) = delete;

 private:
  CRayTracer* previous_;
};

// "13:5" would read as five past, so minutes below ten take a zero.
std::string ClockText(int hour, int minute) {
  // An int takes at most 11 characters, so two of them with the colon and the extra zero fit in
  // 32.
  char text[32];
  std::snprintf(text, sizeof text, minute <= 9 ? "%d:0%d" : "%d:%d", hour, minute);
  return text;
}

// Two numbers of a text such as "3/21" or "13:05"; false unless both are there and each fits
// in 16 bits (a larger number would wrap into the accepted ranges).
bool ReadPair(const Str255& text, const char* format, SInt16* first, SInt16* second) {
  int a = 0, b = 0;
  // Text after the second number is ignored, so "3/21 noon" gives 3 and 21. On failure neither
  // output is touched.
  if (std::sscanf(PStrToStd(text).c_str(), format, &a, &b) != 2) return false;
  if (a < INT16_MIN || a > INT16_MAX || b < INT16_MIN || b > INT16_MAX) return false;
  *first = SInt16(a);
  *second = SInt16(b);
  return true;
}

// Reads one whole number between low and high, both included. The bounds must themselves fit in 16
// bits, since they are all that protects the narrowing below; out is written only on success.
bool ReadNumber(const Str255& text, int low, int high, SInt16* out) {
  int value = 0;
  if (std::sscanf(PStrToStd(text).c_str(), "%d", &value) != 1 || value < low || value > high) return false;
  *out = SInt16(value);
  return true;
}

// Flips a check box on the screen and returns the new state, which the caller must store in its
// own variable to keep the two in step. A nonzero value counts as on, and the result is 0 or 1.
UInt8 Toggled(DialogPtr dialog, SInt16 item, UInt8 value) {
  const UInt8 toggled = value ? 0 : 1;
  SetItemCheck(dialog, item, toggled);
  return toggled;
}

// The first unit of the document's angle format. Degrees stand in when there is no document, no
// preferences or no unit in use, so units[0] is read only when the format has one.
const UnitBase& DocumentAngleUnit(VLDocument* document) {
  CPreferences* preferences = document ? document->GetPreferences() : nullptr;
  if (preferences && preferences->GetAngleFormat().UsedUnits() > 0) return preferences->GetAngleFormat().units[0];
  return gDegrees;
}

// Without preferences there is no angle format to follow, so the latitude is shown as a plain
// decimal: 0 appears as "0.000000".
std::string LatitudeText(VLDocument* document) {
  const double latitude = document ? document->GetLatitude() : 0.0;
  CPreferences* preferences = document ? document->GetPreferences() : nullptr;
  if (!preferences) return std::to_string(latitude);
  return vltext::ShowMeasurement(latitude, gDegrees, preferences->GetAngleFormat());
}

// What a cancelled sun dialog puts back: everything the dialog or SetSunTime changed.
struct SunState {
  explicit SunState(const CRayTracer& tracer)
      : sky(tracer.skyColor),
        ground(tracer.groundColor),
        direction(tracer.sunDirection),
        showSky(tracer.showSky),
        showGround(tracer.showGround),
        month(tracer.month),
        day(tracer.day),
        hour(tracer.hour),
        minute(tracer.minute) {
    // Without a document the latitude and the ground plane keep their defaults, which Restore then
    // leaves unused.
    if (tracer.document) {
      latitude = tracer.document->GetLatitude();
      groundPlane = tracer.document->GetGroundPlaneVisible();
    }
  }
  // Writes the fields directly instead of calling SetSunTime, so the sun direction comes back
  // exactly as it was and the step cannot be refused. A field that the dialog newly changes must
  // be added to both the constructor and this method.
  void Restore(CRayTracer* tracer) const {
    tracer->skyColor = sky;
    tracer->groundColor = ground;
    tracer->sunDirection = direction;
    tracer->showSky = showSky;
    tracer->showGround = showGround;
    tracer->month = month;
    tracer->day = day;
    tracer->hour = hour;
    tracer->minute = minute;
    if (tracer->document) {
      tracer->document->SetLatitude(latitude);
      tracer->document->SetGroundPlaneVisible(groundPlane);
    }
  }

  RGBColor sky, ground;
  Vector3d direction;
  UInt8 showSky, showGround, groundPlane = 0;
  SInt16 month, day, hour, minute;
  double latitude = 0.0;
};

void PaintSwatches(DialogPtr dialog) {
  SunDialogSwatchProc(dialog, kSkySwatch);
  SunDialogSwatchProc(dialog, kGroundSwatch);
}

}  // namespace

// ---- The sun dialog ----

void SunDialogSwatchProc(DialogPtr dialog, SInt16 item) {
  // The global is set only while a sun dialog runs; at other times there is no colour to draw.
  if (!gSwatchTracer) return;
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect box;
  PortGetDialogItem(dialog, item, &kind, &handle, &box);
  const RGBColor colour = item == kGroundSwatch ? gSwatchTracer->groundColor : gSwatchTracer->skyColor;
  PortRGBForeColor(&colour);
  PortPaintRect(&box);
  // Later drawing in the dialog would otherwise come out in the swatch's colour.
  PortForeColor(blackColor);
}

// Returns true once an OK has been accepted, false on Cancel or when the dialog cannot be made.
// Check boxes and texts are held in the dialog or in locals until OK, but picked colours go into
// the tracer at once because the swatches are painted from it; Cancel therefore has to restore a
// snapshot.
Boolean CRayTracer::DoSunDialog() {
  SettingsDialog frame(kSunDialog, SettingsDialog::Placement::kThirdDown, kSunOutline);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;
  // Must be taken before the loop, where the colours can first change.
  const SunState before(*this);
  // Set before the dialog is shown, because the swatch procedure draws nothing without a tracer.
  SwatchOwner swatches(this);
  PortSetDialogItemProc(dialog, kSkySwatch, SunDialogSwatchProc);
  PortSetDialogItemProc(dialog, kGroundSwatch, SunDialogSwatchProc);
  PortForeColor(blackColor);

  UInt8 sky = showSky, ground = showGround, plane = document ? document->GetGroundPlaneVisible() : 0;
  SetItemCheck(dialog, kShowSkyBox, sky);
  SetItemCheck(dialog, kShowGroundBox, ground);
  SetItemCheck(dialog, kGroundPlaneBox, plane);
  frame.SetText(kDateText, Str255(std::to_string(month) + "/" + std::to_string(day)));
  frame.SetText(kTimeText, Str255(ClockText(hour, minute)));
  frame.SetText(kLatitudeText, Str255(LatitudeText(document)));
  frame.Show();
  frame.SelectText(kTimeText);

  for (;;) {
    const SInt16 hit = frame.Run();
    switch (hit) {
      case kOK: {
        Str255 date, time, latitudeText;
        frame.GetText(kDateText, &date);
        frame.GetText(kTimeText, &time);
        frame.GetText(kLatitudeText, &latitudeText);
        SInt16 newMonth = 0, newDay = 0, newHour = 0, newMinute = 0;
        double latitude = 0.0;
        // The chain stops at the first text that cannot be read. The last test keeps the latitude
        // within what SInt16 can hold for the conversion below, and a latitude that is not a
        // number fails it too.
        const bool read = ReadPair(date, "%d/%d", &newMonth, &newDay) &&
                          ReadPair(time, "%d:%d", &newHour, &newMinute) &&
                          vltext::ParseMeasurement(PStrToStd(latitudeText), gShortAngleNameTable,
                                                   DocumentAngleUnit(document), gDegrees, &latitude) &&
                          std::fabs(latitude) < 32768.0;
        // The check sees whole degrees cut towards zero, 47.9 as 47 and -0.5 as 0, while
        // SetSunTime later gets the full value.
        if (!read || !IsValidSunTime(newMonth, newDay, newHour, newMinute, SInt16(std::trunc(latitude)))) {
          PortBeep(kRefusalBeep);
          break;
        }
        // These are stored before SetSunTime has agreed to the time. If it refuses, the dialog
        // stays open with them already changed, and a later Cancel takes them back through the
        // snapshot.
        showSky = sky;
        showGround = ground;
        if (document) document->SetGroundPlaneVisible(plane);
        if (!SetSunTime(newMonth, newDay, newHour, newMinute, latitude)) {
          PortAlert(kSunBelowHorizonAlert);
          break;
        }
        return true;
      }
      case kSunCancel:
        before.Restore(this);
        return false;
      case kShowSkyBox:
        sky = Toggled(dialog, hit, sky);
        break;
      case kShowGroundBox:
        ground = Toggled(dialog, hit, ground);
        break;
      case kGroundPlaneBox:
        plane = Toggled(dialog, hit, plane);
        break;
      case kSkyColorButton:
      case kGroundColorButton: {
        const bool isSky = hit == kSkyColorButton;
        Str255 prompt;
        PortGetListString(prompt, kPromptStrings, isSky ? kSkyPrompt : kGroundPrompt);
        // A reference to the tracer's own member, so the assignment below changes the tracer and
        // the swatches show it straight away. A cancelled picker leaves the colour alone.
        RGBColor& colour = isSky ? skyColor : groundColor;
        RGBColor picked;
        if (PortGetColor(Point{-1, -1}, prompt, &colour, &picked)) colour = picked;
        PaintSwatches(dialog);
        break;
      }
      default:
        break;
    }
  }
}

// ---- The study dialog ----

Boolean CRayTracer::DoSunStudyDialog(StudyParameters* out) {
  // Returns true after an accepted OK, with out filled and the preferences updated. Cancel writes
  // neither, though the tracer's two save flags and frame count have by then been loaded from the
  // stored settings.
  CPreferences* preferences = document ? document->GetPreferences() : nullptr;
  SunStudySettings settings = preferences ? preferences->GetSunStudy() : SunStudySettings{};
  savePictures = settings.pict ? 1 : 0;
  saveMovie = settings.quickTime ? 1 : 0;
  frameCount = settings.frameCount;

  SettingsDialog frame(kStudyDialog, SettingsDialog::Placement::kThirdDown, kStudyOutline);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;
  frame.SetText(kFrameCountText, Str255(std::to_string(frameCount)));
  frame.SetText(kStartText, Str255(ClockText(settings.startHour, settings.startMinute)));
  frame.SetText(kEndText, Str255(ClockText(settings.endHour, settings.endMinute)));
  frame.SetText(kSizeText, Str255(std::to_string(settings.imageWidth)));
  // The boxes work on copies, so the tracer's flags change only on OK.
  UInt8 pictures = savePictures, movieBox = saveMovie;
  SetItemCheck(dialog, kPicturesBox, pictures);
  SetItemCheck(dialog, kMovieBox, movieBox);
  frame.Show();
  frame.SelectText(kFrameCountText);

  // Declared outside the loop because the values read in the accepted round are used after it.
  SInt16 count = 0, size = 0, startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kStudyCancel) return false;
    if (hit == kPicturesBox) pictures = Toggled(dialog, hit, pictures);
    if (hit == kMovieBox) movieBox = Toggled(dialog, hit, movieBox);
    // Only OK goes on to read the texts; a toggled box or another item waits for the next hit.
    if (hit != kOK) continue;
    Str255 countText, start, end, sizeText;
    frame.GetText(kFrameCountText, &countText);
    frame.GetText(kStartText, &start);
    frame.GetText(kEndText, &end);
    frame.GetText(kSizeText, &sizeText);
    // The texts are checked here so that no count or size the rendering cannot take reaches it.
    if (ReadNumber(countText, 1, kMaxStudyFrames, &count) &&
        ReadNumber(sizeText, kMinStudySize, kMaxStudySize, &size) &&
        ReadPair(start, "%d:%d", &startHour, &startMinute) && ReadPair(end, "%d:%d", &endHour, &endMinute) &&
        SunStudySettings::IsTimeOfDay(startHour, startMinute) && SunStudySettings::IsTimeOfDay(endHour, endMinute))
      break;
    PortBeep(kRefusalBeep);
  }
  frameCount = count;
  // A start of 9 and an end of 5 become 9 and 17. This follows the time-of-day check, which sees
  // the hours as typed, and the converted hour is the one saved, so the dialog next opens with 17.
  endHour = StudyEndHour(startHour, endHour);
  savePictures = pictures;
  saveMovie = movieBox;

  // The one size typed serves as both width and height.
  out->width = out->height = size;
  out->frameCount = count;
  out->startHour = startHour;
  out->startMinute = startMinute;
  // Five frames from 9:00 to 17:00 give 480 minutes over 4 gaps, a step of 2 hours and 0 minutes.
  StudyStep(count, startHour, startMinute, endHour, endMinute, &out->stepHours, &out->stepMinutes);
  out->month = month;
  out->day = day;
  // A latitude beyond the poles (a damaged file) is taken at the pole.
  const double latitude = document ? document->GetLatitude() : 0.0;
  // The latitude is limited before the conversion to 16 bits and then cut to whole degrees: 47.6
  // gives 47, 120 gives 90, and a value that is not finite gives 0.
  out->latitude = SInt16(std::trunc(std::isfinite(latitude) ? std::fmax(-90.0, std::fmin(90.0, latitude)) : 0.0));

  settings.imageHeight = settings.imageWidth = size;
  settings.frameCount = count;
  settings.quickTime = saveMovie;
  settings.pict = savePictures;
  settings.startHour = startHour;
  settings.startMinute = startMinute;
  settings.endHour = endHour;
  settings.endMinute = endMinute;
  if (preferences) preferences->SetSunStudy(settings);
  return true;
}
