// The drawing the toolkit's save benchmarks write: n entities, a third LINEs, a third 3DFACEs,
// a third vertices of 3D POLYLINEs of 1,000 vertices each, all in model space; with texts, a
// quarter each and a quarter TEXTs.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Drawing.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Folders.h"
#include "NewDrawing.h"
#include "ToolkitContext.h"

namespace vlbench {

// The toolkit started once from the build's init data file.
inline bool StartToolkit() {
  static const bool started = [] {
    toolkit::i16 error = 0;
    return toolkit::InitToolkit((vlfiles::DataDir() + "/adinit.dat").c_str(), 0, &error) == 1;
  }();
  return started;
}

// A new empty file /tmp/<stem>-XXXXXX for a benchmark to write; empty when it cannot be made.
inline std::string TemporaryPath(const char* stem) {
  std::string path = std::string("/tmp/") + stem + "-XXXXXX";
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) return {};
  ::close(descriptor);
  return path;
}

// The coordinates of entity i of the benchmark's drawing.
inline double Coordinate(long i, int k) { return double(i % 1000) * 0.125 + double(k) * 1.5 + double(i / 1000) * 0.001; }

// The drawing of n entities; every coordinate of its lines, faces and vertices is appended to
// *coordinates when it is given.
inline toolkit::Drawing* BuildDrawing(long n, std::vector<double>* coordinates, bool withTexts = false) {
  using namespace toolkit;
  Drawing* drawing = NewDrawing(nullptr);
  if (!drawing) return nullptr;
  EntityHeader header{};
  static EntityData data;
  auto add = [&](i16 type) {
    header.type = type;
    SetEntityDefaults(drawing, &header, &data);
    NextHandle(drawing, &header.handle);
  };
  auto keep = [&](const double* values, int count) {
    if (coordinates) coordinates->insert(coordinates->end(), values, values + count);
  };
  const long kinds = withTexts ? 4 : 3;
  const long share = n / kinds;
  for (long i = 0; i < share; ++i) {
    add(kEntityLine);
    for (int k = 0; k < 3; ++k) {
      data.line.start[k] = Coordinate(i, k);
      data.line.end[k] = Coordinate(i, k + 3);
    }
    keep(data.line.start, 3);
    keep(data.line.end, 3);
    AddEntity(drawing, drawing->modelSpace, header, data);
  }
  for (long i = 0; i < share; ++i) {
    add(kEntity3dFace);
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) data.face.corners[c][k] = Coordinate(i, 3 * c + k);
    keep(&data.face.corners[0][0], 12);
    AddEntity(drawing, drawing->modelSpace, header, data);
  }
  for (long i = 0; withTexts && i < share; ++i) {
    add(kEntityText);
    for (int k = 0; k < 3; ++k) data.text.insertion[k] = Coordinate(i, k);
    data.text.options.height = 0.25;
    data.text.options.xScale = 1;
    data.text.options.rotation = double(i % 7) * 0.25;
    std::snprintf(data.text.text, sizeof data.text.text, "Room %ld", i);
    AddEntity(drawing, drawing->modelSpace, header, data);
  }
  for (long i = 0; i < n - (kinds - 1) * share; ++i) {
    if (i % 1000 == 0) {
      if (i > 0) {
        add(kEntitySeqEnd);
        AddEntity(drawing, drawing->modelSpace, header, data);
      }
      add(kEntityPolyline);
      data.polyline.flags = 8;
      AddEntity(drawing, drawing->modelSpace, header, data);
    }
    add(kEntityVertex);
    data.vertex.flags = 32;
    for (int k = 0; k < 3; ++k) data.vertex.location[k] = Coordinate(i, k);
    keep(data.vertex.location, 3);
    AddEntity(drawing, drawing->modelSpace, header, data);
  }
  add(kEntitySeqEnd);
  AddEntity(drawing, drawing->modelSpace, header, data);
  return drawing;
}

}  // namespace vlbench
