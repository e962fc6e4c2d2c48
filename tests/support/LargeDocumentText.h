// Native documents of many objects, written as a user's generator would write them: n blocks
// 2 x 0.5 x 3 in rows of 100, or n walls 4 x 0.5 x 3 each with a window through its long faces;
// and the plan of a building: rooms of four named walls, each with a window or a door, and a
// named floor, in the phases of two storeys. The benchmarks of large models and the end-to-end
// run of a large document read the same text.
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

// The eight corners of an opening through a wall running along x (its front face at y = f0, its
// back at y = f1) or along y (front at x = f0, back at x = f1), from a0 to a1 along the wall and
// z0 to z1 up: the front outline, then the back one behind it in the same order.
inline void OpeningCorners(std::string* text, bool alongX, double a0, double a1, double z0, double z1, double f0,
                           double f1) {
  const double as[4] = {a0, a1, a1, a0}, zs[4] = {z0, z0, z1, z1};
  char line[128];
  for (double f : {f0, f1})
    for (int k = 0; k < 4; ++k) {
      if (alongX)
        std::snprintf(line, sizeof line, "%g %g %g 1\n", as[k], f, zs[k]);
      else
        std::snprintf(line, sizeof line, "%g %g %g 1\n", f, as[k], zs[k]);
      *text += line;
    }
}

// A plan of rooms 4 x 3 inside, in rows of 50: each room has four walls 0.2 thick and 2.7 high,
// named after the room and their side, with a door in the north wall and a window in each of the
// others, and a named floor slab; rooms alternate between the ground and the first floor's
// phases (of four: site, ground floor, first floor, roof). Five objects a room.
inline std::string LargePlanText(int rooms) {
  std::string text = "4\n//\tplan.vl\n//\tNumber of Objects: " + std::to_string(5 * rooms) +
                     "\n\nnumPhases: 4\nPhase: Site\n1  1  1\nPhase: Ground floor\n2  1  1\n"
                     "Phase: First floor\n3  1  1\nPhase: Roof\n4  1  1\nCurrPhase: 2\n";
  constexpr double kThick = 0.2, kHigh = 2.7;
  for (int r = 0; r < rooms; ++r) {
    const double x = (r % 50) * 4.5, y = (r / 50) * 3.5;
    const int phase = 2 + r % 2;
    const std::string room = "Room " + std::to_string(r + 1);
    auto head = [&](const std::string& name) {
      text += "\nCube:\nPhase: " + std::to_string(phase) + "\nMat: 0\nName: " + name +
              "\nColor: 52000 48000 40000\nnumVerts: 8\n";
    };
    // The walls along x hold their openings through faces 4 (y low) and 2; those along y through
    // faces 1 (x low) and 3.
    struct Wall {
      const char* side;
      bool alongX;
      double x0, y0, x1, y1;
      bool door;
    };
    const Wall walls[4] = {{"south", true, x, y, x + 4 + 2 * kThick, y + kThick, false},
                           {"north", true, x, y + 3 + kThick, x + 4 + 2 * kThick, y + 3 + 2 * kThick, true},
                           {"west", false, x, y + kThick, x + kThick, y + 3 + kThick, false},
                           {"east", false, x + 4 + kThick, y + kThick, x + 4 + 2 * kThick, y + 3 + kThick, false}};
    for (const Wall& w : walls) {
      head(room + " " + w.side + " wall");
      BoxCorners(&text, w.x0, w.y0, 0, w.x1, w.y1, kHigh);
      text += kBoxTopology;
      const double start = w.alongX ? w.x0 : w.y0;
      const double a0 = start + (w.door ? 0.6 : 1.2), a1 = a0 + (w.door ? 0.9 : 1.2);
      text += w.alongX ? "numOpenings: 1\nOpening:\nfaces: 4 2\nnumVerts: 8\n"
                       : "numOpenings: 1\nOpening:\nfaces: 1 3\nnumVerts: 8\n";
      OpeningCorners(&text, w.alongX, a0, a1, w.door ? 0 : 0.9, 2.1, w.alongX ? w.y0 : w.x0, w.alongX ? w.y1 : w.x1);
    }
    head(room + " floor");
    BoxCorners(&text, x, y, -kThick, x + 4 + 2 * kThick, y + 3 + 2 * kThick, 0);
    text += kBoxTopology;
    text += "numOpenings: 0\n";
  }
  return text;
}

}  // namespace vltest
