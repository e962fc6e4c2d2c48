// The model the drawing benchmarks draw: octagonal columns of 10 faces, as native text records.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "VLUser3DObject.h"

// The text record of an octagonal column of radius r and height h at (x, y).
inline std::string ColumnRecord(double x, double y, double r, double h) {
  constexpr int n = 8;
  std::ostringstream text;
  text.precision(17);
  text << "Phase: 1\nMat: 0\nName:\nColor: 40000 30000 20000\nnumVerts: " << 2 * n << "\n";
  for (int level = 0; level < 2; ++level)
    for (int i = 0; i < n; ++i) {
      const double a = -2 * M_PI * i / n;  // clockwise seen from above
      text << x + r * std::cos(a) << " " << y + r * std::sin(a) << " " << level * h << " 1\n";
    }
  text << "numEdges: " << 3 * n << "\n";
  for (int i = 0; i < n; ++i) text << i << " " << (i + 1) % n << "\n" << n + i << " " << n + (i + 1) % n << "\n";
  for (int i = 0; i < n; ++i) text << i << " " << n + i << "\n";
  text << "numFaces: " << n + 2 << "\n";
  for (int i = 0; i < n; ++i)
    text << "numVerts: 4\n" << i << "\n" << n + i << "\n" << n + (i + 1) % n << "\n" << (i + 1) % n << "\n";
  text << "numVerts: " << n << "\n";
  for (int i = 0; i < n; ++i) text << n + i << "\n";
  text << "numVerts: " << n << "\n";
  for (int i = n - 1; i >= 0; --i) text << i << "\n";
  return text.str();
}

// An octagonal column of radius r and height h at (x, y), read from its record and oriented.
inline VLUser3DObject* NewColumn(double x, double y, double r, double h) {
  auto* column = new VLUser3DObject;
  std::istringstream in(ColumnRecord(x, y, r, h));
  column->ReadText(in, 1.0, '\n');
  column->OrientFaces();
  return column;
}
