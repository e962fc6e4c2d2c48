#include "PolylineOutline.h"

bool IsFirstRun(const PolylineOutline& outline, const PolylineRun& run) {
  return !outline.runs.empty() && &outline.runs.front() == &run;
}

bool IsLastRun(const PolylineOutline& outline, const PolylineRun& run) {
  return !outline.runs.empty() && &outline.runs.back() == &run;
}

bool ClosureJoinsWideEnds(const PolylineOutline& outline) {
  // Both ends need a segment to mitre with.
  return outline.closed && !outline.runs.empty() && outline.runs.front().wide && outline.runs.back().wide &&
         outline.runs.front().segments.size() >= 2 && outline.runs.back().segments.size() >= 2;
}
