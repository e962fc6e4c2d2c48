// The model geometry extraction: turns a scene document's model into the plain arrays the shadow
// calculating library reads. Objects take their roles from their material names (string list
// 7002 of the plug-in's resources): item 1 a building, whose upward faces cast shadows; item 2 the
// site boundary, a polyline; item 3 passed over; item 4, followed by a number n from 1 to 14, the
// polyline of regulation area n. Groups are walked into; their own material is not looked at.
//
// Site coordinates have the third axis up: a model point (x, y, z), whose second axis is up,
// becomes (-z, -x, y). The extraction only reads the model and reports nothing: objects it cannot
// use are skipped, and the caller checks for missing inputs afterwards.
#pragma once

#include <memory>
#include <vector>

#include "Q3Types.h"
#include "UmbRecords.h"

#include "translate/D4TGeometricObject.h"

class D3Model;
class UmbRegulationAreas;

// An object of the model (a new reference to it is held) seen through the translation's
// operations: its object type, its material name, its geometry, and (for the plug-in's own named
// groups) a material and attributes given to it. A group answers from its own set.
class UmbModelObject final : public D4TPrimitiveObject {
 public:
  explicit UmbModelObject(TQ3Object object);
  void CreateInternalObject() override {}
  void InitFromObject(VLUser3DObject*, D4TTranslationContext*) override {}
  TQ3Uns32 TypeCode() const override { return 0; }
  TQ3SetObject GetElementSet() override;
};

// The four arrays of the building geometry, owned; the library's record points into them.
struct UmbModelArrays {
  std::unique_ptr<shadowlib::UmbPolygonRec[]> faces;
  std::unique_ptr<shadowlib::UmbFaceVertex[]> faceVertices;
  std::unique_ptr<shadowlib::UmbPolygonRec[]> walls;
  std::unique_ptr<shadowlib::UmbWallVertex[]> wallVertices;
};

// A ray: an origin and a direction.
struct UmbRay {
  TQ3Point3D origin;
  TQ3Vector3D direction;
};

// The whole extraction: a counting pass, each array allocated at the exact count (none and a
// null pointer for a count of 0), then a filling pass that writes as many records as were
// counted. The geometry's pointers and counts are set from the arrays; the site polygon and the
// regulation areas are entered on the way (the areas' heights and time lists stay in their slots).
void UmbExtractGeometry(D3Model& model, UmbModelArrays& arrays, shadowlib::UmbGeometry& geometry,
                        std::vector<shadowlib::UmbPoint2>& site, UmbRegulationAreas& table);
// One pass (pass 0 counts, 1 fills): the table's used flags and count are cleared, each object of
// the model's object list is classified in list order, and the table is compacted.
void UmbExtractPass(D3Model& model, const TQ3Matrix4x4& matrix, shadowlib::UmbGeometry& geometry,
                    std::vector<shadowlib::UmbPoint2>& site, UmbRegulationAreas& table, int pass);
// Classifies one object by its material name and hands it on; groups pass each member on.
void UmbExtractObject(D4TGeometricObject& object, const TQ3Matrix4x4& matrix, shadowlib::UmbGeometry& geometry,
                      std::vector<shadowlib::UmbPoint2>& site, UmbRegulationAreas& table, int pass);
// Adds the upward faces of one building: to list A when its one downward face lies in the ground
// plane, to list B (with the bottom's height below each vertex) otherwise. A building with no
// downward face or more than one, or one that is no geometry or cannot become a mesh, adds
// nothing. Counts when the chosen list's arrays are null, fills otherwise.
void UmbExtractBuilding(TQ3Object geometryObject, const TQ3Matrix4x4& matrix, shadowlib::UmbGeometry& geometry);
// The site polygon becomes the object's polyline in site coordinates; other geometry leaves it.
void UmbExtractSitePolyline(D4TGeometricObject& object, std::vector<shadowlib::UmbPoint2>& site);
// The points (-z, -x) of a polyline, without the closing repeat of the first vertex (equal in all
// three coordinates); false, and nothing written, when the object is no polyline.
bool UmbReadSitePolyline(TQ3Object geometryObject, std::vector<shadowlib::UmbPoint2>& points);

// The fixed matrix from model to site coordinates (row vectors).
const TQ3Matrix4x4& UmbSiteMatrix();

// ---- Plane and ray operations (single precision) ----
// The plane of the points moved by the matrix: the inverse matrix times the column (n, c). `out`
// may be `plane`.
void UmbTransformPlane(const TQ3PlaneEquation& plane, const TQ3Matrix4x4& matrix, TQ3PlaneEquation* out);
// *dot = n . v; true when dot² < 1e-6 |n|² |v|².
bool UmbIsParallelToPlane(const TQ3PlaneEquation& plane, const TQ3Vector3D& vector, float* dot);
// False when the ray runs parallel to the plane; otherwise *t = -(n . o + c) / (n . d).
bool UmbIntersectRayPlane(const UmbRay& ray, const TQ3PlaneEquation& plane, float* t);
// point + t · vector.
void UmbPointAlongVector(const TQ3Point3D& point, const TQ3Vector3D& vector, float t, TQ3Point3D* out);
