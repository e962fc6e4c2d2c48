/*
 * Collects the check points of one calculation and walks a cursor through those that pass the
 * display mask. Calculate empties the list through the base class, lets the library refill it
 * while the check-point mode is set, then asks the owner for the shade times of each point. The
 * cursor is a list iterator, so emptying the list must also reset it. A pending study point takes
 * precedence over the cursor until a step, a clear or a calculation ends it.
 */
#include "UMBCheckPoints.h"

#include <algorithm>

#include "D3Object.h"
#include "Q3.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"

using namespace shadowlib;

namespace {
constexpr long kMostMoves = 10000;
}  // namespace

void UMBCheckPointRecord::SetShadeTimes(std::uint32_t count, const UmbDms& shadeTotal, const UmbInterval* list) {
  intervalCount = std::int32_t(count);
  total = shadeTotal;
  intervals.assign(list, list + count);
}

// ---- Calculation ----

void UMBCheckPoints::Calculate() {
  if (!owner_.RegulationAreasPresent()) {
    pending_ = false;
    return;
  }
  // The base calculation calls the virtual Clear, so the points of the last run are gone before
  // the library delivers new ones.
  UMBData::Calculate();
  UmbSetMode(kUmbCheckPointMode);
  UmbCalcInputs& in = owner_.Inputs();
  UmbCalcJob job;
  job.levelCount = std::uint32_t(std::clamp(in.areas.count, 0, UmbRegulationAreas::kSlotCount));
  job.levels = in.areas.levels;
  job.timeLists = in.areas.timeLists;
  job.times = in.window;
  job.pitch = in.calcPitch;
  const UmbPolyline2D site = in.SitePolygon();
  Run([&] { return UmbCalcCheckPoints(&in.settings, &job, &site); });
  cursor_ = points_.begin();
  for (UMBCheckPointRecord& record : points_) {
    UmbDms total;
    UmbInterval* intervals = nullptr;
    // Model coordinates have y as the height, and the plan takes its axes from -z and -x: the
    // model point (3, 1, -5) becomes plan (5, -3) at height 1.
    const UmbPoint2 plan{-record.point.z, -record.point.x};
    const std::uint32_t n = owner_.RunPointShadowTimes(plan, record.point.y, &total, &intervals);
    if (n > 0 && intervals) record.SetShadeTimes(n, total, intervals);
    // The record holds its own copy by now; the library's array is released even when the count is
    // 0.
    if (intervals) UmbFreeIntervals(intervals);
  }
  cursorIndex_ = 1;
  UmbSetMode(kUmbNoMode);
  pending_ = false;
}

void UMBCheckPoints::Clear() {
  UMBData::Clear();
  points_.clear();
  cursor_ = points_.end();
  cursorIndex_ = 0;
  pending_ = false;
  // The last study point keeps its place without the shade times of the results that went.
  const TQ3Point3D study = pendingStudy_.point;
  pendingStudy_ = UMBCheckPointRecord{};
  pendingStudy_.point = study;
}

void UMBCheckPoints::AddPoint(const UMBCheckPointRecord& record) {
  points_.push_back(record);
  TQ3EllipseData data{};
  data.origin = record.point;
  if (data.origin.y == 0.0f) data.origin.y = 0.2f;
  data.majorRadius = TQ3Vector3D{0.0f, 0.0f, 0.5f};
  data.minorRadius = TQ3Vector3D{0.5f, 0.0f, 0.0f};
  data.uMin = 0.0f;
  data.uMax = 1.0f;
  D3Object set;
  if (record.flags & UMBCheckPointRecord::kComplies) {
    set.Replace(Q3AttributeSet_New());
    const TQ3ColorRGB white{1.0f, 1.0f, 1.0f};
    if (set.Get()) Q3AttributeSet_Add(set.Get(), kQ3AttributeTypeDiffuseColor, &white);
  }
  data.ellipseAttributeSet = set.Get();
  D3Object marker(Q3Ellipse_New(&data));
  if (marker.Get()) Q3Group_AddObject(group_.Get(), marker.Get());
}

// ---- Counting ----

std::uint32_t UMBCheckPoints::CountPassing() const {
  // A point passes when it has no flag outside the mask: with mask 3, flags 1 pass, but flags 5
  // (inner, complying) fail because 3 & 5 is 1.
  return std::uint32_t(std::count_if(points_.begin(), points_.end(), [&](const auto& r) { return Passes(r); }));
}

std::uint32_t UMBCheckPoints::CountWithAll(std::uint8_t bits) const {
  return std::uint32_t(
      std::count_if(points_.begin(), points_.end(), [&](const auto& r) { return (r.flags & bits) == bits; }));
}

std::uint32_t UMBCheckPoints::CountWithoutAll(std::uint8_t bits) const { return Count() - CountWithAll(bits); }

// ---- Cursor ----

void UMBCheckPoints::ResetCursor() {
  cursorIndex_ = 1;
  cursor_ = points_.begin();
  while (cursor_ != points_.end() && !Passes(*cursor_)) ++cursor_;
}

// Failing points are stepped over without counting. With A and C passing and B between them
// failing, one step from A (index 1) ends at C (index 2), and the next wraps to A (index 1).
void UMBCheckPoints::Forward(long n) {
  if (points_.empty()) return;
  long passed = 0;
  if (cursor_ == points_.end()) {
    // From the end of the list the walk starts at the first point.
    cursor_ = points_.begin();
    cursorIndex_ = Passes(*cursor_) ? 1 : 0;
    if (Passes(*cursor_)) ++passed;
  }
  const auto start = cursor_;
  for (long moves = 0; passed < n && moves < kMostMoves; ++moves) {
    if (std::next(cursor_) == points_.end()) {
      cursor_ = points_.begin();
      cursorIndex_ = Passes(*cursor_) ? 1 : 0;
    } else {
      ++cursor_;
      if (Passes(*cursor_)) ++cursorIndex_;
    }
    if (Passes(*cursor_)) ++passed;
    // A full round ends the walk, so with three passing points a step of 5 from one of them comes
    // back to it. The same test ends the walk when no point passes.
    if (cursor_ == start) break;
  }
}

void UMBCheckPoints::Backward(long n) {
  if (points_.empty()) return;
  long passed = 0;
  const std::uint32_t passing = CountPassing();
  if (cursor_ == points_.end()) {
    cursor_ = std::prev(points_.end());
    cursorIndex_ = Passes(*cursor_) ? passing : passing + 1;
    if (Passes(*cursor_)) ++passed;
  }
  const auto start = cursor_;
  for (long moves = 0; passed < n && moves < kMostMoves; ++moves) {
    if (cursor_ == points_.begin()) {
      cursor_ = std::prev(points_.end());
      // A failing last point is numbered one above the count of passing points, so the first
      // passing point met going back gets the count itself: with 2 passing, 3 and then 2.
      cursorIndex_ = Passes(*cursor_) ? passing : passing + 1;
    } else {
      --cursor_;
      if (Passes(*cursor_)) --cursorIndex_;
    }
    if (Passes(*cursor_)) ++passed;
    if (cursor_ == start) break;
  }
}

UMBCheckPointRecord UMBCheckPoints::Step(long n) {
  pending_ = false;
  // A step of 0 moves nothing; it ends the pending state and answers the cursor's record.
  if (n >= 1)
    Forward(n);
  else if (n < 0)
    Backward(-n);
  return cursor_ == points_.end() ? UMBCheckPointRecord{} : *cursor_;
}

void UMBCheckPoints::SetPendingPoint(const UMBCheckPointRecord& study) {
  pendingStudy_ = UMBCheckPointRecord{};
  pendingStudy_.point = study.point;
  if (study.HasShadeTimes())
    pendingStudy_.SetShadeTimes(std::uint32_t(study.intervalCount), study.total, study.intervals.data());
  pending_ = true;
}

UMBCheckPointRecord UMBCheckPoints::GetCurrent() const {
  if (pending_ || points_.empty() || cursor_ == points_.end()) return pendingStudy_;
  return *cursor_;
}
