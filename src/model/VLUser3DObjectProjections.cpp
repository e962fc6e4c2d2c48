// The projections of several views of one object: the one in the fields and those kept aside.
//
// Only the fields' projection has a view cache laid out for the store's capacities; it is the
// object's one cache, whichever view holds the fields. A projection taken back from aside comes
// into it when its arrays are first asked for (SetArrayPointers), or when the view takes the
// projections of the whole document back (TakeInProjection). A projection put aside keeps of it
// what a draw from it (DrawCachedEdges, CalcScreenBounds) or a pick reads before its view projects
// again: the pane positions of the screen points by the object's count of vertices, and the
// clipped edge segments with the per-vertex and per-edge flags only when edges were clipped (a
// group's box keeps its flags always: its selection draws by them). Nothing reads the depth of
// a screen point before its view projects again, so it is not kept; view points are work
// copies of a projection and the marked-edge arrays are projected afresh by every draw of
// outlines: neither is kept either. A projection kept for every object of a large document in
// every extra window is then some 150 bytes an object, in the pool of kept projections
// (ProjectionStore.h).
#include <algorithm>
#include <cstring>

#include "Memory.h"
#include "ProjectionStore.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"

struct VLUser3DObject::AsideProjection {
  AsideProjection* next;
  UInt32 view;
  UInt32 state;  // the state of the view it was made or marked for
  Rect screenBounds;
  Rect clippedReach;
  UInt8 projectedVisible;
  UInt8 clippedEdges;
  UInt8 needsRedraw;
  UInt8 changed;
  SInt16 points;  // pane positions of screen points kept (0: nothing of the cache)
  SInt16 edges;   // edge segments and visible flags kept, with an unclipped flag a point
  // Then: points pane positions (x, y), edges segments, points unclipped flags, edges visible
  // flags.
};

namespace {

using Aside = VLUser3DObject::AsideProjection;

constexpr std::size_t RoundedTo8(std::size_t bytes) { return (bytes + 7) & ~std::size_t(7); }

struct AsideLayout {
  std::size_t points, segments, unclipped, visible, total;
};

// A screen point's pane position, what draws and picks from a kept projection read of it.
struct PanePosition {
  double x, y;
};

AsideLayout LayoutAside(SInt16 points, SInt16 edges) {
  AsideLayout layout{};
  layout.points = RoundedTo8(sizeof(Aside));
  layout.segments = layout.points + std::size_t(points) * sizeof(PanePosition);
  layout.unclipped = layout.segments + std::size_t(edges) * sizeof(EdgeSegment);
  layout.visible = layout.unclipped + (edges > 0 ? std::size_t(points) : 0);
  layout.total = RoundedTo8(layout.visible + std::size_t(edges));
  return layout;
}

std::size_t AsideBytes(const Aside& aside) { return LayoutAside(aside.points, aside.edges).total; }

char* AsideData(Aside* aside) { return reinterpret_cast<char*>(aside); }

void ReleaseAside(Aside* aside) { vlmodel::GiveProjectionBlock(aside->view, aside, AsideBytes(*aside)); }

}  // namespace

void VLUser3DObject::KeepProjectionAside(UInt8 changedFlags) {
  if (Aside* pending = pendingProjection) {
    // Its arrays never came into the cache, so nothing of them changed: only the fields may have.
    pendingProjection = nullptr;
    pending->screenBounds = screenBounds;
    pending->clippedReach = clippedReach;
    pending->projectedVisible = projectedVisible;
    pending->clippedEdges = clippedEdges;
    pending->needsRedraw = needsRedraw;
    pending->changed = changedFlags;
    pending->state = projectionState;
    pending->next = asideProjections;
    asideProjections = pending;
    return;
  }
  const auto [points, edgeTotal] = AsideCounts();
  const AsideLayout layout = LayoutAside(points, edgeTotal);
  // Without memory to keep it the view simply projects again when it next draws.
  auto* aside = static_cast<Aside*>(vlmodel::TakeProjectionBlock(projectionView, layout.total));
  if (!aside) return;
  *aside = FieldsAside(changedFlags, points, edgeTotal);
  char* data = AsideData(aside);
  auto* positions = reinterpret_cast<PanePosition*>(data + layout.points);
  for (SInt16 i = 0; i < points; ++i) positions[i] = PanePosition{screenPoints[i].x, screenPoints[i].y};
  if (edgeTotal > 0) {
    std::memcpy(data + layout.segments, edgeSegments, std::size_t(edgeTotal) * sizeof(EdgeSegment));
    std::memcpy(data + layout.unclipped, vertexUnclipped, std::size_t(points));
    std::memcpy(data + layout.visible, edgeVisible, std::size_t(edgeTotal));
  }
  asideProjections = aside;
}

VLUser3DObject::AsideProjection VLUser3DObject::FieldsAside(UInt8 changedFlags, SInt16 points, SInt16 edges) const {
  return Aside{asideProjections, projectionView, projectionState, screenBounds, clippedReach, projectedVisible,
               clippedEdges,     needsRedraw,    changedFlags,    points,       edges};
}

void VLUser3DObject::TakeAsideFields(const Aside& aside) {
  screenBounds = aside.screenBounds;
  clippedReach = aside.clippedReach;
  projectedVisible = aside.projectedVisible;
  clippedEdges = aside.clippedEdges;
  needsRedraw = aside.needsRedraw;
  changed = aside.changed;
  projectionState = aside.state;
}

std::pair<SInt16, SInt16> VLUser3DObject::AsideCounts() const {
  const bool cached = viewStorage && screenPoints;
  const SInt16 points = cached ? std::min(std::max(vertexCount, screenPointCount), vertexCapacity) : SInt16(0);
  const bool flagged = cached && (clippedEdges || typeCode == kObjectTypeGroup);
  return {points, flagged ? std::min(edgeCount, edgeCapacity) : SInt16(0)};
}

bool VLUser3DObject::ExchangeWithAside(UInt32 view, UInt8 changedFlags) {
  Aside** link = &asideProjections;
  while (*link && (*link)->view != view) link = &(*link)->next;
  Aside* aside = *link;
  if (!aside) return false;
  const auto [points, edgeTotal] = AsideCounts();
  if (aside->points != points || aside->edges != edgeTotal) return false;
  if (!vlmodel::HandOverProjectionBlock(view, projectionView, aside, AsideBytes(*aside))) return false;
  *link = aside->next;
  const AsideLayout layout = LayoutAside(points, edgeTotal);
  char* data = AsideData(aside);
  auto* positions = reinterpret_cast<PanePosition*>(data + layout.points);
  for (SInt16 i = 0; i < points; ++i) {
    const PanePosition kept = positions[i];
    positions[i] = PanePosition{screenPoints[i].x, screenPoints[i].y};
    screenPoints[i] = Vector3d{kept.x, kept.y, 0.0};
  }
  if (edgeTotal > 0) {
    std::swap_ranges(edgeSegments, edgeSegments + edgeTotal, reinterpret_cast<EdgeSegment*>(data + layout.segments));
    std::swap_ranges(vertexUnclipped, vertexUnclipped + points, reinterpret_cast<UInt8*>(data + layout.unclipped));
    std::swap_ranges(edgeVisible, edgeVisible + edgeTotal, reinterpret_cast<UInt8*>(data + layout.visible));
  }
  const Aside taken = *aside;
  *aside = FieldsAside(changedFlags, points, edgeTotal);
  asideProjections = aside;
  TakeAsideFields(taken);
  return true;
}

bool VLUser3DObject::RestoreAsideProjection(UInt32 view) {
  Aside** link = &asideProjections;
  while (*link && (*link)->view != view) link = &(*link)->next;
  Aside* aside = *link;
  if (!aside) return false;
  *link = aside->next;
  aside->next = nullptr;
  // Whether what was kept still fits the store is seen as it goes into the cache
  // (FillPendingProjection), however the store changed until then.
  if (aside->points > 0 && !viewStorage) {
    viewStorage =
        PortAllocHandle(LayoutGeometryStore(vertexCapacity, screenPointCapacity, edgeCapacity, faceCapacity).viewTotal);
    if (!viewStorage) {
      ReleaseAside(aside);
      return false;
    }
  }
  TakeAsideFields(*aside);
  pendingProjection = aside;
  return true;
}

void VLUser3DObject::FillPendingProjection() {
  Aside* aside = pendingProjection;
  pendingProjection = nullptr;
  // The store may have been replaced by a smaller one since (an undo gives an object back the
  // store it had): what no longer fits is not taken in, and the view projects afresh.
  const bool fits =
      aside->points == 0 || (screenPoints && aside->points <= vertexCapacity && aside->edges <= edgeCapacity);
  if (!fits) {
    changed |= kChangedView;
    needsRedraw = 1;
  } else if (aside->points > 0) {
    const AsideLayout layout = LayoutAside(aside->points, aside->edges);
    const char* data = AsideData(aside);
    const auto* positions = reinterpret_cast<const PanePosition*>(data + layout.points);
    for (SInt16 i = 0; i < aside->points; ++i) screenPoints[i] = Vector3d{positions[i].x, positions[i].y, 0.0};
    if (aside->edges > 0) {
      std::memcpy(edgeSegments, data + layout.segments, std::size_t(aside->edges) * sizeof(EdgeSegment));
      std::memcpy(vertexUnclipped, data + layout.unclipped, std::size_t(aside->points));
      std::memcpy(edgeVisible, data + layout.visible, std::size_t(aside->edges));
    }
  }
  ReleaseAside(aside);
}

void VLUser3DObject::UseProjection(UInt32 view) {
  if (asideProjections) ReleaseProjectionsOfViewsGone();
  if (projectionView != view) SwapProjection(view);
  // Made for an older state of the view: the view changed while the object was where the change
  // did not reach (out of the document's list, held by an undo task or taken off its owner).
  const UInt32 state = ProjectedViewState(view);
  if (projectionState != state) {
    projectionState = state;
    changed |= kChangedView;
    needsRedraw = 1;
  }
}

void VLUser3DObject::SwapProjection(UInt32 view) {
  UInt8 presentChanged = changed;
  if (changed & kChangedEdited) {
    // Every projection is stale; once those aside are marked, the edit asks no more than the
    // present view's own projecting again.
    MarkAsideProjectionsStale();
    presentChanged = kChangedView;
  }
  // A view that is gone (a window closed, a picture drawn, while the object was out of the
  // document) keeps nothing: what it held is nobody's, as view 0's is.
  if (projectionView != 0 && ProjectedViewState(projectionView) != 0) {
    if (!pendingProjection) {
      // Windows taking turns: both projections usually have the same counts, and change places
      // in one block without the pool.
      SetViewPointers();
      if (ExchangeWithAside(view, presentChanged)) {
        projectionView = view;
        viewPointsStale = 1;
        return;
      }
    }
    KeepProjectionAside(presentChanged);
  } else if (Aside* pending = pendingProjection) {
    // The cache is simply projected into afresh.
    pendingProjection = nullptr;
    ReleaseAside(pending);
  }
  projectionView = view;
  viewPointsStale = 1;
  if (RestoreAsideProjection(view)) {
    // An object not shown is not drawn to take it in: it would hold a block of the pool.
    if (!IsVisible()) SetArrayPointers();
    return;
  }
  // A view with nothing aside starts as never drawn.
  projectionState = 0;
  screenBounds = Rect{0, 0, 0, 0};
  projectedVisible = 0;
  clippedEdges = 0;
  needsRedraw = 1;
  changed = kChangedView;
}

void VLUser3DObject::TakeInProjection() {
  if (pendingProjection) SetArrayPointers();
}

void VLUser3DObject::UseDrawingProjection() {
  UseProjection(gDrawingView);
  // Drawing reads the arrays, or draws nothing of the object: either way what was kept goes
  // into the cache now, so that no block of the pool is held by an object never asked.
  TakeInProjection();
  if (changed & kChangedEdited) MarkAsideProjectionsStale();
}

void VLUser3DObject::ForgetProjection(UInt32 view) {
  for (Aside** link = &asideProjections; *link; link = &(*link)->next)
    if ((*link)->view == view) {
      Aside* aside = *link;
      *link = aside->next;
      ReleaseAside(aside);
      break;
    }
}

void VLUser3DObject::MarkAsideProjectionsStale() {
  // Kept, not released: until its view draws again, it is what that view shows and picks by.
  for (Aside* a = asideProjections; a; a = a->next) {
    a->changed |= kChangedView;
    a->needsRedraw = 1;
  }
}

void VLUser3DObject::ReleaseProjectionsOfViewsGone() {
  // A window closed or a picture drawn while the object was out of the document, or while
  // another view's projection was in its fields: nothing else reaches what it kept.
  for (Aside** link = &asideProjections; *link;) {
    Aside* aside = *link;
    if (ProjectedViewState(aside->view) != 0) {
      link = &aside->next;
      continue;
    }
    *link = aside->next;
    ReleaseAside(aside);
  }
}

void VLUser3DObject::DropAsideProjections() {
  if (Aside* pending = pendingProjection) {
    pendingProjection = nullptr;
    ReleaseAside(pending);
  }
  while (Aside* aside = asideProjections) {
    asideProjections = aside->next;
    ReleaseAside(aside);
  }
}

void VLUser3DObject::MarkViewChanged() {
  if (!IsVisible()) return;
  changed |= kChangedView;
  needsRedraw = 1;
}

void VLUser3DObject::ForEachDrawnPart(const std::function<void(VLUser3DObject&)>& each) {
  each(*this);
  for (long i = 1; openings && i <= openings->GetNumItems(); ++i)
    if (auto* opening = static_cast<VLUser3DObject*>(openings->PointerAt(i))) opening->ForEachDrawnPart(each);
}
