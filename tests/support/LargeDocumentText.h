// Native documents of many objects, written as a user's generator would write them: n blocks
// 2 x 0.5 x 3 in rows of 100, or n walls 4 x 0.5 x 3 each with a window through its long faces.
// The benchmarks of large models and the end-to-end run of a large document read the same text.
#pragma once

#include <cstdio>
#include <string>

namespace vltest {

constexpr const char* kBoxTopology =
    "numEdges: 12\n0 1\n1 2\n2 3\n3 0\n4 5\n5 6\n6 7\n7 4\n0 4\n1 5\n2 6\n3 7\n"
    "numFaces: 6\nnumVerts: 4\n0\n1\n2\n3\nnumVerts: 4\n0\n3\n7\n4\nnumVerts: 4\n3\n2\n6\n7\n"
    "numVerts: 4\n2\n1\n5\n6\nnumVerts: 4\n1\n0\n4\n5\nnumVerts: 4\n4\n7\n6\n5\n";

// The eight corners of a box in the box layout, as vertex lines.
inline void BoxCorners(std::string* text, double x0, double y0, double z0, double x1, double y1, double z1) {
  const double xs[8] = {x0, x1, x1, x0, x0, x1, x1, x0}, ys[8] = {y0, y0, y1, y1, y0, y0, y1, y1};
  char line[128];
  for (int k = 0; k < 8; ++k) {
    std::snprintf(line, sizeof line, "%g %g %g 1\n", xs[k], ys[k], k < 4 ? z0 : z1);
    *text += line;
  }
}

inline std::string LargeDocumentText(int n, bool walls) {
  std::string text = "4\n//\tlarge.vl\n//\tNumber of Objects: " + std::to_string(n) +
                     "\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n";
  for (int i = 0; i < n; ++i) {
    const double x = (i % 100) * 5.0, y = (i / 100) * 2.0, length = walls ? 4.0 : 2.0;
    text += "\nCube:\nPhase: 1\nMat: 0\nName:\nColor: 52000 48000 40000\nnumVerts: 8\n";
    BoxCorners(&text, x, y, 0, x + length, y + 0.5, 3);
    text += kBoxTopology;
    if (!walls) {
      text += "numOpenings: 0\n";
      continue;
    }
    text += "numOpenings: 1\nOpening:\nfaces: 4 2\nnumVerts: 8\n";
    BoxCorners(&text, x + 1, y, 1, x + 2, y + 0.5, 2);
  }
  return text;
}

}  // namespace vltest
