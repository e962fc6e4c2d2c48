// The projections of several views of one object: the one in the fields and those kept aside.
#include <algorithm>

#include "Memory.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"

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
  AsideProjection present{projectionView, projectionState, viewStorage,  screenBounds,
                          projectedVisible, clippedEdges,    needsRedraw, changed};
  // A view that is gone (a window closed, a picture drawn, while the object was out of the
  // document) keeps nothing: what it held is nobody's.
  if (present.view != 0 && ProjectedViewState(present.view) == 0) present.view = 0;
  if (changed & kChangedEdited) {
    // Every projection is stale; once those aside are marked, the edit asks no more than the
    // present view's own projecting again.
    MarkAsideProjectionsStale();
    present.changed = kChangedView;
  }
  // A view with nothing aside starts as never drawn.
  AsideProjection next{view, 0, nullptr, Rect{0, 0, 0, 0}, 0, 0, 1, kChangedView};
  bool found = false;
  if (asideProjections) {
    auto& aside = *asideProjections;
    const auto it = std::find_if(aside.begin(), aside.end(), [view](const AsideProjection& a) { return a.view == view; });
    if (it != aside.end()) {
      next = *it;
      aside.erase(it);
      found = true;
    }
  }
  if (present.view != 0) {
    if (!asideProjections) asideProjections = std::make_unique<std::vector<AsideProjection>>();
    asideProjections->push_back(present);
  } else if (!found) {
    // Nobody's projection: its block is projected into afresh.
    next.viewStorage = present.viewStorage;
  } else {
    PortFreeHandle(present.viewStorage);
  }
  // A projection made before the store grew is laid out for the old capacities.
  if (next.viewStorage &&
      PortHandleSize(next.viewStorage) <
          LayoutGeometryStore(vertexCapacity, screenPointCapacity, edgeCapacity, faceCapacity).viewTotal) {
    PortFreeHandle(next.viewStorage);
    next.viewStorage = nullptr;
    next.changed = kChangedView;
    next.needsRedraw = 1;
  }
  if (asideProjections && asideProjections->empty()) asideProjections.reset();
  projectionView = view;
  projectionState = next.state;
  viewStorage = next.viewStorage;
  screenBounds = next.screenBounds;
  projectedVisible = next.projectedVisible;
  clippedEdges = next.clippedEdges;
  needsRedraw = next.needsRedraw;
  changed = next.changed;
  SetArrayPointers();
}

void VLUser3DObject::UseDrawingProjection() {
  UseProjection(gDrawingView);
  if (changed & kChangedEdited) MarkAsideProjectionsStale();
}

void VLUser3DObject::ForgetProjection(UInt32 view) {
  if (!asideProjections) return;
  auto& aside = *asideProjections;
  for (auto it = aside.begin(); it != aside.end(); ++it)
    if (it->view == view) {
      PortFreeHandle(it->viewStorage);
      aside.erase(it);
      break;
    }
  if (aside.empty()) asideProjections.reset();
}

void VLUser3DObject::MarkAsideProjectionsStale() {
  // Kept, not released: until its view draws again, it is what that view shows and picks by.
  if (!asideProjections) return;
  for (AsideProjection& a : *asideProjections) {
    a.changed |= kChangedView;
    a.needsRedraw = 1;
  }
}

void VLUser3DObject::ReleaseProjectionsOfViewsGone() {
  // A window closed or a picture drawn while the object was out of the document, or while
  // another view's projection was in its fields: nothing else reaches what it kept.
  auto& aside = *asideProjections;
  aside.erase(std::remove_if(aside.begin(), aside.end(),
                             [](const AsideProjection& a) {
                               if (ProjectedViewState(a.view) != 0) return false;
                               PortFreeHandle(a.viewStorage);
                               return true;
                             }),
              aside.end());
  if (aside.empty()) asideProjections.reset();
}

void VLUser3DObject::DropAsideProjections() {
  if (!asideProjections) return;
  for (AsideProjection& a : *asideProjections) PortFreeHandle(a.viewStorage);
  asideProjections.reset();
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
