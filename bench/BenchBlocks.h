// The blocks the document benchmarks fill their models with.
#pragma once

#include "VLCube.h"

namespace vlbench {

// Block number i of rows of 100: 2 by 0.5 by 3 feet, 3 feet apart along a row and 2 between
// rows, its storage made.
inline VLCube* BlockInRows(int i) {
  auto* cube = new VLCube;
  cube->InitStorage();
  const double x = (i % 100) * 3.0, y = (i / 100) * 2.0;
  Vector3d corners[8];
  for (int k = 0; k < 8; ++k)
    corners[k] = {x + ((k == 1 || k == 2 || k == 5 || k == 6) ? 2.0 : 0.0), y + ((k >= 2 && k <= 5) ? 0.5 : 0.0),
                  k >= 4 ? 3.0 : 0.0};
  cube->SetCorners(corners);
  return cube;
}

}  // namespace vlbench
