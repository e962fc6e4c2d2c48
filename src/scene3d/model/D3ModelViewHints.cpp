// The model's saved views: view hints kept in a group, found by position or ID, stored from a
// scene's current state, and put back on a view.
#include "CViewInfo.h"
#include "DETException.h"
#include "model/D3ModelWalk.h"

namespace {

// The position of the first member for which f(view hints) is true; *found receives it.
template <class F>
TQ3GroupPosition FindMember(TQ3GroupObject group, D3ViewHints* found, F&& matches) {
  // Members are visited in group order and the first match wins. *found is written only on a
  // match, so a failed search leaves the caller's handle as it was.
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
    D3ViewHints viewHints;
    Q3Group_GetPositionObject(group, position, viewHints.Receive());
    // A member that can't be fetched is passed over before the test runs, so it doesn't count
    // towards an index in GetViewHintsAt.
    if (!viewHints.Get() || !matches(viewHints)) continue;
    if (found) *found = std::move(viewHints);
    return position;
  }
  return nullptr;
}

// A view without a caption writes the empty string, so old text doesn't linger in the caller's
// field. The field needs 256 bytes, the length byte included.
void PutCaption(const D3ViewHints& viewHints, StringPtr caption) {
  if (!caption) return;
  // The callers' fields hold 255 characters: a longer caption is cut there.
  PStrFromStd(viewHints.GetCaption().value_or(std::string()), caption, 255);
}

}  // namespace

TQ3GroupPosition D3Model::GetViewHintsAt(std::int32_t index, D3ViewHints* viewHints) const {
  if (index < 0) return nullptr;
  std::int32_t at = 0;
  // The counter works because FindMember calls the test once per fetched member, in order: for
  // index 2 it compares 0, 1, then 2 and stops. An index past the end runs out of members and
  // gives null.
  return FindMember(viewHints_.Get(), viewHints, [&](const D3ViewHints&) { return at++ == index; });
}

// IDs are not kept unique by the two AddViewHints methods, so with duplicates the earliest in the
// group is the one found.
TQ3GroupPosition D3Model::FindViewHints(std::int16_t id, D3ViewHints* viewHints) const {
  return FindMember(viewHints_.Get(), viewHints, [&](const D3ViewHints& v) { return v.GetID() == id; });
}

// Each output may be null when it isn't wanted, and none is touched when the index names no view.
bool D3Model::GetViewHintsInfoAt(std::int32_t index, std::int16_t* id, StringPtr caption, bool* saved) const {
  D3ViewHints viewHints;
  if (!GetViewHintsAt(index, &viewHints)) return false;
  if (id) *id = viewHints.GetID();
  PutCaption(viewHints, caption);
  if (saved) *saved = viewHints.IsSaved();
  return true;
}

bool D3Model::GetViewHintsInfo(std::int16_t id, StringPtr caption, bool* saved) const {
  D3ViewHints viewHints;
  if (!FindViewHints(id, &viewHints)) return false;
  PutCaption(viewHints, caption);
  if (saved) *saved = viewHints.IsSaved();
  return true;
}

bool D3Model::GetViewHintsDimensions(std::int16_t id, TQ3Uns32* width, TQ3Uns32* height) const {
  D3ViewHints viewHints;
  TQ3Boolean on = kQ3False;
  // The stored dimensions count only while their state is on; otherwise the answer is false and
  // the outputs stay unwritten.
  if (!FindViewHints(id, &viewHints) || Q3ViewHints_GetDimensionsState(viewHints.Get(), &on) != kQ3Success || !on)
    return false;
  return Q3ViewHints_GetDimensions(viewHints.Get(), width, height) == kQ3Success;
}

void D3Model::SetViewHintsCaption(std::int32_t index, const char* caption) {
  D3ViewHints viewHints;
  // The handle refers to the very object in the group, so the new caption needs no storing back.
  // An index that names no view is ignored.
  if (GetViewHintsAt(index, &viewHints)) viewHints.SetCaption(caption);
}

// Replaces the view with this ID or appends a new one. The new hints are made and checked before
// the scene's number or the group changes, so a failure there leaves both alone.
void D3Model::StoreViewHints(D3ModelScene& scene, std::int16_t id, const char* caption) {
  D3ViewHints made(scene.MakeViewHints());
  ThrowIfNilWithMessage(made.Get(), Str255("D3Model::StoreViewHints"));
  scene.SetViewNumber(id);
  made.SetID(id);
  D3ViewHints old;
  if (const TQ3GroupPosition position = FindViewHints(id, &old)) {
    // A replaced view keeps its saved mark, its caption and its position in the group, so indexes
    // held by callers still fit; the caption argument is not used here.
    made.SetSaved(old.IsSaved());
    made.SetCaptionObject(old.GetCaptionObject().Get());
    ThrowIfFalse(Q3Group_SetPositionObject(viewHints_.Get(), position, made.Get()) == kQ3Success,
                 Str255("D3Model::StoreViewHints"));
    return;
  }
  if (caption) {
    made.SetSaved(true);
    made.SetCaption(caption);
  }
  ThrowIfNilWithMessage(Q3Group_AddObject(viewHints_.Get(), made.Get()), Str255("D3Model::StoreViewHints"));
}

void D3Model::AddViewHintsFromView(const CViewInfo& view, const CRayTracer& lightSettings) {
  const D3ViewHints made(view, lightSettings, *this);
  ThrowIfNilWithMessage(Q3Group_AddObject(viewHints_.Get(), made.Get()), Str255("D3Model::AddViewHintsFromView"));
  // Done after the group has accepted the hints, so a failed add doesn't leave the model pointing
  // at a view it lacks.
  if (view.current) modelViewNumber_ = made.GetID();
}

void D3Model::AddViewHintsFromScene(const VLViewTransform& transform, const CRayTracer& lightSettings,
                                    std::int16_t id) {
  const D3ViewHints made(transform, lightSettings, id, *this);
  ThrowIfNilWithMessage(Q3Group_AddObject(viewHints_.Get(), made.Get()), Str255("D3Model::AddViewHintsFromScene"));
}

void D3Model::ClearViewHints() {
  // The group is emptied but stays in use; the scenes are told afterwards, when no stored view can
  // be found any more.
  Q3Group_EmptyObjects(viewHints_.Get());
  ForEachScene([](D3ModelScene& scene) { scene.ForgetViewHints(); });
}

bool D3Model::ApplyViewHints(std::int16_t id, TQ3ViewObject view) const {
  D3ViewHints viewHints;
  if (!FindViewHints(id, &viewHints)) return false;
  D3Object lightGroup;
  Q3ViewHints_GetLightGroup(viewHints.Get(), lightGroup.Receive());
  if (lightGroup.Get()) {
    // The view gets copies of the lights, and below of the camera, so that later changes made
    // through the view don't alter the saved ones. Hints without lights or camera leave the view's
    // own in place.
    D3Object copy(CopyLightGroup(lightGroup.Get()));
    ThrowIfNilWithMessage(copy.Get(), Str255("D3Model::ApplyViewHints"));
    Q3View_SetLightGroup(view, copy.Get());
  }
  D3Object camera;
  Q3ViewHints_GetCamera(viewHints.Get(), camera.Receive());
  if (camera.Get()) {
    D3Object duplicate(Q3Object_Duplicate(camera.Get()));
    ThrowIfNilWithMessage(duplicate.Get(), Str255("D3Model::ApplyViewHints"));
    Q3View_SetCamera(view, duplicate.Get());
  }
  // Whatever the view now shows, its camera and lights carry the saved view's number.
  D3Object viewLights;
  // Fetched back from the view instead of reusing the copies, because either may be the view's
  // earlier object when the hints held none.
  Q3View_GetLightGroup(view, viewLights.Receive());
  D3SetViewNumber(viewLights.Get(), id);
  D3Object viewCamera;
  Q3View_GetCamera(view, viewCamera.Receive());
  D3SetViewNumber(viewCamera.Get(), id);
  return true;
}

// The group is new but its members are the same view hints objects, so editing one shows in the
// model too. The caller owns the result.
TQ3GroupObject D3Model::CopyViewHintsGroup() const {
  D3Object group(Q3Group_New());
  if (!group.Get()) return nullptr;
  bool ok = true;
  D3ForEachMember(viewHints_.Get(), [&](TQ3Object member, TQ3GroupPosition) {
    // The add stands before ok so that it still runs after a failure. One failed add makes the
    // whole result null, and the handle then releases the partial group.
    ok = Q3Group_AddObject(group.Get(), member) && ok;
  });
  return ok ? group.Detach() : nullptr;
}
