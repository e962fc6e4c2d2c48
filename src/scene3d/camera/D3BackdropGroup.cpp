// The backdrop: the camera's frustum taken back into model coordinates, its far and near
// rectangles clipped at the horizon and the ground plane's level, and drawn as flat colours.
#include "camera/D3BackdropGroup.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DETException.h"
#include "Unwinding.h"
#include "camera/D3Camera.h"

namespace d3backdrop {

// A polygon of the backdrop: a rectangle cut by at most two planes has at most six corners.
struct FrustumPolygon {
  TQ3Point3D points[8];
  int count = 0;
  void Add(const TQ3Point3D& p) {
    if (count < 8) points[count++] = p;
  }
};

enum class Mode { Split, GroundOnly, SkyOnly };

std::function<void()>& Fault() {
  static std::function<void()> fault;
  return fault;
}

// Signed distance of p from the plane z·sign = level·sign (sign +1 keeps z <= level).
float Distance(const TQ3Point3D& p, float sign, float level) { return sign * p.z - sign * level; }

TQ3Point3D Crossing(const TQ3Point3D& a, const TQ3Point3D& b, float da, float db) {
  const float t = da / (da - db);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Keeps the side where sign·(z − level) <= 0, walking the edges from the last vertex to the
// first and then in order.
bool Clip(const FrustumPolygon& in, float sign, float level, FrustumPolygon* out) {
  out->count = 0;
  for (int i = 0; i < in.count; ++i) {
    const TQ3Point3D& a = in.points[(i + in.count - 1) % in.count];
    const TQ3Point3D& b = in.points[i];
    const float da = Distance(a, sign, level);
    const float db = Distance(b, sign, level);
    if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) out->Add(Crossing(a, b, da, db));
    if (db <= 0.0f) out->Add(b);
  }
  return out->count >= 3;
}

// The two points where the plane z = level crosses the polygon's edges.
bool Slice(const FrustumPolygon& in, float level, TQ3Point3D out[2]) {
  int count = 0;
  for (int i = 0; i < in.count; ++i) {
    const TQ3Point3D& a = in.points[(i + in.count - 1) % in.count];
    const TQ3Point3D& b = in.points[i];
    const float da = Distance(a, 1.0f, level);
    const float db = Distance(b, 1.0f, level);
    TQ3Point3D found;
    if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
      found = Crossing(a, b, da, db);
    else if (db == 0.0f)
      found = b;
    else
      continue;
    if (count < 2) out[count] = found;
    ++count;
  }
  return count == 2;
}

D3Object ColourSet(const TQ3ColorRGB& colour) {
  D3Object set(Q3AttributeSet_New());
  ThrowIfNilWithMessage(set.Get(), Str255("D3BackdropGroup::Submit"));
  Q3AttributeSet_Add(set.Get(), kQ3AttributeTypeDiffuseColor, &colour);
  return set;
}

// A triangle fan from the first point.
void SubmitPolygon(const FrustumPolygon& polygon, const TQ3ColorRGB& colour, TQ3ViewObject view) {
  if (polygon.count < 3) return;
  TQ3TriMeshTriangleData triangles[8];
  TQ3Uns32 count = 0;
  for (int k = 2; k < polygon.count && count < 8; ++k)
    triangles[count++] = {{0, TQ3Uns32(k - 1), TQ3Uns32(k)}};
  const D3Object set = ColourSet(colour);
  TQ3TriMeshData data{};
  data.triMeshAttributeSet = set.Get();
  data.numTriangles = count;
  data.triangles = triangles;
  data.numPoints = TQ3Uns32(polygon.count);
  data.points = const_cast<TQ3Point3D*>(polygon.points);
  Q3BoundingBox_SetFromPoints3D(&data.bBox, polygon.points, data.numPoints, sizeof(TQ3Point3D));
  Q3TriMesh_Submit(&data, view);
}

void SubmitLine(const TQ3Point3D ends[2], const TQ3ColorRGB& colour, TQ3ViewObject view) {
  const D3Object set = ColourSet(colour);
  const TQ3LineData data{{{ends[0], nullptr}, {ends[1], nullptr}}, set.Get()};
  Q3Line_Submit(&data, view);
}

// Tells the renderers that know the attribute that the backdrop casts no shadows.
void SubmitNoShadows(TQ3ViewObject view) {
  TQ3ObjectType type = 0;
  if (Q3ObjectHierarchy_GetTypeFromString("LightWorkDesign:Attribute:CastShadows", &type) != kQ3Success || type == 0)
    return;
  D3Object set(Q3AttributeSet_New());
  ThrowIfNilWithMessage(set.Get(), Str255("D3BackdropGroup::Submit"));
  const TQ3Boolean no = kQ3False;
  Q3AttributeSet_Add(set.Get(), TQ3AttributeType(type), &no);
  Q3AttributeSet_Submit(set.Get(), view);
}

}  // namespace d3backdrop

using namespace d3backdrop;

D3BackdropGroup::D3BackdropGroup() : flat_(Q3NULLIllumination_New()), lambert_(Q3LambertIllumination_New()) {
  ThrowIfNilWithMessage(flat_.Get(), Str255("D3BackdropGroup::D3BackdropGroup"));
  ThrowIfNilWithMessage(lambert_.Get(), Str255("D3BackdropGroup::D3BackdropGroup"));
}

D3BackdropGroup::D3BackdropGroup(const D3BackdropGroup&) : D3BackdropGroup() {}

void D3BackdropGroup::SetFaultForTest(std::function<void()> fault) { Fault() = std::move(fault); }

void D3BackdropGroup::Submit(TQ3ViewObject view, D3Consultant& consultant) const {
  D3Camera camera;
  Q3View_GetCamera(view, camera.Receive());
  // Without a camera that can be looked through there is no frustum to fill.
  if (!camera.Get() || !D3IsSoundPlacement(camera.GetPlacement())) return;
  bool pushed = false;
  CatchFailures(
      [&] {
        pushed = Q3Push_Submit(view) == kQ3Success;
        SubmitParts(view, consultant, camera);
      },
      [](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (SE_Exception& e) {
          e.Report("D3BackdropGroup", __LINE__);
        } catch (...) {
          // The backdrop is only the surroundings: the model is drawn without it.
        }
      });
  if (pushed) Q3Pop_Submit(view);
}

void D3BackdropGroup::SubmitParts(TQ3ViewObject view, D3Consultant& consultant, const D3Camera& camera) const {
  const auto modelToWorld = D3AskPref<TQ3Matrix4x4>(consultant, kD3PrefTypeMatrix, kD3PrefModelToWorld);
  const auto worldToModel = D3AskPref<TQ3Matrix4x4>(consultant, kD3PrefTypeMatrix, kD3PrefWorldToModel);
  const auto groundLevel = D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefGroundLevel);
  const auto planeLevel = D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefGroundPlaneLevel);
  const auto horizonColour = D3AskPref<TQ3ColorRGB>(consultant, kD3PrefTypeColor, kD3PrefHorizonColor);
  const auto skyColour = D3AskPref<TQ3ColorRGB>(consultant, kD3PrefTypeColor, kD3PrefSkyColor);
  const auto groundColour = D3AskPref<TQ3ColorRGB>(consultant, kD3PrefTypeColor, kD3PrefGroundColor);
  const auto litGroundColour = D3AskPref<TQ3ColorRGB>(consultant, kD3PrefTypeColor, kD3PrefLitGroundColor);

  TQ3Matrix4x4 worldToFrustum, toFrustum, fromFrustum;
  Q3Camera_GetWorldToFrustum(camera.Get(), &worldToFrustum);
  Q3Matrix4x4_Multiply(&modelToWorld, &worldToFrustum, &toFrustum);
  // A matrix that cannot be inverted leaves the result as it was: marked, so it is noticed.
  fromFrustum.value[3][3] = NAN;
  Q3Matrix4x4_Invert(&toFrustum, &fromFrustum);
  if (!std::isfinite(fromFrustum.value[3][3])) return;

  Mode mode = Mode::Split;
  float level = 0.0f;
  bool nearFill = false;
  bool groundPlane = false;
  TQ3ColorRGB farColour = litGroundColour;
  switch (camera.GetViewClass(consultant)) {
    case D3Camera::kClassPerspective: {
      TQ3Point3D eye = camera.GetLocation();
      Q3Point3D_Transform(&eye, &worldToModel, &eye);
      level = eye.z;
      nearFill = groundPlane = true;
      break;
    }
    case D3Camera::kClassElevation:
      // The ground in the colour every other view gives it: the earth colour is a constant that
      // no document or scene file sets, so an elevation would show a ground of its own.
      level = groundLevel;
      nearFill = true;
      break;
    case D3Camera::kClassDown:
      mode = Mode::GroundOnly;
      groundPlane = true;
      break;
    case D3Camera::kClassUp: mode = Mode::SkyOnly; break;
  }

  // The frustum's near and far rectangles, a tenth beyond its sides, in model coordinates.
  static constexpr float kCorners[4][2] = {{-1.1f, 1.1f}, {-1.1f, -1.1f}, {1.1f, -1.1f}, {1.1f, 1.1f}};
  const float nearZ = camera.IsPerspective() ? -0.001f : -0.000001f;
  FrustumPolygon nearRect, farRect;
  for (const auto& c : kCorners) {
    nearRect.Add({c[0], c[1], nearZ});
    farRect.Add({c[0], c[1], -0.999999f});
  }
  Q3Point3D_To3DTransformArray(nearRect.points, &fromFrustum, nearRect.points, 4, sizeof(TQ3Point3D),
                               sizeof(TQ3Point3D));
  Q3Point3D_To3DTransformArray(farRect.points, &fromFrustum, farRect.points, 4, sizeof(TQ3Point3D),
                               sizeof(TQ3Point3D));

  Q3MatrixTransform_Submit(&modelToWorld, view);
  SubmitNoShadows(view);
  if (Fault()) Fault()();

  if (D3AskPref<Boolean>(consultant, kD3PrefTypeBoolean, kD3PrefIsLineRenderer)) {
    TQ3Point3D ends[2];
    if (mode == Mode::Split && Slice(farRect, level, ends)) SubmitLine(ends, horizonColour, view);
    return;
  }
  Q3Shader_Submit(flat_.Get(), view);
  FrustumPolygon part;
  if (D3AskPref<Boolean>(consultant, kD3PrefTypeBoolean, kD3PrefSkyVisible)) {
    if (mode == Mode::SkyOnly)
      SubmitPolygon(farRect, skyColour, view);
    else if (mode == Mode::Split && Clip(farRect, -1.0f, level, &part))
      SubmitPolygon(part, skyColour, view);
  }
  if (D3AskPref<Boolean>(consultant, kD3PrefTypeBoolean, kD3PrefGroundVisible)) {
    if (mode == Mode::GroundOnly)
      SubmitPolygon(farRect, farColour, view);
    else if (mode == Mode::Split && Clip(farRect, 1.0f, level, &part))
      SubmitPolygon(part, farColour, view);
    // Covers whatever lies below the ground plane in front of the camera.
    if (nearFill && Clip(nearRect, 1.0f, planeLevel, &part)) SubmitPolygon(part, farColour, view);
  }
  if (groundPlane && D3AskPref<Boolean>(consultant, kD3PrefTypeBoolean, kD3PrefGroundPlaneVisible)) {
    Q3Shader_Submit(lambert_.Get(), view);
    TQ3Point3D all[8];
    std::copy_n(nearRect.points, 4, all);
    std::copy_n(farRect.points, 4, all + 4);
    TQ3BoundingBox box;
    Q3BoundingBox_SetFromPoints3D(&box, all, 8, sizeof(TQ3Point3D));
    FrustumPolygon plane;
    plane.Add({box.max.x, box.max.y, planeLevel});
    plane.Add({box.min.x, box.max.y, planeLevel});
    plane.Add({box.min.x, box.min.y, planeLevel});
    plane.Add({box.max.x, box.min.y, planeLevel});
    SubmitPolygon(plane, groundColour, view);
  }
}
