// A 2D polyline read for import: its vertices as runs of one width kind each (thin, or wide where
// some vertex has a width), bulges already faceted into segments. Points are drawing coordinates
// in the polyline's own plane, z its elevation. The converter owns the outline for one import.
#pragma once

#include <cstdint>
#include <vector>

#include "DXVector3.h"

struct PolylineSegment {
  DXVector3 point;
  double startWidth = 0.0;
  double endWidth = 0.0;
};

struct PolylineRun {
  std::vector<PolylineSegment> segments;
  bool wide = false;
};

struct PolylineOutline {
  std::vector<PolylineRun> runs;
  double elevation = 0.0;
  double thickness = 0.0;
  std::int16_t phase = 0;
  bool closed = false;
};

bool IsFirstRun(const PolylineOutline& outline, const PolylineRun& run);
bool IsLastRun(const PolylineOutline& outline, const PolylineRun& run);
// A closed outline whose first and last runs are both wide: the strip or solid of the last run
// goes on to the first run's first vertex, and the corners there are mitred across the closure.
bool ClosureJoinsWideEnds(const PolylineOutline& outline);
