// Minimum and maximum searches over points. They start past every finite coordinate, so that a
// point lying beyond kGeomSearchStart (a drawing in survey coordinates) keeps its place, and a
// search that met no point ends at the empty extent the objects answer: kGeomSearchStart for each
// minimum and its negation for each maximum.
#pragma once

#include <limits>

#include "GeometryKernel.h"

constexpr double kExtentSearchFirst = std::numeric_limits<double>::infinity();

// An extent over `axes` axes: the minima in box[0 .. axes-1], the maxima after them.
inline void StartExtent(double* box, int axes) {
  for (int i = 0; i < axes; ++i) {
    box[i] = kExtentSearchFirst;
    box[axes + i] = -kExtentSearchFirst;
  }
}

// Each bound no point reached becomes the empty extent's.
inline void EndExtent(double* box, int axes) {
  for (int i = 0; i < axes; ++i) {
    if (box[i] == kExtentSearchFirst) box[i] = kGeomSearchStart;
    if (box[axes + i] == -kExtentSearchFirst) box[axes + i] = -kGeomSearchStart;
  }
}
