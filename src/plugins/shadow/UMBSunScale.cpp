/*
 * Builds the sun scale diagram as a QuickDraw 3D mesh and places it in the model. Build makes the
 * group and mesh, FillMesh hands the period, time step and ring heights to the shadow library, and
 * MarkHours walks the finished mesh to colour hour lines and rings and to add labels. That walk
 * relies on neighbouring faces sharing vertices, which SharedVertex provides. SetPosition builds
 * on demand and moves the whole group, while SetParameters stores new settings and rebuilds.
 * Changes gather in changed_ until CommitChange passes them to the document.
 */
#include "UMBSunScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "D3TMaterial.h"
#include "DPDocument.h"
#include "Q3.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbPreferences.h"
#include "UmbrascopePlugin.h"
#include "geometry/D3GroupEditing.h"
#include "text/Make3DTextGroup.h"

using namespace shadowlib;

namespace {

constexpr SInt16 kLabelScaleItem = 2;
constexpr SInt16 kLabelRotationItem = 3;
constexpr SInt16 kRingSpacingItem = 15;
constexpr SInt16 kRoleList = 7002;
constexpr SInt16 kSunScaleRoleItem = 5;
constexpr std::int16_t kDefaultStepMinutes = 10;
constexpr std::int32_t kDefaultRings = 10;
// Ends of an edge closer in height than this lie on one ring.
constexpr float kRingTolerance = 0.01f;
// Heights at or above this are no part of the diagram when the apex is looked for.
constexpr float kNoHeight = 99999.99f;
// Where Reset leaves the remembered position: no move asks for it, so the next one places.
constexpr float kUnplacedX = -99.0f, kUnplacedZ = -89.3f;
// The corners of the library's unread bounds.
constexpr double kUnreadBounds[4] = {-90000.0, -90000.0, 90000.0, 90000.0};

// Compares exactly, with no tolerance: a move counts as soon as one float differs, and a point
// with a NaN coordinate equals nothing, itself included.
bool SamePoint(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Three numbers of a string list item ("x y z"), or the fallback when fewer can be read.
TQ3Vector3D ListVector(SInt16 item, const TQ3Vector3D& fallback) {
  float v[3] = {};
  // All three numbers or none: "1.5 2" yields the whole fallback, not a mixture.
  if (std::sscanf(UmbListString(UmbrascopePlugin::kDefaultStrings, item).c_str(), "%f %f %f", &v[0], &v[1], &v[2]) == 3)
    return TQ3Vector3D{v[0], v[1], v[2]};
  return fallback;
}

TQ3Point3D Coordinates(TQ3GeometryObject mesh, TQ3MeshVertex vertex) {
  TQ3Point3D p{0, 0, 0};
  Q3Mesh_GetVertexCoordinates(mesh, vertex, &p);
  return p;
}

}  // namespace

std::size_t UMBSunScale::PointHash::operator()(const TQ3Point3D& p) const {
  // Equal coordinates hash alike: -0 and 0 are made one first.
  const std::hash<float> h;
  std::size_t seed = h(p.x + 0.0f);
  seed ^= h(p.y + 0.0f) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
  seed ^= h(p.z + 0.0f) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
  return seed;
}

// Nothing is drawn yet; the first SetPosition builds the diagram. The plug-in is kept by reference
// and must outlive this object.
UMBSunScale::UMBSunScale(UmbrascopePlugin& owner) : owner_(owner) { SetDefaults(); }

UMBSunScale::~UMBSunScale() = default;

void UMBSunScale::SetDefaults() {
  step_ = UmbDms{};
  step_.minutes = kDefaultStepMinutes;
  ringCount_ = kDefaultRings;
  position_ = TQ3Point3D{0, 0, 0};
  double spacing = 0.0;
  // The text is read as a length by the plug-in's rules. If it cannot be read the spacing is 0,
  // which puts all heights at 0.
  spacing_ = UmbParseLength(owner_, UmbListString(UmbrascopePlugin::kDefaultStrings, kRingSpacingItem), &spacing)
                 ? spacing
                 : 0.0;
  ComputeHeights();
  shown_ = false;
  drawLines_ = drawFilled_ = true;
}

void UMBSunScale::ComputeHeights() {
  // One height more than there are rings, because the list starts at 0: three rings 2.0 apart give
  // 0, 2, 4 and 6.
  heightCount_ = std::uint32_t(ringCount_) + 1;
  for (std::uint32_t i = 0; i < heightCount_; ++i) heights_[i] = i * spacing_;
}

// ---- The diagram ----

void UMBSunScale::Build() {
  owner_.MakeCurrentDataObject();
  group_.Replace(Q3DisplayGroup_New());
  mesh_.Replace(Q3Mesh_New());
  TQ3GroupObject group = group_.Get();
  if (!group || !mesh_.Get()) return;
  // A display group is drawn in order, and a style holds for what follows it. The backfacing style
  // therefore comes first, so that faces show from both sides, and the filled mesh must precede
  // the edge style below or it would be drawn as edges too.
  D3AddNewToGroup(group, Q3BackfacingStyle_New(kQ3BackfacingStyleBoth));
  if (drawFilled_) Q3Group_AddObject(group, mesh_.Get());
  // The second drawing: the same mesh as its edges only.
  D3Object attributes(Q3AttributeSet_New());
  const TQ3ColorRGB clear{1, 1, 1};
  Q3AttributeSet_Add(attributes.Get(), kQ3AttributeTypeTransparencyColor, &clear);
  Q3Group_AddObject(group, attributes.Get());
  D3AddNewToGroup(group, Q3FillStyle_New(kQ3FillStyleEdges));
  if (drawLines_) Q3Group_AddObject(group, mesh_.Get());
  // Delay and resume must stay paired around the fill: they spare the mesh from updating itself
  // after every added face. MarkHours walks the mesh, so it waits until after the resume.
  Q3Mesh_DelayUpdates(mesh_.Get());
  FillMesh();
  Q3Mesh_ResumeUpdates(mesh_.Get());
  MarkHours();
  built_ = true;
}

void UMBSunScale::FillMesh() {
  SetPeriod(owner_.Inputs().window);
  UmbSunScaleRecord record;
  record.site = owner_.SiteTimes(period_, step_);
  record.baseHeight = 0.0;
  std::copy(std::begin(kUnreadBounds), std::end(kUnreadBounds), record.unread);
  record.listMode = 1;
  record.values = heights_.data();
  record.valueCount = heightCount_;
  const UmbPoint2 origin{0.0, 0.0};
  vertices_.clear();
  // A vertex for every pole tip of every time, so that the table is made once.
  const long span = UmbTimeRecordToSeconds(&period_.end) - UmbTimeRecordToSeconds(&period_.start);
  // For 8:00 to 16:00 in steps of 10 minutes the span is 28800 seconds, so 28800 / 600 + 2 = 50
  // columns; with 11 heights that reserves 550 vertices. An empty or reversed period reserves one
  // column.
  const long columns = step_.minutes > 0 && span > 0 ? span / (60L * step_.minutes) + 2 : 1;
  vertices_.reserve(std::size_t(columns) * heightCount_);
  UmbClearErrorFlag();
  const int ok = UmbCalcSunScale(&record, &origin);
  // The handles belong to this mesh alone. Emptying the table keeps a later build from finding
  // vertices of a mesh that has been replaced.
  vertices_.clear();
  if (!ok) owner_.ReportLibraryFailure();
}

// Returns the vertex already made at exactly this point, or makes one. Sharing joins the faces:
// with separate vertices, MarkHours could not climb from one face to the next. Null means the mesh
// could not make the vertex, and AddFace then drops the face.
TQ3MeshVertex UMBSunScale::SharedVertex(const TQ3Point3D& point) {
  // A point with no number in it equals nothing, as in a search of the mesh.
  const bool comparable = !std::isnan(point.x) && !std::isnan(point.y) && !std::isnan(point.z);
  if (comparable) {
    const auto found = vertices_.find(point);
    if (found != vertices_.end()) return found->second;
  }
  const TQ3Vertex3D data{point, nullptr};
  TQ3MeshVertex made = Q3Mesh_VertexNew(mesh_.Get(), &data);
  if (made && comparable) vertices_.emplace(point, made);
  return made;
}

// The corners must follow one another around the face. The face is made only when all four
// vertices exist.
void UMBSunScale::AddFace(const UmbPoint3* const corners[4]) {
  if (!mesh_.Get()) return;
  TQ3MeshVertex face[4];
  for (int i = 0; i < 4; ++i)
    if (!(face[i] = SharedVertex(UmbToModel(*corners[i])))) return;
  Q3Mesh_FaceNew(mesh_.Get(), 4, face, nullptr);
}

// Works like a plotter pen: state 2 draws from the last point to this one, and other states only
// move. The calls (3, A), (2, B), (2, C) draw AB and BC. A line of no length is left out. Lines go
// into the group and not the mesh, so MarkHours does not see them.
void UMBSunScale::AddLine(std::uint32_t penState, const UmbPoint3& point) {
  const TQ3Point3D p = UmbToModel(point);
  if (penState == 2 && !SamePoint(p, pen_)) {
    TQ3LineData line{};
    line.vertices[0].point = pen_;
    line.vertices[1].point = p;
    D3AddNewToGroup(group_.Get(), Q3Line_New(&line));
  }
  pen_ = p;
}

// Needs the mesh filled and period_ and step_ unchanged since, because hours are worked out by
// counting steps from the start of the period.
void UMBSunScale::MarkHours() {
  TQ3GeometryObject mesh = mesh_.Get();
  TQ3GroupObject group = group_.Get();
  // The colour: the material named for the sun scale's role, else black.
  TQ3ColorRGB colour{0, 0, 0};
  D3TMaterial* material = nullptr;
  if (DPDocument* document = owner_.GetDocument()) {
    const std::string role = UmbListString(kRoleList, kSunScaleRoleItem);
    if (!role.empty() && document->FindMaterial(role.c_str(), &material) && material)
      colour = TQ3ColorRGB{material->GetColor()[0], material->GetColor()[1], material->GetColor()[2]};
  }
  D3Object coloured(Q3AttributeSet_New());
  Q3AttributeSet_Add(coloured.Get(), kQ3AttributeTypeDiffuseColor, &colour);

  // The apex: the lowest vertex, the first in mesh order among equals.
  TQ3MeshIterator it;
  TQ3MeshVertex apex = nullptr;
  float lowest = kNoHeight;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    const float y = Coordinates(mesh, v).y;
    if (y < lowest) {
      lowest = y;
      apex = v;
    }
  }
  // An empty mesh has no apex; hour lines and labels are then skipped.
  if (apex) {
    // Ring by ring outwards: the edges climbing from the current ring, ordered by their upper
    // ends' first coordinate (largest first), every hour's one coloured.
    const int perHour = std::max(1, 60 / std::max<int>(1, step_.minutes));
    struct Climb {
      TQ3MeshVertex lower, upper;
      TQ3MeshEdge edge;
      TQ3Point3D upperPoint;
    };
    std::vector<TQ3MeshVertex> ring{apex};
    std::vector<Climb> climbs;
    for (std::int32_t r = 1; r <= ringCount_ && !ring.empty(); ++r) {
      climbs.clear();
      for (TQ3MeshVertex v : ring) {
        const TQ3Point3D from = Coordinates(mesh, v);
        TQ3MeshIterator edges;
        // The edges at a vertex lead down, along the ring and up. Only those rising by more than
        // the tolerance are kept, which leaves the continuation of each time line to the next
        // ring.
        for (TQ3MeshEdge e = Q3Mesh_FirstVertexEdge(v, &edges); e; e = Q3Mesh_NextVertexEdge(&edges)) {
          TQ3MeshVertex a = nullptr, b = nullptr;
          Q3Mesh_GetEdgeVertices(mesh, e, &a, &b);
          const TQ3MeshVertex other = a == v ? b : a;
          const TQ3Point3D to = Coordinates(mesh, other);
          if (std::fabs(to.y - from.y) > kRingTolerance && to.y > from.y) climbs.push_back(Climb{v, other, e, to});
        }
      }
      // The position in this order is used below as the number of time steps since the start, both
      // for choosing hour lines and for their labels. The stable sort keeps ends with equal x in
      // the order they were met.
      std::stable_sort(climbs.begin(), climbs.end(),
                       [](const Climb& a, const Climb& b) { return a.upperPoint.x > b.upperPoint.x; });
      ring.clear();
      for (std::size_t i = 0; i < climbs.size(); ++i) {
        // A 10-minute step gives perHour 6, so climbs 0, 6, 12 and so on are coloured. All upper
        // ends, coloured or not, form the next ring.
        if (i % perHour == 0) Q3Mesh_SetEdgeAttributeSet(mesh, climbs[i].edge, coloured.Get());
        ring.push_back(climbs[i].upper);
      }
      if (r < ringCount_) continue;
      // The outermost ring: an hour label beyond each hour line's upper end.
      const TQ3Vector3D scale = ListVector(kLabelScaleItem, TQ3Vector3D{1.5f, 1.5f, 1.5f});
      const TQ3Vector3D rotation = ListVector(kLabelRotationItem, TQ3Vector3D{270, 0, 0});
      const int startMinutes = period_.start.degrees * 60 + period_.start.minutes;
      for (std::size_t i = 0; i < climbs.size(); i += perHour) {
        const TQ3Point3D low = Coordinates(mesh, climbs[i].lower);
        const TQ3Point3D& high = climbs[i].upperPoint;
        TQ3Vector3D d{high.x - low.x, high.y - low.y, high.z - low.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0) d = TQ3Vector3D{d.x / length, d.y / length, d.z / length};
        // d has been brought to length 1, so the label stands two model units past the end, in the
        // direction of its line.
        const TQ3Point3D at{high.x + 2 * d.x, high.y + 2 * d.y, high.z + 2 * d.z};
        char text[32];
        // With a start at 8:00 and 10-minute steps, climb 6 gives (480 + 60) / 60 = 9 and the
        // label "900".
        std::snprintf(text, sizeof text, "%d00", int((startMinutes + long(i) * step_.minutes) / 60));
        const D3TextObject label = Make3DTextGroup(gStrokeGlyphTable, text, at, scale, rotation, colour, 0.75f);
        if (group) Q3Group_AddObject(group, label.GetGroup());
      }
    }
  }
  // The height rings: every level edge.
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
    TQ3MeshVertex a = nullptr, b = nullptr;
    Q3Mesh_GetEdgeVertices(mesh, e, &a, &b);
    // This pass covers the whole mesh rather than the climbed edges, since the climb leaves level
    // edges out.
    if (std::fabs(Coordinates(mesh, a).y - Coordinates(mesh, b).y) < kRingTolerance)
      Q3Mesh_SetEdgeAttributeSet(mesh, e, coloured.Get());
  }
}

void UMBSunScale::Reset() {
  if (!built_ || !group_.Get()) return;
  position_ = TQ3Point3D{kUnplacedX, position_.y, kUnplacedZ};
  group_.Empty();
  mesh_.Empty();
  built_ = false;
}

void UMBSunScale::Rebuild() {
  // Taken before Reset, which overwrites position_. As the remembered place then differs from the
  // old one, SetPosition gives the new group its transform.
  const TQ3Point3D kept = position_;
  Reset();
  Build();
  SetPosition(kept.x, kept.y, kept.z);
  changed_ = true;
}

void UMBSunScale::SetPosition(double x, double height, double z) {
  if (!built_) Build();
  const TQ3Point3D to{float(x), float(height), float(z)};
  if (SamePoint(to, position_)) return;
  position_ = to;
  if (TQ3GroupObject group = group_.Get()) {
    TQ3GroupPosition at = nullptr;
    // The group keeps at most one translation: the old one is taken out before the new one goes
    // in, or the moves would add up. The temporary D3Object takes over the reference that the
    // removal hands back.
    if (Q3Group_GetFirstPositionOfType(group, kQ3ShapeTypeTransform, &at) == kQ3Success && at)
      D3Object(Q3Group_RemovePosition(group, at));
    const TQ3Vector3D by{to.x, to.y, to.z};
    D3Object move(Q3TranslateTransform_New(&by));
    TQ3GroupPosition first = nullptr;
    // A transform acts only on what follows it in the group, so it goes before everything else,
    // and mesh, lines and labels move together.
    if (Q3Group_GetFirstPosition(group, &first) == kQ3Success && first)
      Q3Group_AddObjectBefore(group, first, move.Get());
    else
      Q3Group_AddObject(group, move.Get());
  }
  changed_ = true;
}

bool UMBSunScale::SetParameters(std::int32_t ringCount, double spacing, double stepMinutes, bool drawLines,
                                bool drawFilled) {
  // Everything is checked before anything is stored, so false leaves the diagram as it was.
  // Writing the range test as a negation also refuses NaN, for which both comparisons are false.
  if (ringCount < 0 || ringCount > kMaxRings || !(stepMinutes >= 1.0 && stepMinutes <= 60.0)) return false;
  // Fractions of a minute are cut off: 7.5 becomes 7. The range above keeps the result from 1 to
  // 60, so the step is never zero.
  const auto minutes = std::int16_t(stepMinutes);
  ringCount_ = ringCount;
  spacing_ = spacing;
  step_ = UmbDms{};
  step_.minutes = minutes;
  drawLines_ = drawLines;
  drawFilled_ = drawFilled;
  // The heights must be ready before Rebuild, because FillMesh hands them to the library.
  ComputeHeights();
  Rebuild();
  changed_ = true;
  // Rebuild has put a new group in group_, so a diagram on show must be added to the document
  // again.
  if (shown_) Show();
  return true;
}

// ---- In the model ----

void UMBSunScale::Show() {
  // Does not build: there is a group to add only after SetPosition or Rebuild.
  owner_.NewResultGroup(kElementName);
  if (DPDocument* document = owner_.GetDocument())
    if (group_.Get()) document->AddToNamedGroup(group_.Get(), kElementName);
  shown_ = true;
}

void UMBSunScale::Hide() {
  // group_ and mesh_ are kept, so a later Show needs no rebuilding.
  owner_.RemoveResultGroup(kElementName);
  shown_ = false;
}

void UMBSunScale::Toggle() {
  if (shown_)
    Hide();
  else
    Show();
}

bool UMBSunScale::CommitChange() {
  // A change made while the diagram is hidden stays pending, and the first call after Show reports
  // it. Several moves between two calls reach the document as one change.
  if (!shown_ || !changed_) return false;
  if (DPDocument* document = owner_.GetDocument()) document->Changed();
  changed_ = false;
  return true;
}
