#include "file/D3ModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "D3TMaterialList.h"
#include "DETException.h"
#include "Refusal.h"
#include "camera/D3Camera.h"
#include "camera/D3VectorOps.h"
#include "elements/D3CustomElements.h"
#include "elements/D3ModelPreferences.h"
#include "elements/D4CustomAttributes.h"
#include "geometry/D3GroupEditing.h"
#include "model/D3ModelWalk.h"

namespace {

// ---- Shared ----

bool IsFinite(const TQ3Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// In double precision: the frame check below compares products of three lengths.
double PreciseLength(const TQ3Vector3D& v) {
  return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// The model's preferences as the settings set's Preferences element carries them.
D3ModelPreferences PreferencesOf(D3Model& model) {
  D3ModelPreferences prefs;
  Boolean flag = true;
  model.GetPref(kD3PrefTypeColor, kD3PrefSkyColor, &prefs.skyColor);
  model.GetPref(kD3PrefTypeColor, kD3PrefGroundColor, &prefs.groundColor);
  model.GetPref(kD3PrefTypeBoolean, kD3PrefGroundPlaneVisible, &flag);
  prefs.groundPlaneVisible = flag != 0;
  model.GetPref(kD3PrefTypeBoolean, kD3PrefSkyVisible, &flag);
  prefs.skyVisible = flag != 0;
  model.GetPref(kD3PrefTypeBoolean, kD3PrefGroundVisible, &flag);
  prefs.groundVisible = flag != 0;
  model.GetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &prefs.lengthFormat);
  model.GetPref(kD3PrefTypeFormat, kD3PrefAngleFormat, &prefs.angleFormat);
  return prefs;
}

void ApplyPreferences(D3Model& model, const D3ModelPreferences& prefs) {
  model.SetPref(kD3PrefTypeColor, kD3PrefSkyColor, &prefs.skyColor);
  model.SetPref(kD3PrefTypeColor, kD3PrefGroundColor, &prefs.groundColor);
  const Boolean flags[] = {prefs.groundPlaneVisible, prefs.skyVisible, prefs.groundVisible};
  model.SetPref(kD3PrefTypeBoolean, kD3PrefGroundPlaneVisible, &flags[0]);
  model.SetPref(kD3PrefTypeBoolean, kD3PrefSkyVisible, &flags[1]);
  model.SetPref(kD3PrefTypeBoolean, kD3PrefGroundVisible, &flags[2]);
  model.SetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &prefs.lengthFormat);
  model.SetPref(kD3PrefTypeFormat, kD3PrefAngleFormat, &prefs.angleFormat);
}

// ---- Writing ----

// The settings set: scale, axes, preferences and version, in the order older readers expect.
D3Object MakeSettingsSet(D3Model& model, const D3ModelPreferences* prefs) {
  D3Object set(Q3Set_New());
  ThrowIfNilWithMessage(set.Get(), Str255("D3ModelFile::WriteModel"));
  UnitBase unit = gFeet;
  model.GetPref(kD3PrefTypeUnit, kD3PrefModelUnit, &unit);
  const TQ3Float64 scale = unit.Ratio(gMeters);
  TQ3Vector3D up{}, north{}, forward{};
  model.GetPref(kD3PrefTypeVector, kD3PrefUp, &up);
  model.GetPref(kD3PrefTypeVector, kD3PrefNorth, &north);
  model.GetPref(kD3PrefTypeVector, kD3PrefForward, &forward);
  const D3Version version{D3ModelFile::kVersionMajor, D3ModelFile::kVersionMinor};
  // An element whose class did not register is left out, as readers do without it.
  const auto add = [&](TQ3ElementType type, const void* data) {
    if (type != 0 && Q3Set_Add(set.Get(), type, data) != kQ3Success)
      ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::WriteModel"));
  };
  add(D4AttributeType(kD4ScaleAttribute), &scale);
  add(D3UpVectorElement::Type(), &up);
  add(D3NorthVectorElement::Type(), &north);
  add(D3ForwardDirectionElement::Type(), &forward);
  add(D3PreferencesElement::Type(), &prefs);
  add(D3VersionElement::Type(), &version);
  return set;
}

// The view hints written after the movie: each open scene's current view, the saved ones, the others.
D3Object CollectViewHints(const D3Model& model) {
  D3Object group(Q3Group_New());
  ThrowIfNilWithMessage(group.Get(), Str255("D3ModelFile::WriteModel"));
  const auto add = [&](TQ3Object viewHints) {
    if (!Q3Group_AddObject(group.Get(), viewHints))
      ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::WriteModel"));
  };
  const std::int32_t scenes = model.SceneCount();
  for (std::int32_t i = 0; i < scenes; ++i) {
    D3ModelScene* scene = model.SceneAt(i);
    if (!scene) continue;
    D3Object made(scene->MakeViewHints());
    if (made.Get()) add(made.Get());
  }
  D3ForEachMember(model.ViewHintsGroup(), [&](TQ3Object member, TQ3GroupPosition) {
    D3ViewHints viewHints(Q3Shared_GetReference(member));
    if (viewHints.IsSaved()) add(member);
  });
  D3ForEachMember(model.OtherViewHints(), [&](TQ3Object member, TQ3GroupPosition) { add(member); });
  return group;
}

TQ3Uns32 CountMembers(TQ3GroupObject group) {
  TQ3Uns32 count = 0;
  if (group) Q3Group_CountObjects(group, &count);
  return count;
}

// ---- Reading ----

// The record the Preferences element reads into. It lives as long as the program: the element
// keeps a pointer to it in whatever set it was read into, and that set may live on in the model.
D3ModelPreferences& ReadingRecord() {
  static D3ModelPreferences record;
  return record;
}

// Names the record in gModelBeingRead while a file is read, and no longer on any exit.
class PreferencesReading {
 public:
  explicit PreferencesReading(D3Model& model) {
    ReadingRecord() = PreferencesOf(model);
    gModelBeingRead = &ReadingRecord();
  }
  ~PreferencesReading() { gModelBeingRead = nullptr; }
  PreferencesReading(const PreferencesReading&) = delete;
  PreferencesReading& operator=(const PreferencesReading&) = delete;
  // True once, when the element has taken the record.
  bool TakeConsumed() {
    if (applied_ || gModelBeingRead) return false;
    applied_ = true;
    return true;
  }

 private:
  bool applied_ = false;
};

// Progress by position: the first pass over the file reports 0 to 0.5, later passes 0.5 to 1.
struct ReadProgress {
  const D3ProgressProc* progress = nullptr;
  int passes = 0;
  float lastFraction = 0;
};

TQ3Status ReadIdle(TQ3FileObject file, const void* data) {
  auto* state = static_cast<ReadProgress*>(const_cast<void*>(data));
  if (!state || !state->progress || !*state->progress) return kQ3Success;
  const float fraction = D3ModelFile::ReadFraction(file);
  if (fraction < state->lastFraction) ++state->passes;
  state->lastFraction = fraction;
  const float reported = state->passes == 0 ? fraction * 0.5f : fraction * 0.5f + 0.5f;
  return (*state->progress)(reported) ? kQ3Success : kQ3Failure;
}

// The settings set: scale, then the axes; anything that would make the unit or the orientation
// unusable is ignored.
void ReadSettings(D3Model& model, TQ3SetObject set) {
  TQ3Float64 scale = 0;
  if (Q3Set_Get(set, D4AttributeType(kD4ScaleAttribute), &scale) == kQ3Success) {
    const double factor = gMeters.factor * scale;
    if (std::isfinite(scale) && scale > 0 && std::isfinite(factor) && factor > 0) {
      const UnitBase unit{UnitBase::kLengthKind, factor};
      model.SetPref(kD3PrefTypeUnit, kD3PrefModelUnit, &unit);
    }
  }
  TQ3Vector3D up{}, north{}, forward{};
  const bool hasUp = Q3Set_Get(set, D3UpVectorElement::Type(), &up) == kQ3Success;
  const bool hasNorth = Q3Set_Get(set, D3NorthVectorElement::Type(), &north) == kQ3Success;
  const bool hasForward = Q3Set_Get(set, D3ForwardDirectionElement::Type(), &forward) == kQ3Success;
  if (!hasUp || (!hasNorth && !hasForward)) return;
  if (!hasNorth) north = Negated(forward);
  if (!hasForward) forward = Negated(north);
  TQ3Vector3D east{};
  model.GetPref(kD3PrefTypeVector, kD3PrefEast, &east);
  if (!D3ModelFile::IsSoundOrientation(east, up, north, forward)) return;
  model.SetAxes(up, north, forward);
}

bool IsPointOrSpot(TQ3Object light) {
  const TQ3ObjectType type = Q3Light_GetType(light);
  return type == kQ3LightTypePoint || type == kQ3LightTypeSpot;
}

// Lights of a saved view read from a file: directions normalised, a light of no direction aimed
// along the default sun, and the default ambient light and sun added where missing.
void CompleteLights(D3Model& model, D3LightGroup& lights) {
  lights.NormalizeDirections();
  TQ3Vector3D sun{0, 0, -1};
  model.GetPref(kD3PrefTypeVector, kD3PrefDefaultSunDirection, &sun);
  D3ForEachMember(lights.Get(), [&](TQ3Object light, TQ3GroupPosition) {
    const TQ3ObjectType type = Q3Light_GetType(light);
    TQ3Vector3D direction{};
    if (type == kQ3LightTypeDirectional && Q3DirectionalLight_GetDirection(light, &direction) == kQ3Success &&
        !(IsFinite(direction) && PreciseLength(direction) > 0))
      Q3DirectionalLight_SetDirection(light, &sun);
    if (type == kQ3LightTypeSpot && Q3SpotLight_GetDirection(light, &direction) == kQ3Success &&
        !(IsFinite(direction) && PreciseLength(direction) > 0))
      Q3SpotLight_SetDirection(light, &sun);
  });
  lights.EnsureDefaultLights(model);
}

// A view hints whose camera cannot be looked through loses the camera before any scene applies it.
bool HasSoundCamera(TQ3ViewHintsObject viewHints) {
  D3Object camera;
  Q3ViewHints_GetCamera(viewHints, camera.Receive());
  if (!camera.Get()) return false;
  TQ3CameraPlacement placement{};
  if (Q3Camera_GetPlacement(camera.Get(), &placement) == kQ3Success && D3IsSoundPlacement(placement)) return true;
  Q3ViewHints_SetCamera(viewHints, nullptr);
  return false;
}

// The view hints' light group (a new reference); one is made for a view hints that has none.
TQ3GroupObject LightGroupOf(TQ3ViewHintsObject viewHints) {
  D3Object group;
  Q3ViewHints_GetLightGroup(viewHints, group.Receive());
  if (!group.Get()) {
    group.Replace(Q3LightGroup_New());
    ThrowIfNilWithMessage(group.Get(), Str255("D3ModelFile::ReadModel"));
    Q3ViewHints_SetLightGroup(viewHints, group.Get());
  }
  return group.Detach();
}

// Numbers the saved views of a file as they come; the first one brings its point and spot lights
// into the model and, when captioned, an uncaptioned copy of itself as view 1.
class ViewHintsReader {
 public:
  explicit ViewHintsReader(D3Model& model) : model_(model) {}

  void Read(TQ3ViewHintsObject object) {
    if (!HasSoundCamera(object)) {
      Add(model_.OtherViewHints(), object);
      return;
    }
    D3ViewHints viewHints(Q3Shared_GetReference(object));
    D3LightGroup lights(LightGroupOf(object));
    CompleteLights(model_, lights);
    const bool captioned = viewHints.GetCaption().has_value();
    if (viewNumber_ == 1) {
      AddModelLights(lights.Get());
      if (captioned) StoreUncaptionedCopy(viewHints, lights.Get());
    }
    viewHints.SetID(viewNumber_++);
    if (captioned) viewHints.SetSaved(true);
    Add(model_.ViewHintsGroup(), object);
  }

 private:
  void AddModelLights(TQ3GroupObject lights) {
    D3Object placed(Q3Group_New());
    ThrowIfNilWithMessage(placed.Get(), Str255("D3ModelFile::ReadModel"));
    D3ForEachMember(lights, [&](TQ3Object light, TQ3GroupPosition) {
      if (IsPointOrSpot(light)) Q3Group_AddObject(placed.Get(), light);
    });
    model_.AddLights(placed.Get());
  }

  void StoreUncaptionedCopy(const D3ViewHints& viewHints, TQ3GroupObject lights) {
    D3ViewHints copy(Q3Object_Duplicate(viewHints.Get()));
    ThrowIfNilWithMessage(copy.Get(), Str255("D3ModelFile::ReadModel"));
    D3Object copiedLights(model_.CopyLightGroup(lights));
    ThrowIfNilWithMessage(copiedLights.Get(), Str255("D3ModelFile::ReadModel"));
    Q3ViewHints_SetLightGroup(copy.Get(), copiedLights.Get());
    copy.SetCaption(nullptr);
    copy.SetSaved(false);
    copy.SetID(1);
    Add(model_.ViewHintsGroup(), copy.Get());
    viewNumber_ = 2;
  }

  static void Add(TQ3GroupObject group, TQ3Object object) {
    ThrowIfNilWithMessage(Q3Group_AddObject(group, object), Str255("D3ModelFile::ReadModel"));
  }

  D3Model& model_;
  std::int16_t viewNumber_ = 1;
};

}  // namespace

// ---- D3ModelFile ----

float D3ModelFile::ReadFraction(TQ3FileObject file) {
  TQ3Uns32 position = 0, length = 0;
  // A file whose length cannot be told reports half way rather than divide by nothing.
  if (Q3File_GetPosition(file, &position, &length) != kQ3Success || length == 0) return 0.5f;
  return std::min(1.0f, float(double(position) / double(length)));
}

bool D3ModelFile::IsSoundOrientation(const TQ3Vector3D& east, const TQ3Vector3D& up, const TQ3Vector3D& north,
                                     const TQ3Vector3D& forward) {
  for (const TQ3Vector3D* v : {&east, &up, &north, &forward})
    if (!IsFinite(*v) || !(PreciseLength(*v) > 0)) return false;
  // The rows east, north and up of the model-to-world matrix must span space for its inverse.
  const double det = double(east.x) * (double(north.y) * up.z - double(north.z) * up.y) -
                     double(east.y) * (double(north.x) * up.z - double(north.z) * up.x) +
                     double(east.z) * (double(north.x) * up.y - double(north.y) * up.x);
  return std::isfinite(det) && std::fabs(det) > 1e-6 * PreciseLength(east) * PreciseLength(north) * PreciseLength(up);
}

void D3ModelFile::WriteModel(D3Model& model, TQ3FileObject file, D3TMaterialList* materials,
                             const D3ProgressProc& progress) {
  const D3ModelPreferences prefs = PreferencesOf(model);
  const D3Object settings = MakeSettingsSet(model, &prefs);
  const D3Object viewHints = CollectViewHints(model);
  const double total = double(CountMembers(viewHints.Get())) + 1 + double(CountMembers(model.Backdrop())) +
                       double(CountMembers(model.Objects()));
  const auto report = [&](double count) { return !progress || progress(float(count / total)); };

  Q3File_SetIdleMethod(file, nullptr, nullptr);
  D3Object view(Q3View_New());
  ThrowIfNilWithMessage(view.Get(), Str255("D3ModelFile::WriteModel"));
  if (Q3View_StartWriting(view.Get(), file) != kQ3Success)
    ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::WriteModel"));
  bool goOn = true;
  TQ3ViewStatus status = kQ3ViewStatusDone;
  do {
    goOn = report(0);
    Q3Object_Submit(settings.Get(), view.Get());
    if (materials) materials->SubmitMaterials(view.Get());
    model.Movie().Submit(view.Get());
    double count = 1;
    goOn = report(count) && goOn;
    const auto submit = [&](TQ3Object object, TQ3GroupPosition) {
      if (!goOn) return;
      Q3Object_Submit(object, view.Get());
      goOn = report(++count);
    };
    D3ForEachMember(viewHints.Get(), submit);
    D3ForEachMember(model.Backdrop(), submit);
    D3ForEachMember(model.Objects(), submit);
    status = Q3View_EndWriting(view.Get());
  } while (status == kQ3ViewStatusRetraverse && goOn);
  if (!goOn) ThrowError(kDEErrorUnspecified, Str255("D3ModelFile::WriteModel"));
  if (status != kQ3ViewStatusDone) ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::WriteModel"));
}

namespace {

// The next object of the file. Groups too deep for the scene library are refused by it with its
// own bound, which counts the model's group of objects as well: the bound a file keeps is told.
TQ3Object ReadTopObject(TQ3FileObject file) {
  struct FileBound {
    ~FileBound() {
      if (std::strcmp(vlcore::LastRefusal(), D3GroupNestingRefusal()) == 0)
        vlcore::NoteRefusal(D3GroupNestingRefusal(kD3SceneFileGroupNesting));
    }
  } fileBound;
  return Q3File_ReadObject(file);
}

}  // namespace

bool D3ModelFile::ReadModel(D3Model& model, TQ3FileObject file, const D3ProgressProc& progress) {
  model.ClearObjects();
  model.ClearViewHints();

  ReadProgress state;
  state.progress = &progress;
  Q3File_SetIdleMethod(file, &ReadIdle, &state);
  struct IdleRemoval {
    TQ3FileObject file;
    ~IdleRemoval() { Q3File_SetIdleMethod(file, nullptr, nullptr); }
  } idleRemoval{file};
  PreferencesReading prefs(model);
  // The objects read so far stay in the model however reading ends (a damaged object, a stop, the
  // scene library's error raised through its handler): its bounds are taken anew from them.
  struct BoundsRenewal {
    D3Model& model;
    ~BoundsRenewal() { model.InvalidateBounds(); }
  } boundsRenewal{model};

  ViewHintsReader viewHints(model);
  const TQ3ObjectType movieType = D3MovieSequenceClass::Type();
  while (!Q3File_IsEndOfFile(file)) {
    D3Object object(ReadTopObject(file));
    if (!object.Get()) ThrowError(kDEErrorErrorReadingModelFile, Str255("D3ModelFile::ReadModel"));
    TQ3Object read = object.Get();
    if (Q3Object_IsDrawable(read) && D3GroupNesting(read) > kD3SceneFileGroupNesting) {
      vlcore::NoteRefusal(D3GroupNestingRefusal(kD3SceneFileGroupNesting));
      ThrowError(kDEErrorErrorReadingModelFile, Str255("D3ModelFile::ReadModel"));
    }
    if (movieType != 0 && Q3Object_IsType(read, movieType)) {
      model.Movie().ReadGroup(read);
    } else if (Q3Object_IsDrawable(read)) {
      if (Q3Object_IsType(read, kQ3SharedTypeShape) && Q3Shape_ContainsElement(read, D3BackdropElement::Type()))
        Q3Group_AddObject(model.Backdrop(), read);
      else
        model.AddObject(std::make_unique<D3Object>(object.Detach()));
    } else if (Q3Object_IsType(read, kQ3SharedTypeSet) && !Q3Object_IsType(read, kQ3SetTypeAttribute)) {
      ReadSettings(model, read);
    } else if (Q3Object_IsType(read, kQ3SharedTypeViewHints)) {
      viewHints.Read(read);
    }
    if (prefs.TakeConsumed()) ApplyPreferences(model, ReadingRecord());
  }
  model.InvalidateBounds();  // before the observers hear of the model
  const bool atEnd = Q3File_IsEndOfFile(file) != kQ3False;
  model.NotifyObservers();
  return atEnd;
}
