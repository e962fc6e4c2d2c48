// An owner's faces with the outlines of its openings joined in, as the exporters write them:
// Radiance polygons and DXF text polylines.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "DETException.h"
#include "DrawingExporter.h"
#include "DxfText.h"
#include "Memory.h"
#include "RadianceNames.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"

namespace {

// A formatted write that failed, and then any error the stream holds, end the export.
void CheckWrite(int written, std::FILE* file) { dxftext::CheckWrite(written, file, kDEErrorErrorWritingFile); }

}  // namespace

// Three of the exporters walk the faces by number, ask FacePolygon for one point list per face,
// skip an empty list, and afterwards let the openings write their own geometry. FacePolygon turns
// a face with holes into one closed run by going from the loop's last point out to a hole and back
// to that same point. A wall of 4 corners with one 4-point opening gives 4 + (4 + 1 + 1) + 1 = 11
// points. The edge and outline writers need no joined polygon, so they run the base writer and
// then the openings.
std::vector<Vector3d> VLOpeningOwner::FacePolygon(SInt16 face) {
  std::vector<Vector3d> polygon;
  SetArrayPointers();
  if (face < 0 || face >= faceCount || faces[face].degenerate) return polygon;
  const FaceRecord& record = faces[face];
  const SInt16* loop = LoopEntries(record);
  const SInt16 n = loop ? record.loopCount : 0;
  for (SInt16 k = 0; k < n; ++k)
    if (loop[k] >= 0 && loop[k] < vertexCount) polygon.push_back(vertices[loop[k]]);
  if (polygon.empty()) return polygon;
  // Copied by value, because this point ends each seam and is needed after the loop's own points
  // have been collected.
  const Vector3d last = polygon.back();

  // Each hole: its outline, its first point again, and a seam back to the loop's last point.
  OwnedHandle holes;
  RefreshOpenings(nullptr);
  for (VLOpening* opening : Openings()) {
    // A local handle is passed so that a change of it can be noticed: the first hole turns null
    // into a new block, which `holes` must then own, even if the opening turns out not to lie on
    // this face.
    Handle points = holes.get();
    const bool onFace = opening->AppendHoleOutline(face, &points);
    // The first hole makes the block; later ones grow it in place.
    if (points != holes.get()) holes.reset(points);
    if (!onFace) continue;
    const long count = long(PortHandleSize(points) / Size(sizeof(Vector3d)));
    // The final entry of the block is the seam slot of the hole just appended. It is overwritten
    // with the loop's last point, so the path returns to the outer loop before the next hole
    // starts.
    reinterpret_cast<Vector3d*>(*points)[count - 1] = last;
  }
  if (!holes) return polygon;
  const auto* hole = reinterpret_cast<const Vector3d*>(*holes);
  polygon.insert(polygon.end(), hole, hole + PortHandleSize(holes.get()) / Size(sizeof(Vector3d)));
  polygon.push_back(last);
  return polygon;
}

void VLOpeningOwner::WriteRadiance(std::FILE* scene, std::FILE* materialFile, VLArray* names, SInt32* nameCount,
                                   const char* objectName, D3TMaterialList* materials) {
  // The test is for the list itself, not for its contents: an owner with an empty list still takes
  // the path below, where FacePolygon returns the plain loops.
  if (!openings || !IsVisible()) {
    VLObjectOwner::WriteRadiance(scene, materialFile, names, nameCount, objectName, materials);
    return;
  }
  SetArrayPointers();
  const std::string material = RadianceMaterialName(GetMaterialIndex(), color, materials);
  if (!RadianceNameWritten(names, *nameCount, material)) {
    std::fprintf(materialFile, "void plastic %s\n0\n0\n", material.c_str());
    // Colour channels are 16-bit, so dividing by 65535 brings them into 0 to 1; 13107 becomes 0.2.
    // The name is noted only after this check, so a write that raises does not leave a material
    // recorded as written.
    CheckWrite(std::fprintf(materialFile, "5 %f %f %f 0 0\n\n", color.red / 65535.0, color.green / 65535.0,
                            color.blue / 65535.0),
               materialFile);
    NoteRadianceName(names, nameCount, material);
  }
  // The openings' polygons are named after the last face written (the object's own name when
  // none was).
  std::string polygonName = objectName ? objectName : "";
  for (SInt16 f = 0; f < faceCount; ++f) {
    const std::vector<Vector3d> polygon = FacePolygon(f);
    if (polygon.empty()) continue;
    // With the object name "7", face 2 is written as "face7_2", and "7_2" is what the openings get
    // as their prefix if no later face is written.
    polygonName = std::string(objectName ? objectName : "") + "_" + std::to_string(f);
    // Radiance expects the number of coordinates here, not of points: 11 points announce 33
    // numbers.
    std::fprintf(scene, "%s polygon face%s\n0\n0\n%d\n", material.c_str(), polygonName.c_str(),
                 int(3 * polygon.size()));
    for (const Vector3d& p : polygon)
      std::fprintf(scene, "\t\t%Lg %Lg %Lg\n", (long double)p.x, (long double)-p.y, (long double)p.z);
    // The results of the earlier prints are not looked at one by one; this check also picks up an
    // error the stream still holds from them.
    CheckWrite(std::fprintf(scene, "\n"), scene);
  }
  for (VLOpening* opening : Openings())
    opening->WriteRadiance(scene, materialFile, names, nameCount, polygonName.c_str(), materials);
}

void VLOpeningOwner::WriteDXFFaces(std::FILE* file) {
  if (hidden || !IsVisible()) return;
  if (Openings().empty()) {
    VLObjectOwner::WriteDXFFaces(file);
    return;
  }
  const std::string layer = LayerNameOfPhase(phase);
  for (SInt16 f = 0; f < faceCount; ++f) {
    const std::vector<Vector3d> polygon = FacePolygon(f);
    if (polygon.empty()) continue;
    // The count includes the seam points, so it has to come from the joined polygon and not from
    // the face's loopCount.
    std::fprintf(file, "0\nPOLYLINE\n66\n1\n8\n%s\n70\n9\n71\n0\n72\n%d\n", layer.c_str(), int(polygon.size()));
    for (const Vector3d& p : polygon) dxftext::WriteVertex(file, p, false);
    CheckWrite(std::fprintf(file, "0\nSEQEND\n"), file);
  }
  for (VLOpening* opening : Openings()) opening->WriteDXFFaces(file);
}

void VLOpeningOwner::WriteDrawingFaces(DrawingExporter* exporter) {
  if (hidden || !IsVisible()) return;
  if (Openings().empty()) {
    VLObjectOwner::WriteDrawingFaces(exporter);
    return;
  }
  for (SInt16 f = 0; f < faceCount; ++f) {
    const std::vector<Vector3d> polygon = FacePolygon(f);
    if (polygon.empty()) continue;
    exporter->SelectLayer(LayerNameOfPhase(phase));
    // The exporter takes a 16-bit count. The cap stops a larger size from wrapping when cast;
    // points past 32767 are left out.
    if (polygon.size() >= 2)
      exporter->WritePolyline(polygon.data(), SInt16(std::min<std::size_t>(polygon.size(), 32767)), true);
  }
  for (VLOpening* opening : Openings()) opening->WriteDrawingFaces(exporter);
}

void VLOpeningOwner::WriteDXFEdges(std::FILE* file) {
  // The test comes before the base call, so a hidden owner also keeps its openings' edges out of
  // the file.
  if (hidden || !IsVisible()) return;
  VLObjectOwner::WriteDXFEdges(file);
  for (VLOpening* opening : Openings()) opening->WriteDXFEdges(file);
}

void VLOpeningOwner::WriteDXFOutline(std::FILE* file) {
  VLObjectOwner::WriteDXFOutline(file);
  for (VLOpening* opening : Openings()) opening->WriteDXFOutline(file);
}
