// What a model object sees of the DWG/DXF export when it hands over its faces: the exporter of
// the drawing exchange implements it, and the object's writers (VLUser3DObject::WriteToDrawing,
// WriteViewToDrawing) call it.
#pragma once

#include <cstdint>

#include "GeometryStore.h"
#include "MacTypes.h"

class DrawingExporter {
 public:
  virtual ~DrawingExporter() = default;

  // Finds the layer of that name in the drawing, or adds it, and makes it the layer of the
  // entities that follow.
  virtual void SelectLayer(const char* layerName) = 0;
  // Writes an object as one polyface mesh entity on the current layer: its vertices and its
  // first faceCount faces (planes, loop lengths, degenerate flags and loop blocks, indices into
  // the vertices). The arrays are read during the call only.
  virtual void WriteFaces(const Vector3d* vertices, const FaceRecord* faces, SInt16 faceCount) = 0;
  // Writes an outline as one 3D polyline entity on the current layer through the count points,
  // closed on request. The objects call it for two points or more.
  virtual std::int16_t WritePolyline(const Vector3d* points, SInt16 count, bool closed) = 0;
};
