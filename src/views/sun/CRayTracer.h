// The sun of a view pane: the sun time and the direction of the sun that follows from it and from
// the document's latitude, the sky and ground colours with the switches that say how sky and
// ground are shown, the sun settings dialog, and the sun study, which ray-casts the pane's view
// at several times of one day and shows (and writes) each frame with a small clock.
//
// Implemented in CRayTracer.cpp (the sun and its lifetime), CRayTracerDialogs.cpp (the sun and
// study dialogs) and CRayTracerStudy.cpp (the study's rendering and its files).
#pragma once

#include "CCollaborator.h"
#include "Dialogs.h"
#include "MacTypes.h"
#include "QuickDraw.h"
#include "Vector3d.h"

namespace vlfiles {
class SaveFolder;
}

class CQuicktimeFile;
class VLDocument;
class VLGWorld;
class VLViewTransform;

class CRayTracer : public CCollaborator {
  VL_REGISTERED_CLASS(CRayTracer, CCollaborator)

 public:
  // Dialogs and alerts of the sun and the study.
  static constexpr SInt16 kSunDialog = 1026;
  static constexpr SInt16 kStudyDialog = 1027;
  static constexpr SInt16 kSunBelowHorizonAlert = 141;
  static constexpr SInt16 kStudyFailedAlert = 132;
  // What the study dialog accepts: more frames or larger images are refused there.
  static constexpr SInt16 kMaxStudyFrames = 500;
  static constexpr SInt16 kMinStudySize = 32;
  static constexpr SInt16 kMaxStudySize = 2048;

  // The study's inputs, as its dialog hands them to the rendering.
  struct StudyParameters {
    SInt16 width = 0;
    SInt16 height = 0;
    SInt16 frameCount = 0;
    SInt16 month = 0;
    SInt16 day = 0;
    SInt16 latitude = 0;  // whole degrees
    SInt16 startHour = 0;
    SInt16 startMinute = 0;
    SInt16 stepHours = 0;
    SInt16 stepMinutes = 0;
  };

  CRayTracer() = default;

  // Keeps the document (not owned); no pictures, a movie, sky (51110, 58320, 65535) and ground
  // (32110, 37355, 29490) shown, the sun of March 21 at 13:00 at the document's latitude, depth
  // 32. The rectangle is kept and not used.
  void IRayTracer(const Rect* paneRect, VLDocument* document);
  // Takes the other's switches, colours, sun time, sun direction, frame count and depth; not its
  // document nor its study blocks.
  void CopySettings(const CRayTracer* other);
  // Releases the study's blocks and movie when a study left any (an exception through it).
  void Dispose() override;

  // Stores the latitude (degrees) into the document and the time fields, and sets sunDirection
  // for that clock time taken as solar time in 1995 (no longitude, no equation of time): z up, x
  // east, y south. Out-of-range minutes, hours and days carry as the date conversion carries
  // them. True when the sun is above the horizon (z > 0).
  Boolean SetSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, double latitude);
  // The same direction without storing anything.
  static Vector3d SunDirectionAt(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, double latitude);

  // The sun settings dialog (1026): the date, time and latitude, the sky and ground colours and
  // the three switches of sky and ground. True after OK with the sun above the horizon; false
  // when the dialog cannot be made or is cancelled. Cancel puts back every value the dialog
  // changed (the sun time and direction, the document's latitude and ground-plane switch, the
  // switches and the picked colours), so that a cancelled dialog changes nothing.
  Boolean DoSunDialog();

  // The study dialog (1027), its values from the document's preferences. True after OK, with
  // the parameters set (month and day the sun's, the latitude the document's) and the
  // preferences updated. A frame count outside 1-500 or a size outside 32-2048 (or either not a
  // number) beeps and keeps the dialog open.
  Boolean DoSunStudyDialog(StudyParameters* out);
  // Renders the study of the view into frameCount frames, shows each in the current port with
  // its clock, and writes the pictures and the movie the switches ask for (after asking where).
  // Command-period stops the rendering at a column; the frames are still finished. Raises what
  // making a frame or a file raises, after alert 132; every block is released on every exit.
  void MakeSunStudy(VLViewTransform* view, const StudyParameters& study);

  // The end hour as the study takes it: an end before the start and before noon is in the
  // afternoon (5:00 after 9:00 is 17:00); any other end stays.
  static SInt16 StudyEndHour(SInt16 startHour, SInt16 endHour);
  // The step between frames for a study of count frames from the start to the end time: the
  // minutes between them over count - 1, truncated, split into hours and minutes (both 0 for
  // one frame). The end hour is taken as StudyEndHour gives it.
  static void StudyStep(SInt16 count, SInt16 startHour, SInt16 startMinute, SInt16 endHour, SInt16 endMinute,
                        SInt16* stepHours, SInt16* stepMinutes);
  // Frame k's offset from the start in minutes, 16-bit as the step is.
  static SInt16 FrameOffset(SInt16 k, const StudyParameters& study);
  // The clock of frame k: its time of day carried as the date conversion carries it, the hour
  // hand's index (hour modulo 12) and the minute hand's (minute / 5).
  static void ClockHands(SInt16 k, const StudyParameters& study, SInt16* hourIndex, SInt16* minuteIndex);
  // The colour of a point of the base colour whose normal makes the cosine lit with the sun:
  // 0.4 + 0.6 lit of it when lit is above 0, and 0.4 of that when something stands between the
  // point and the sun; 0.4 of it when the face is turned from the sun. Channels truncate.
  static RGBColor SunShaded(const RGBColor& base, double lit, Boolean inShadow);

  // The movie of the study: made in the file at the path over the first frame's world (true
  // when it failed: the study then stops), one sample a finished frame, and written at the end.
  // Given the folder of the study's pictures (resolved once for them and the movie, when the
  // movie goes beside them), the file is made in that folder, its path not resolved again.
  Boolean BeginMovie(const char* path, VLGWorld* firstFrame, const vlfiles::SaveFolder* folder = nullptr);
  void AddMovieFrame(VLGWorld* frame);
  void EndMovie();

  Rect paneRect{};
  RGBColor skyColor{};
  RGBColor groundColor{};
  // The ground's colour when the ground plane is off and showGround is on.
  RGBColor flatGroundColor{};
  Vector3d sunDirection{};
  // One direction per frame while a study runs.
  Vector3d* frameSunDirections = nullptr;
  UInt8 showSky = 0;
  UInt8 showGround = 0;
  SInt16 hour = 0;
  SInt16 day = 0;
  SInt16 month = 0;
  SInt16 minute = 0;
  SInt16 frameCount = 0;
  SInt16 pixelDepth = 0;
  UInt8 savePictures = 0;
  UInt8 saveMovie = 0;
  Rect movieRect{};
  VLDocument* document = nullptr;

 private:
  CQuicktimeFile* movie = nullptr;
};

// Whether a sun time and a latitude in whole degrees lie within their ranges, bounds included:
// month 1-12, day 1-31 (not checked against the month), hour 0-24, minute 0-59, latitude -90-90.
Boolean IsValidSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, SInt16 latitude);

// The user-item procedure of the sun dialog's two colour swatches: item 16 the ground colour,
// any other the sky colour, of the ray tracer whose dialog runs.
void SunDialogSwatchProc(DialogPtr dialog, SInt16 item);
