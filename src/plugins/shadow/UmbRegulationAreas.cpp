/*
 * Holds the working side of the regulation area table: clearing, filling, closing gaps and merging
 * settings by name. The raw pointers in levels and timeLists point into arrays that keep_ owns, so
 * both are changed together whenever a slot is copied or gets a new array. GetBoundingCorners
 * reads the first count slots whatever their flags, so gaps have to be closed by Compact before it
 * is called.
 */
#include "UmbRegulationAreas.h"

#include <algorithm>
#include <cstring>

#include "D3Object.h"
#include "UmbExtractGeometry.h"
#include "translate/D4TGeometricObject.h"

using shadowlib::UmbDms;
using shadowlib::UmbPoint2;

void UmbRegulationAreas::Reset() {
  for (int i = 0; i < kSlotCount; ++i) {
    used[i] = 0;
    shadowlib::UmbLevel& level = levels[i];
    level.height = level.maxX = level.minX = level.maxY = level.minY = 0.0;
  }
  count = 0;
}

void UmbRegulationAreas::ClearUsed() {
  std::fill(std::begin(used), std::end(used), std::uint8_t(0));
  count = 0;
}

void UmbRegulationAreas::CopySlot(int from, int to) {
  std::memcpy(names[to], names[from], kNameSize);
  levels[to] = levels[from];
  timeLists[to] = timeLists[from];
  // The keepers travel with the raw pointers copied above; otherwise the target slot would point
  // at arrays it does not hold.
  keep_[to] = keep_[from];
}

void UmbRegulationAreas::Compact() {
  // Passes repeat until one moves nothing. With slots 1 and 3 used, the first pass moves 1 to 0
  // and 3 to 2, the second moves 2 to 1, and the third ends the loop.
  for (bool moved = true; moved;) {
    moved = false;
    for (int i = 0; i < kSlotCount - 1; ++i) {
      if (used[i] || !used[i + 1]) continue;
      CopySlot(i + 1, i);
      used[i] = 1;
      used[i + 1] = 0;
      moved = true;
    }
  }
}

void UmbRegulationAreas::MergeSettings(const UmbRegulationAreas& other) {
  // Slot 14 takes part on neither side, as the table has always been merged.
  constexpr int kMerged = kSlotCount - 1;
  for (int i = 0; i < kMerged; ++i) {
    if (!used[i]) continue;
    for (int j = 0; j < kMerged; ++j) {
      if (!other.used[j] || std::strcmp(other.names[j], names[i]) != 0) continue;
      timeLists[i] = other.timeLists[j];
      keep_[i].times = other.keep_[j].times;
      keep_[i].distances = other.keep_[j].distances;
      levels[i].height = other.levels[j].height;
      break;
    }
  }
}

void UmbRegulationAreas::GetBoundingCorners(UmbPoint2 corners[4]) const {
  double minX = 999999.0, minY = 999999.0, maxX = -999999.0, maxY = -999999.0;
  // Entering a slot twice counts it twice, so count can exceed the table and is clamped before it
  // is used as an index limit.
  const int n = std::clamp(count, 0, kSlotCount);
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, levels[i].minX);
    maxX = std::max(maxX, levels[i].maxX);
    minY = std::min(minY, levels[i].minY);
    maxY = std::max(maxY, levels[i].maxY);
  }
  corners[0] = {minX, minY};
  corners[1] = {maxX, minY};
  corners[2] = {maxX, maxY};
  corners[3] = {minX, maxY};
}

void UmbRegulationAreas::SetPolygon(int slot, const std::vector<UmbPoint2>& points) {
  std::shared_ptr<UmbPoint2[]> array;
  if (!points.empty()) {
    array.reset(new UmbPoint2[points.size()]);
    std::copy(points.begin(), points.end(), array.get());
  }
  // An empty list leaves a null keeper, a null area and a count of 0. Tables sharing the old array
  // keep it alive.
  keep_[slot].polygon = array;
  levels[slot].area = array.get();
  levels[slot].areaCount = std::uint32_t(points.size());
}

void UmbRegulationAreas::NewTimeList(int slot, std::uint32_t n) {
  std::shared_ptr<UmbDms[]> times(n ? new UmbDms[n]() : nullptr);
  std::shared_ptr<double[]> distances(n ? new double[n]() : nullptr);
  keep_[slot].times = times;
  keep_[slot].distances = distances;
  timeLists[slot] = {n, times.get(), distances.get()};
}

void UmbRegulationAreas::SetName(int slot, const char* name) {
  std::memset(names[slot], 0, kNameSize);
  // The copy stops at 24 bytes, so the zeroed last byte ends the name for strcmp in MergeSettings.
  std::strncpy(names[slot], name, kNameSize - 1);
}

void UmbAddRegulationArea(D4TGeometricObject& object, UmbRegulationAreas& table, const char* name, int slot) {
  if (slot < 0 || slot >= UmbRegulationAreas::kSlotCount) return;
  table.used[slot] = 1;
  ++table.count;
  table.SetName(slot, name);
  shadowlib::UmbLevel& level = table.levels[slot];
  // The bounds start inverted so that the first point sets all four; without a readable polyline
  // they stay inverted and do not widen GetBoundingCorners.
  level.maxX = level.maxY = -9.9e100;
  level.minX = level.minY = 9.9e100;
  D3Object geometry(object.GetGeometry());
  std::vector<UmbPoint2> points;
  if (!UmbReadSitePolyline(geometry.Get(), points)) return;
  table.SetPolygon(slot, points);
  for (const UmbPoint2& p : points) {
    if (p.x < level.minX) level.minX = p.x;
    if (p.x > level.maxX) level.maxX = p.x;
    if (p.y < level.minY) level.minY = p.y;
    if (p.y > level.maxY) level.maxY = p.y;
  }
}
