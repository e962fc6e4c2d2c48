/*
 * Runs the calculations of the shadow library and keeps their drawings for display. Each result
 * tests its inputs first; then the base calculation empties the old drawing and makes the object's
 * display group current, and Run hands the call to the library. Outlines and contours go through
 * RunLabelled, which sets the library mode around the run and adds time labels, while the
 * perimeter lines set the mode themselves. The mode is state outside these objects, so it goes
 * back to none after a run.
 */
#include "UMBData.h"

#include <algorithm>

#include "BusyCursor.h"
#include "DETException.h"
#include "DPDocument.h"
#include "Q3.h"
#include "UmbDialogFields.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"

using namespace shadowlib;

namespace {

// The calculation area: the rectangle around the regulation areas.
struct CalculationArea {
  explicit CalculationArea(const UmbRegulationAreas& areas) { areas.GetBoundingCorners(corners); }
  // The record points at this object's corners, so the area must outlive the library call that
  // reads it.
  UmbAreaCorners Record() { return UmbAreaCorners{corners, 4}; }
  UmbPoint2 corners[4];
};

UmbCalcJob Job(const UmbCalcInputs& in, UmbTimeList* lists, const UmbTimes& window) {
  UmbCalcJob job;
  // A negative count becomes 0 and one above the number of slots is cut to it, so the job never
  // names more levels than there are slots.
  job.levelCount = std::uint32_t(std::clamp(in.areas.count, 0, UmbRegulationAreas::kSlotCount));
  job.levels = const_cast<UmbLevel*>(in.areas.levels);
  job.timeLists = lists;
  job.times = window;
  job.pitch = in.calcPitch;
  return job;
}

UmbTimeList* AreaTimes(UmbCalcInputs& in) { return in.areas.timeLists; }

}  // namespace

// ---- Base ----

UMBData::UMBData(UmbrascopePlugin& owner) : owner_(owner), group_(Q3DisplayGroup_New()) {
  ThrowIfNilWithMessage(group_.Get(), Str255("UMBData::UMBData"));
}

void UMBData::Show() {
  UmbrascopePlugin::FailureReport report;
  if (!calculated_ || stale_) Calculate();
  owner_.NewResultGroup(GetName());
  if (DPDocument* document = owner_.GetDocument()) document->AddToNamedGroup(group_.Get(), GetName());
  shown_ = true;
}

void UMBData::Hide() {
  owner_.RemoveResultGroup(GetName());
  shown_ = false;
}

void UMBData::Toggle() {
  if (shown_)
    Hide();
  else
    Show();
}

void UMBData::Clear() {
  if (shown_) Hide();
  TQ3Uns32 count = 0;
  if (Q3Group_CountObjects(group_.Get(), &count) == kQ3Success && count) Q3Group_EmptyObjects(group_.Get());
}

void UMBData::Calculate() {
  Clear();
  owner_.NewResultGroup(GetName());
  owner_.SetCurrentDisplayGroup(group_.Get());
  // Raised before the library runs, so a failed run does not by itself cause another at the next
  // Show.
  calculated_ = true;
}

bool UMBData::Run(const std::function<std::uint32_t()>& entry) {
  owner_.MakeCurrentDataObject();
  const Boolean wasBusy = SetCursorBusy(true);
  // The error the entry logs, if any, is its own: it says why in the alert.
  UmbClearErrorFlag();
  const bool done = entry() != 0;
  SetCursorBusy(wasBusy);
  if (!done) owner_.ReportLibraryFailure();
  return done;
}

void UMBData::RunLabelled(std::uint32_t mode, const std::function<std::uint32_t()>& entry) {
  // The class name in the call is needed: the plain virtual Calculate would lead back to the
  // result that called this and never end.
  UMBData::Calculate();
  UmbSetMode(mode);
  Run(entry);
  owner_.AddTimeLabels(group_.Get());
  UmbSetMode(kUmbNoMode);
}

// ---- Copies of inputs ----

UmbHourlyInputs::UmbHourlyInputs(UmbrascopePlugin& owner) {
  const UmbCalcInputs& in = owner.Inputs();
  settings = in.settings;
  window = in.window;
  height = in.height;
  calcPitch = in.calcPitch;
  // The fit comes first because it settles how many hours the lists hold. A count of 8 makes them
  // cover hours 1 to 8 of the 24 prepared below; the degrees field carries the hour.
  const std::uint32_t count = std::uint32_t(UmbFitWindowToDay(settings, window));
  for (int i = 0; i < 24; ++i) {
    hours[i] = UmbDms{};
    hours[i].degrees = std::int16_t(i + 1);
  }
  // All the lists share this object's hours array, so a copied object would still point into the
  // original.
  for (UmbTimeList& list : hourly) list = UmbTimeList{count, hours, const_cast<double*>(in.distances)};
}

UmbTimeListCopy::UmbTimeListCopy(const UmbTimeList& source) {
  const std::uint32_t n = source.times ? source.count : 0;
  list.count = n;
  list.times = n ? new UmbDms[n] : nullptr;
  list.distances = n ? new double[n]() : nullptr;
  if (n) std::copy(source.times, source.times + n, list.times);
  // At most two distances are read, and no more than there are slots: a list of 1 time copies one,
  // a list of 5 copies two and leaves three at zero.
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 2); ++i)
    list.distances[i] = source.distances ? source.distances[i] : 0.0;
}

UmbTimeListCopy::~UmbTimeListCopy() {
  delete[] list.times;
  delete[] list.distances;
}

// ---- Outlines ----

void UMBShadowOutlines::Calculate() {
  // The test stands before the base calculation, so a refused call leaves an earlier drawing
  // alone.
  if (!owner_.GeometryPresent()) return;
  UmbCalcInputs& in = owner_.Inputs();
  RunLabelled(kUmbOutlineMode, [&] { return UmbCalcOutlines(&in.settings, in.areas.levels, &in.hourly[0]); });
}

void UMBShadowOutlinesCmpnd::Calculate() {
  if (!owner_.GeometryPresent()) return;
  UmbCalcInputs& in = owner_.Inputs();
  // The record filled below shares this copy's arrays, so the copy must live until the run is
  // over.
  UmbTimeListCopy times(in.hourly[0]);
  UmbOutlineLevels levels;
  levels.levelCount = std::uint32_t(std::clamp(in.areas.count, 0, UmbRegulationAreas::kSlotCount));
  levels.levels = in.areas.levels;
  levels.times = times.list;
  RunLabelled(kUmbOutlineMode, [&] { return UmbCalcOutlinesCompound(&in.settings, &levels); });
}

// ---- Contours ----

void UMBShadowContours::Calculate() {
  if (!owner_.GeometryPresent() || !owner_.RegulationAreasPresent()) return;
  UmbCalcInputs& in = owner_.Inputs();
  CalculationArea area(in.areas);
  UmbAreaCorners corners = area.Record();
  RunLabelled(kUmbContourMode, [&] {
    return UmbCalcContours(&in.settings, &in.window, &corners, AreaTimes(in), &in.height, &in.calcPitch);
  });
}

void UMBShadowContoursCmpnd::Calculate() {
  if (!owner_.GeometryPresent() || !owner_.RegulationAreasPresent()) return;
  UmbCalcInputs& in = owner_.Inputs();
  CalculationArea area(in.areas);
  UmbAreaCorners corners = area.Record();
  const UmbCalcJob job = Job(in, AreaTimes(in), in.window);
  RunLabelled(kUmbContourMode, [&] { return UmbCalcContoursCompound(&in.settings, &job, &corners); });
}

void UMBShadowContoursHourly::Calculate() {
  if (!owner_.GeometryPresent() || !owner_.RegulationAreasPresent()) return;
  // The day fitting works on a copy, so the owner's own window stays as it was.
  UmbHourlyInputs hourly(owner_);
  CalculationArea area(owner_.Inputs().areas);
  UmbAreaCorners corners = area.Record();
  RunLabelled(kUmbHourlyMode, [&] {
    return UmbCalcContours(&hourly.settings, &hourly.window, &corners, hourly.hourly, &hourly.height,
                           &hourly.calcPitch);
  });
}

// Tested like its simple sibling: without areas the calculation area would be the empty table's
// inverted box.
void UMBShadowContoursHourlyCmpnd::Calculate() {
  if (!owner_.GeometryPresent() || !owner_.RegulationAreasPresent()) return;
  UmbHourlyInputs hourly(owner_);
  UmbCalcInputs& in = owner_.Inputs();
  CalculationArea area(in.areas);
  UmbAreaCorners corners = area.Record();
  UmbCalcJob job = Job(in, hourly.hourly, hourly.window);
  job.pitch = hourly.calcPitch;
  RunLabelled(kUmbHourlyMode, [&] { return UmbCalcContoursCompound(&hourly.settings, &job, &corners); });
}

// ---- Perimeter lines ----

void UMBPerimeterLines::Calculate() {
  if (!owner_.SitePolygonPresent()) return;
  // The inner and the outer line fail alike when the site cannot take their distance: one alert.
  UmbrascopePlugin::FailureReport report;
  UmbSetMode(kUmbPerimeterMode);
  // Called once for both lines: a second call before the outer line would empty the group and lose
  // the first.
  UMBData::Calculate();
  UmbCalcInputs& in = owner_.Inputs();
  const UmbPolyline2D site = in.SitePolygon();
  const UmbTimeList& first = in.areas.timeLists[0];
  for (std::uint32_t i = 0; i < 2; ++i) {
    // A table without two distances (never made by the defaults or the file) has no lines.
    const double distance = first.distances && first.count > i ? first.distances[i] : 0.0;
    if (distance > 0.0)
      Run([&] { return UmbCalcPerimeterLines(&site, distance); });
    else
      UmbrascopePlugin::ReportLibraryFailure("a perimeter line's regulation distance " +
                                             UmbWholeLengthText(owner_, distance) + " is not above 0");
  }
  UmbSetMode(kUmbNoMode);
}
