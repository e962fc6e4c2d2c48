// The regulation areas of a shadow analysis: fifteen slots, each a named zone of the site with its
// measuring-plane height, its polygon and bounds, and its permitted shade times at two distances
// from the site boundary. The model geometry extraction enters the polygons, the defaults and the
// regulation dialog the heights and times, and the preference file stores the whole table.
//
// The table is copied by value. The polygon and time arrays the library records point at are held
// by shared keepers beside them, so that copies share them safely: an array lives while any table
// still refers to it, and replacing a slot's array never frees what another copy uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "UmbRecords.h"

class D4TGeometricObject;

class UmbRegulationAreas {
 public:
  static constexpr int kSlotCount = 15;
  // Room of a name: 24 characters and the zero byte.
  static constexpr int kNameSize = 25;

  // Sets used to 0 and each level's height and bounds to 0.0 in every slot, and count to 0;
  // names, polygons and time lists stay.
  void Reset();
  // Clears the used flags and the count only (the start of an extraction pass).
  void ClearUsed();
  // Moves the used slots to the front, keeping their order; a slot moved from keeps its old
  // contents, flagged unused. Count is not changed.
  void Compact();
  // Each used slot 0 to 13 takes the time list and height of the first used slot 0 to 13 of
  // `other` whose name equals its own; names, polygons, bounds, flags and count stay.
  void MergeSettings(const UmbRegulationAreas& other);
  // The rectangle around the first count levels: (minX, minY), (maxX, minY), (maxX, maxY),
  // (minX, maxY), from the start box (999999, 999999)-(-999999, -999999).
  void GetBoundingCorners(shadowlib::UmbPoint2 corners[4]) const;

  // The slot's polygon becomes these points (its count with it).
  void SetPolygon(int slot, const std::vector<shadowlib::UmbPoint2>& points);
  // The slot's time list becomes `count` entries: new arrays of times and distances, zeroed.
  void NewTimeList(int slot, std::uint32_t count);
  // The slot's name, cut to 24 characters.
  void SetName(int slot, const char* name);

  std::uint8_t used[kSlotCount] = {};
  std::int32_t count = 0;
  char names[kSlotCount][kNameSize] = {};
  shadowlib::UmbLevel levels[kSlotCount];
  shadowlib::UmbTimeList timeLists[kSlotCount];

 private:
  struct Keepers {
    std::shared_ptr<shadowlib::UmbPoint2[]> polygon;
    std::shared_ptr<shadowlib::UmbDms[]> times;
    std::shared_ptr<double[]> distances;
  };
  void CopySlot(int from, int to);

  Keepers keep_[kSlotCount];
};

// Enters one model polyline as regulation area `slot` (the area number less one): a negative slot
// is ignored; otherwise the slot is marked used and counts (even when it was used before), takes
// the name, and its bounds start empty; when the object's geometry is a polyline, its vertices in
// site coordinates (-z, -x), the closing repeat of the first vertex dropped, become the polygon
// and the bounds are those of the points. Anything else keeps the slot's earlier polygon. The
// height is not touched.
void UmbAddRegulationArea(D4TGeometricObject& object, UmbRegulationAreas& table, const char* name, int slot);
