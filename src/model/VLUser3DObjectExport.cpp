// The object's own export writers: DXF text (edges, faces, the projected outline), the faces
// handed to the DWG/DXF exporter, Claris CAD line records and Radiance materials and polygons.
// Each writer builds an entity's text in memory and writes it in one call, so that every number
// is formatted once and a failed write is seen where it happens.
#include <cmath>
#include <cstdint>
#include <string>

#include "ByteReader.h"
#include "ClarisLineRecord.h"
#include "DETException.h"
#include "DataFileWriter.h"
#include "DrawingExporter.h"
#include "DxfText.h"
#include "PhaseRecord.h"
#include "RadianceNames.h"
#include "VLUser3DObject.h"

namespace {

// Radiance reflectances: (component + 1000) times this single-precision constant, so that full
// intensity gives 0.9 (0.899997 as printed) and none about 0.0135.
constexpr float kRadianceReflectance = 1.3526675e-05f;

// The loop of a face the writers write: null for a degenerate face, and for one whose loop names
// a vertex the object does not have.
const SInt16* WrittenLoop(const FaceRecord& face, SInt16 vertexCount) {
  const SInt16* loop = LoopEntries(face);
  if (face.degenerate || !loop || face.loopCount < 1) return nullptr;
  for (SInt16 k = 0; k < face.loopCount; ++k)
    if (loop[k] < 0 || loop[k] >= vertexCount) return nullptr;
  return loop;
}

bool EdgeInRange(const EdgeRecord& edge, SInt16 vertexCount) {
  return edge.a >= 0 && edge.a < vertexCount && edge.b >= 0 && edge.b < vertexCount;
}

// The POLYLINE header of a closed 3D polygon of n vertices on the layer.
void AppendPolylineHeader(std::string& text, const char* layer, SInt16 n) {
  text.append("0\nPOLYLINE\n66\n1\n8\n").append(layer).append("\n70\n9\n71\n0\n72\n");
  text.append(std::to_string(n)).push_back('\n');
}

// One pane coordinate of a Claris line: (value + offset) in 16.16 fixed point, truncated toward
// zero. A value that a 32-bit field cannot hold (beyond about 1820.44 units either way) would be
// written wrapped, a line somewhere else: the export fails as on a write error instead.
SInt32 ClarisCoordinate(double value, double offset) {
  const double fixed = std::trunc((value + offset) * kClarisFixedPerUnit);
  if (!(fixed >= double(INT32_MIN) && fixed <= double(INT32_MAX))) ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
  return SInt32(fixed);
}

std::string Printed(const char* format, double value) {
  char number[400];
  std::snprintf(number, sizeof number, format, value);
  return number;
}

}  // namespace

const char* VLUser3DObject::LayerNameOfPhase(SInt16 phaseNumber) {
  // One buffer for the longest phase name and its terminator.
  static char layer[256];
  layer[0] = '\0';
  PhaseRecord record;
  if (!FindPhaseRecord(phaseNumber, &record)) return layer;
  const unsigned length = record.name[0];
  for (unsigned i = 0; i < length; ++i) layer[i] = dxftext::LayerCharacter(record.name[1 + i]);
  layer[length] = '\0';
  return layer;
}

// ---- DXF text ----

void VLUser3DObject::WriteDXFEdges(std::FILE* file) {
  if (hidden || !IsVisible()) return;
  SetArrayPointers();
  const std::string layer = LayerNameOfPhase(phase);
  std::string text;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    if (!EdgeInRange(edges[e], vertexCount)) continue;
    text.assign("0\nLINE\n8\n").append(layer).append("\n62\n1\n");
    // Both ends with y reversed, as the face writers write it: a DXF reader shows y up, and the
    // model's y runs south.
    dxftext::AppendPoint(text, 10, vertices[edges[e].a]);
    dxftext::AppendPoint(text, 11, vertices[edges[e].b]);
    dxftext::WriteText(file, text, kDEErrorErrorWritingFile);
  }
}

namespace {

// Hands the DXF text of each face with a written loop to the file, the text made by
// entity(text, layer, loop, loop length); nothing for an object that is not exported.
template <class Entity>
void WriteEachFace(VLUser3DObject* object, std::FILE* file, Entity entity) {
  if (object->hidden || !object->IsVisible()) return;
  object->SetArrayPointers();
  const std::string layer = object->LayerNameOfPhase(object->phase);
  std::string text;
  for (SInt16 f = 0; f < object->faceCount; ++f) {
    const SInt16* loop = WrittenLoop(object->faces[f], object->vertexCount);
    if (!loop) continue;
    text.clear();
    entity(text, layer.c_str(), loop, object->faces[f].loopCount);
    dxftext::WriteText(file, text, kDEErrorErrorWritingFile);
  }
  ThrowIfFileError(file, kDEErrorErrorWritingFile);
}

// A closed 3D POLYLINE through the points the loop names, then its SEQEND.
void AppendPolyline(std::string& text, const char* layer, const Vector3d* points, const SInt16* loop, SInt16 n,
                    bool flat) {
  AppendPolylineHeader(text, layer, n);
  for (SInt16 k = 0; k < n; ++k) dxftext::AppendVertex(text, points[loop[k]], flat);
  text.append("0\nSEQEND\n");
}

}  // namespace

void VLUser3DObject::WriteDXFFaces(std::FILE* file) {
  WriteEachFace(this, file, [this](std::string& text, const char* layer, const SInt16* loop, SInt16 n) {
    if (n != 3 && n != 4) return AppendPolyline(text, layer, vertices, loop, n, false);
    // Every edge invisible; a triangle repeats its third corner as the fourth.
    text.append("0\n3DFACE\n8\n").append(layer).append("\n70\n15\n");
    for (int k = 0; k < 4; ++k) dxftext::AppendPoint(text, 10 + k, vertices[loop[k < n ? k : n - 1]]);
  });
}

void VLUser3DObject::WriteDXFOutline(std::FILE* file) {
  // The pane's y runs down: reversed, the outline reads as the view shows it.
  BuildViewCache();
  WriteEachFace(this, file, [this](std::string& text, const char* layer, const SInt16* loop, SInt16 n) {
    AppendPolyline(text, layer, screenPoints, loop, n, true);
  });
}

// ---- The DWG/DXF exporter ----

void VLUser3DObject::WriteDrawingFaces(DrawingExporter* exporter) {
  if (hidden || !IsVisible()) return;
  exporter->SelectLayer(LayerNameOfPhase(phase));
  // The exporter may have allocated: the store may have moved.
  SetArrayPointers();
  exporter->WriteFaces(vertices, faces, faceCount);
}

void VLUser3DObject::WriteToDrawing(DrawingExporter* exporter) { WriteDrawingFaces(exporter); }

void VLUser3DObject::WriteViewToDrawing(DrawingExporter* exporter) { WriteDrawingFaces(exporter); }

// ---- Claris CAD ----

SInt32 VLUser3DObject::WriteClarisLines(DataFileWriter* writer, double dh, double dv) {
  if (hidden || !IsVisible()) return 0;
  BuildViewCache();
  SInt32 count = 0;
  for (SInt16 e = 0; e < edgeCount; ++e) {
    const EdgeRecord edge = edges[e];
    if (!EdgeInRange(edge, vertexCount)) continue;
    const Vector3d& paneA = screenPoints[edge.a];
    const Vector3d& paneB = screenPoints[edge.b];
    if (paneA.x == paneB.x && paneA.y == paneB.y) continue;
    // The projected ends: the drawing is the view, not the plan.
    SInt32 y1 = ClarisCoordinate(paneA.y, dv), x1 = ClarisCoordinate(paneA.x, dh);
    SInt32 y2 = ClarisCoordinate(paneB.y, dv), x2 = ClarisCoordinate(paneB.x, dh);
    UInt16 flags = kClarisLineFlags;
    if (x2 < x1) {
      std::swap(x1, x2);
      flags = kClarisLineFlagsSwappedX;
    }
    if (y2 < y1) {
      std::swap(y1, y2);
      flags = UInt16(flags + kClarisLineSwappedY);
    }
    vlcore::ByteWriter record(vlcore::ByteOrder::kLittleEndian);
    for (SInt32 value : {y1, x1, y2, x2}) record.U32(UInt32(value));
    for (UInt16 word : {flags, kClarisLineWord18, kClarisLineWord20, UInt16(0)}) record.U16(word);
    record.U32(0);
    record.U32(0);
    writer->WriteBytes(record.bytes().data(), long(record.size()));
    ++count;
    // The writer may have allocated: the store may have moved.
    SetArrayPointers();
  }
  return count;
}

// ---- Radiance ----

void VLUser3DObject::WriteRadiance(std::FILE* scene, std::FILE* materialFile, VLArray* names, SInt32* nameCount,
                                   const char* objectName, D3TMaterialList* materials) {
  if (hidden || !IsVisible()) return;
  const std::string material = RadianceMaterialName(GetMaterialIndex(), color, materials);
  if (!RadianceNameWritten(names, *nameCount, material)) {
    // The object's own colour, even when it has a material.
    std::string text = "void plastic " + material + "\n0\n0\n5";
    for (UInt16 component : {color.red, color.green, color.blue})
      text.append(Printed(" %f", double(float(component + 1000) * kRadianceReflectance)));
    text += " 0.01 0.25\n\n";
    dxftext::WriteText(materialFile, text, kDEErrorErrorWritingFile);
    NoteRadianceName(names, nameCount, material);
  }
  SetArrayPointers();
  const std::string polygonPrefix = material + " polygon face" + (objectName ? objectName : "") + "_";
  std::string text;
  for (SInt16 f = 0; f < faceCount; ++f) {
    const SInt16* loop = WrittenLoop(faces[f], vertexCount);
    if (!loop) continue;
    text.assign(polygonPrefix).append(std::to_string(f)).append("\n0\n0\n");
    text.append(std::to_string(3 * faces[f].loopCount)).push_back('\n');
    for (SInt16 k = 0; k < faces[f].loopCount; ++k) {
      const Vector3d& p = vertices[loop[k]];
      char line[1000];
      std::snprintf(line, sizeof line, "\t\t%f %f %f\n", p.x, -p.y, p.z);
      text.append(line);
    }
    text.push_back('\n');
    dxftext::WriteText(scene, text, kDEErrorErrorWritingFile);
  }
}
