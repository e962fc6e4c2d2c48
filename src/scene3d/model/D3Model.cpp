/*
 * Keeps the objects, the lights and the cached bounds of a model in step with the scenes and saved
 * views that use them. Code here that changes the objects group clears boundsValid_, and GetBounds
 * measures again when next asked. Lights added to or removed from lights_ are passed on to each
 * scene and each saved view. Clear, AppendModel, Translate and ScaleLightBrightness notify by
 * themselves, while AddObject, RemoveObject, ClearObjects and AddLights leave that to the caller,
 * so that many edits can share one notification.
 */
#include "model/D3Model.h"
#include "model/D3ModelWalk.h"

#include <algorithm>

#include "DETException.h"

namespace {

// Runs inside the constructor's initialiser list, so a group that cannot be made raises the error
// before the constructor body uses any of them.
TQ3GroupObject NewGroupOrThrow(TQ3GroupObject group) {
  ThrowIfNilWithMessage(group, Str255("D3Model::D3Model"));
  return group;
}

// One recorder serves all models, which is why it is handed the model along with the camera.
D3Model::WalkThroughRecorder gWalkThroughRecorder = nullptr;

// The lights whose place the model moves and whose brightness it scales.
bool IsPlacedLight(TQ3Object light) {
  return Q3Object_IsType(light, kQ3LightTypePoint) || Q3Object_IsType(light, kQ3LightTypeSpot);
}

}  // namespace

// ---- Construction ----

D3Model::D3Model(D3CountScenesProc countScenes, D3GetSceneProc getScene, void* context)
    : D3Consultant(nullptr),
      countScenes_(countScenes),
      getScene_(getScene),
      context_(context),
      objects_(NewGroupOrThrow(Q3DisplayGroup_New())),
      backdrop_(NewGroupOrThrow(Q3DisplayGroup_New())),
      lights_(NewGroupOrThrow(Q3LightGroup_New())),
      viewHints_(NewGroupOrThrow(Q3Group_New())),
      otherViewHints_(NewGroupOrThrow(Q3Group_New())),
      lengthFormat_(gLengthFormat),
      angleFormat_(gAngleFormat) {
  Q3Matrix4x4_SetScale(&documentFlip_, 1, -1, 1);
  RebuildMatrices();
  // Goes to TellObservers rather than NotifyObservers, so a movie change leaves changeCount_
  // alone.
  movie_.SetChangeListener([this] { TellObservers(); });
}

// The handles, the five groups and the movie go with their members.
D3Model::~D3Model() = default;

// The axes are the rows because points multiply from the left: with the default axes the model
// point (0, 1, 0) picks row 1 and lands on north, (0, 0, -1). The kept bounds are in the model's
// frame, so new axes make them stale.
void D3Model::RebuildMatrices() {
  const TQ3Vector3D* rows[] = {&east_, &north_, &up_};
  for (int r = 0; r < 3; ++r) {
    modelToWorld_.value[r][0] = rows[r]->x;
    modelToWorld_.value[r][1] = rows[r]->y;
    modelToWorld_.value[r][2] = rows[r]->z;
    modelToWorld_.value[r][3] = 0;
  }
  modelToWorld_.value[3][0] = origin_.x;
  modelToWorld_.value[3][1] = origin_.y;
  modelToWorld_.value[3][2] = origin_.z;
  modelToWorld_.value[3][3] = 1;
  // Gives the inverse a defined value even if the inversion writes nothing.
  Q3Matrix4x4_SetIdentity(&worldToModel_);
  Q3Matrix4x4_Invert(&modelToWorld_, &worldToModel_);
  boundsValid_ = false;
}

void D3Model::SetAxes(const TQ3Vector3D& up, const TQ3Vector3D& north, const TQ3Vector3D& forward) {
  up_ = up;
  north_ = north;
  forward_ = forward;
  RebuildMatrices();
}

// ---- Scenes and notification ----

std::int32_t D3Model::SceneCount() const { return countScenes_ ? std::max(countScenes_(context_), 0) : 0; }

D3ModelScene* D3Model::SceneAt(std::int32_t index) const { return getScene_ ? getScene_(context_, index) : nullptr; }

void D3Model::NotifyObservers() {
  // Counted before the observers are told, so an observer that reads ChangeCount already sees the
  // new value.
  ++changeCount_;
  TellObservers();
}

// The observers hear of a change; the count moves only where what the scenes draw changed (a
// change of the walk-through is told with the count as it was, so no scene draws again).
void D3Model::TellObservers() {
  notifying_ = true;
  // A destructor clears the flag, so it also drops when an observer throws.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{notifying_};
  Notify();
}

void D3Model::SetWalkThroughRecorder(WalkThroughRecorder recorder) { gWalkThroughRecorder = recorder; }

void D3Model::RecordWalkThroughFrame(TQ3CameraObject camera) {
  if (gWalkThroughRecorder && camera) gWalkThroughRecorder(*this, camera);
}

// ---- Objects ----

void D3Model::AddObject(std::unique_ptr<D3Object> handle) {
  if (!handle) return;
  // The group comes first: if it refuses the object, the error leaves the handle list as it was
  // and the handle is deleted on the way out.
  ThrowIfNilWithMessage(Q3Group_AddObject(objects_.Get(), handle->Get()), Str255("D3Model::AddObject"));
  handles_.push_back(std::move(handle));
  boundsValid_ = false;
}

D3Model::HandleList::iterator D3Model::RemoveObject(const D3Object& handle) {
  TQ3GroupPosition position = nullptr;
  if (!handle.Get() || Q3Group_GetFirstObjectPosition(objects_.Get(), handle.Get(), &position) != kQ3Success ||
      !position)
    return handles_.end();
  // The group hands its reference to the caller on removal; this local releases it at the end of
  // the method.
  D3Object removed(Q3Group_RemovePosition(objects_.Get(), position));
  boundsValid_ = false;
  // Compares the handle's address, not its scene object, so another handle on the same object is
  // not taken for it. The erase deletes the handle, so the caller's reference to it is dead
  // afterwards.
  const auto it = std::find_if(handles_.begin(), handles_.end(), [&](const auto& h) { return h.get() == &handle; });
  return it == handles_.end() ? handles_.end() : handles_.erase(it);
}

void D3Model::Clear() {
  Q3Group_EmptyObjects(backdrop_.Get());
  Q3Group_EmptyObjects(objects_.Get());
  boundsValid_ = false;
  RemoveAllLights();
  ClearViewHints();
  NotifyObservers();
}

void D3Model::ClearObjects() {
  Q3Group_EmptyObjects(backdrop_.Get());
  Q3Group_EmptyObjects(objects_.Get());
  handles_.clear();
  boundsValid_ = false;
  RemoveAllLights();
}

void D3Model::AppendModel(const D3Model& other) {
  bool added = false;
  D3ForEachMember(other.backdrop_.Get(), [&](TQ3Object member, TQ3GroupPosition) {
    if (Q3Group_AddObject(backdrop_.Get(), member)) added = true;
  });
  TQ3Uns32 count = 0, otherCount = 0;
  Q3Group_CountObjects(objects_.Get(), &count);
  Q3Group_CountObjects(other.objects_.Get(), &otherCount);
  if (otherCount > 0) {
    if (count == 0) {
      // The other model's objects group becomes this one's, shared.
      objects_.Replace(Q3Shared_GetReference(other.objects_.Get()));
      added = true;
    } else {
      // The other group goes in as a single nested member: 5 objects here and 3 there make 6
      // members, not 8. It stands ahead of a translation this model may carry in its first place,
      // since a transform affects only what is submitted after it.
      TQ3GroupPosition first = nullptr;
      Q3Group_GetFirstPosition(objects_.Get(), &first);
      if (Q3Group_AddObjectBefore(objects_.Get(), first, other.objects_.Get())) added = true;
    }
    boundsValid_ = false;
  }
  bool lightsAdded = false;
  D3ForEachMember(other.lights_.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    if (Q3Group_AddObject(lights_.Get(), light)) lightsAdded = true;
  });
  if (lightsAdded) {
    // Every scene and saved view takes the new set of model lights.
    ForEachScene([](D3ModelScene& scene) {
      scene.RemoveModelLights();
      scene.AddModelLights();
    });
    ForEachViewHints([this](D3ViewHints& viewHints) {
      viewHints.RemoveModelLights(*this);
      viewHints.AddModelLights(*this);
    });
  }
  if (added || lightsAdded) NotifyObservers();
}

TQ3Status D3Model::Submit(TQ3ViewObject view) const {
  if (Q3Object_Submit(backdrop_.Get(), view) != kQ3Success) return kQ3Failure;
  return Q3Object_Submit(objects_.Get(), view);
}

// ---- Lights ----

bool D3Model::IsModelLight(TQ3Object light) const {
  TQ3GroupPosition position = nullptr;
  // Success with a null position also counts as not found. The match is by identity, so a
  // duplicate of a model light is not a model light.
  return light && Q3Group_GetFirstObjectPosition(lights_.Get(), light, &position) == kQ3Success && position;
}

void D3Model::AddModelLightsTo(TQ3GroupObject lightGroup) const {
  D3ForEachMember(lights_.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    TQ3GroupPosition there = nullptr;
    // The lookup keeps a light from entering the group twice, so calling this again adds nothing.
    if (Q3Group_GetFirstObjectPosition(lightGroup, light, &there) != kQ3Success || !there)
      Q3Group_AddObject(lightGroup, light);
  });
}

void D3Model::RemoveModelLightsFrom(TQ3GroupObject lightGroup) const {
  D3ForEachMember(lights_.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    TQ3GroupPosition there = nullptr;
    // Loops because the same light can sit in the group more than once: with two entries it
    // removes twice and the third lookup ends it. The temporary D3Object releases the reference
    // each removal returns.
    while (Q3Group_GetFirstObjectPosition(lightGroup, light, &there) == kQ3Success && there)
      D3Object(Q3Group_RemovePosition(lightGroup, there));
  });
}

// Model lights are shared so that IsModelLight and RemoveModelLightsFrom still recognise them in
// the copy; the others are duplicated so that editing the copy leaves the source's lights alone.
// One failure makes the whole result null, and the partly filled group is released with its
// D3Object.
TQ3GroupObject D3Model::CopyLightGroup(TQ3GroupObject source) const {
  D3Object copy(Q3LightGroup_New());
  if (!copy.Get()) return nullptr;
  bool ok = true;
  D3ForEachMember(source, [&](TQ3Object light, TQ3GroupPosition) {
    if (IsModelLight(light)) {
      ok = Q3Group_AddObject(copy.Get(), light) && ok;
    } else {
      D3Object duplicate(Q3Object_Duplicate(light));
      ok = duplicate.Get() && Q3Group_AddObject(copy.Get(), duplicate.Get()) && ok;
    }
  });
  return ok ? copy.Detach() : nullptr;
}

void D3Model::AddLights(TQ3GroupObject group) {
  bool added = false;
  D3ForEachMember(group, [&](TQ3Object light, TQ3GroupPosition) {
    if (Q3Group_AddObject(lights_.Get(), light)) added = true;
  });
  if (!added) return;
  ForEachScene([](D3ModelScene& scene) { scene.AddModelLights(); });
  ForEachViewHints([this](D3ViewHints& viewHints) { viewHints.AddModelLights(*this); });
}

void D3Model::RemoveAllLights() {
  ForEachScene([](D3ModelScene& scene) { scene.RemoveModelLights(); });
  ForEachViewHints([this](D3ViewHints& viewHints) { viewHints.RemoveModelLights(*this); });
  // Emptied last: RemoveModelLightsFrom walks lights_ to learn what to take out, and would find
  // nothing in an empty group.
  Q3Group_EmptyObjects(lights_.Get());
}

// Factors compound on the stored brightness: 1.0 scaled by 0.5 and then by 2 is 1.0 again, but
// after a factor of 0 no later factor brings the light back. Lights of other kinds keep their
// brightness.
void D3Model::ScaleLightBrightness(float factor) {
  bool changed = false;
  D3ForEachMember(lights_.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    float brightness = 0;
    if (!IsPlacedLight(light) || Q3Light_GetBrightness(light, &brightness) != kQ3Success) return;
    if (Q3Light_SetBrightness(light, brightness * factor) == kQ3Success) changed = true;
  });
  if (changed) NotifyObservers();
}

// ---- Placement and bounds ----

void D3Model::Translate(const TQ3Vector3D& amounts) {
  // The amounts count along the model's axes, the offset in world coordinates: with the default
  // axes, (1, 2, 3) becomes (1, 3, -2).
  TQ3Vector3D offset{0, 0, 0}, part;
  Q3Vector3D_Add(&offset, Q3Vector3D_Scale(&east_, amounts.x, &part), &offset);
  Q3Vector3D_Add(&offset, Q3Vector3D_Scale(&north_, amounts.y, &part), &offset);
  Q3Vector3D_Add(&offset, Q3Vector3D_Scale(&up_, amounts.z, &part), &offset);

  // The translation lives in the first object of the objects group, so translating again
  // changes it rather than stacking transforms.
  TQ3GroupPosition first = nullptr;
  Q3Group_GetFirstPosition(objects_.Get(), &first);
  D3Object object;
  if (first) Q3Group_GetPositionObject(objects_.Get(), first, object.Receive());
  if (object.IsType(kQ3TransformTypeTranslate)) {
    TQ3Vector3D translation;
    Q3TranslateTransform_Get(object.Get(), &translation);
    Q3Vector3D_Add(&translation, &offset, &translation);
    Q3TranslateTransform_Set(object.Get(), &translation);
  } else if (object.IsType(kQ3TransformTypeMatrix)) {
    TQ3Matrix4x4 matrix, shift;
    Q3MatrixTransform_Get(object.Get(), &matrix);
    Q3Matrix4x4_SetTranslate(&shift, offset.x, offset.y, offset.z);
    // The shift is multiplied on the right, so it acts after the matrix and is not scaled or
    // turned by it: with a matrix that doubles sizes, an offset of 5 still moves the model by 5,
    // not 10.
    Q3Matrix4x4_Multiply(&matrix, &shift, &matrix);
    D3Object replacement(Q3MatrixTransform_New(&matrix));
    ThrowIfNilWithMessage(replacement.Get(), Str255("D3Model::Translate"));
    Q3Group_SetPositionObject(objects_.Get(), first, replacement.Get());
  } else {
    D3Object translate(Q3TranslateTransform_New(&offset));
    ThrowIfNilWithMessage(translate.Get(), Str255("D3Model::Translate"));
    // A transform affects only what follows it, so it must stand before the first object to move
    // them all. In an empty group it simply becomes the first member.
    const TQ3GroupPosition added = first ? Q3Group_AddObjectBefore(objects_.Get(), first, translate.Get())
                                         : Q3Group_AddObject(objects_.Get(), translate.Get());
    ThrowIfNilWithMessage(added, Str255("D3Model::Translate"));
  }
  boundsValid_ = false;

  // The lights are in a group of their own, out of reach of the transform above, so each one with
  // a location is moved by the same offset.
  D3ForEachMember(lights_.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    TQ3Point3D location;
    if (Q3Object_IsType(light, kQ3LightTypePoint) && Q3PointLight_GetLocation(light, &location) == kQ3Success) {
      Q3Point3D_Vector3D_Add(&location, &offset, &location);
      Q3PointLight_SetLocation(light, &location);
    } else if (Q3Object_IsType(light, kQ3LightTypeSpot) && Q3SpotLight_GetLocation(light, &location) == kQ3Success) {
      Q3Point3D_Vector3D_Add(&location, &offset, &location);
      Q3SpotLight_SetLocation(light, &location);
    }
  });
  NotifyObservers();
}

TQ3Status D3Model::ComputeBounds(const TQ3Matrix4x4& matrix, TQ3BoundingBox* box) const {
  D3Object view(Q3View_New());
  if (!view.Get() || Q3View_StartBoundingBox(view.Get(), kQ3ComputeBoundsExact) != kQ3Success) return kQ3Failure;
  TQ3Uns32 count = 0;
  Q3Group_CountObjects(objects_.Get(), &count);
  TQ3ViewStatus status;
  // The library may ask for another pass before it has the box, and each pass must submit the same
  // things; the count is therefore read once, before the loop.
  do {
    Q3MatrixTransform_Submit(&matrix, view.Get());
    if (count > 0) {
      Q3Object_Submit(objects_.Get(), view.Get());
    } else {
      // An empty model stands for a 100-unit box on the model's origin.
      const TQ3BoxData standIn{{-50, -50, 0}, {0, 0, 100}, {0, 100, 0}, {100, 0, 0}, nullptr, nullptr};
      // The transform submitted last acts on the box first, so the box goes from model to world
      // and then through the given matrix. When GetBounds passes worldToModel_ the two cancel, and
      // the result runs from (-50, -50, 0) to (50, 50, 100).
      Q3MatrixTransform_Submit(&modelToWorld_, view.Get());
      Q3Box_Submit(&standIn, view.Get());
    }
    status = Q3View_EndBoundingBox(view.Get(), box);
  } while (status == kQ3ViewStatusRetraverse);
  // A cancelled or failed pass counts as failure; the box is meaningful only on success.
  return status == kQ3ViewStatusDone ? kQ3Success : kQ3Failure;
}

// Measures into a local box, so a failed pass leaves the previous bounds in place (all zero at
// first). The flag then stays false and the next call tries again.
const TQ3BoundingBox& D3Model::GetBounds() {
  if (!boundsValid_) {
    TQ3BoundingBox box{};
    if (ComputeBounds(worldToModel_, &box) == kQ3Success) {
      bounds_ = box;
      boundsValid_ = true;
    }
  }
  return bounds_;
}

// The orthographic pair is converted at each reading, so it follows the model unit: the default
// 30.48 metres reads as 100 when the unit is feet. The perspective pair is passed through
// unconverted.
void D3Model::GetCameraFraming(std::int32_t cameraKind, float* width, float* height) const {
  if (cameraKind == 0) {
    *width = perspectiveWidth_;
    *height = perspectiveHeight_;
  } else {
    *width = MetresToModel(orthographicWidth_);
    *height = MetresToModel(orthographicHeight_);
  }
}

// The inverse of GetCameraFraming, so width and height must come in the units that method gives
// for the same kind. Nothing is notified.
void D3Model::SetCameraFraming(std::int32_t cameraKind, float width, float height) {
  if (cameraKind == 0) {
    perspectiveWidth_ = width;
    perspectiveHeight_ = height;
  } else {
    orthographicWidth_ = ModelToMetres(width);
    orthographicHeight_ = ModelToMetres(height);
  }
}
