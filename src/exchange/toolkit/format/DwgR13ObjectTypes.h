// The object type numbers of R13/R14 files: the entities, the non-entity objects and the table
// objects, as the writers write them and the readers take them.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// R13/R14 object type numbers the writers name.
enum : i16 {
  kR13Text = 1, kR13Attrib = 2, kR13Attdef = 3, kR13Block = 4, kR13EndBlock = 5, kR13SeqEnd = 6,
  kR13Insert = 7, kR13MInsert = 8, kR13Vertex2d = 10, kR13Vertex3d = 11, kR13VertexMesh = 12,
  kR13VertexPolyface = 13, kR13PolyfaceFace = 14, kR13Polyline2d = 15, kR13Polyline3d = 16, kR13Arc = 17,
  kR13Circle = 18, kR13Line = 19, kR13DimOrdinate = 20, kR13DimLinear = 21, kR13DimAligned = 22,
  kR13DimAngular3 = 23, kR13DimAngular2 = 24, kR13DimRadius = 25, kR13DimDiameter = 26, kR13Point = 27,
  kR13Face3d = 28, kR13PolyfaceMesh = 29, kR13PolygonMesh = 30, kR13Solid = 31, kR13Trace = 32,
  kR13Shape = 33, kR13Viewport = 34, kR13Ellipse = 35, kR13Spline = 36, kR13Region = 37, kR13Solid3d = 38,
  kR13Body = 39, kR13Ray = 40, kR13XLine = 41, kR13MText = 44, kR13Leader = 45, kR13Tolerance = 46,
  kR13MLine = 47,
};

enum : u16 { kR13Dictionary = 42, kR13Group = 72, kR13MlineStyle = 73 };

// Object types of the table objects.
enum : u16 {
  kR13BlockControl = 48, kR13BlockRecord = 49, kR13LayerControl = 50, kR13Layer = 51, kR13StyleControl = 52,
  kR13Style = 53, kR13LinetypeControl = 56, kR13Linetype = 57, kR13ViewControl = 60, kR13View = 61,
  kR13UcsControl = 62, kR13Ucs = 63, kR13VportControl = 64, kR13Vport = 65, kR13AppIdControl = 66, kR13AppId = 67,
  kR13DimStyleControl = 68, kR13DimStyle = 69, kR13VxControl = 70, kR13VxEntry = 71,
};

}  // namespace toolkit
