// The model of one scene document: the scene library objects that make up the scene, the
// backdrop, the lights, the saved views (view hints), the walk-through movie, the model's
// orientation and units, its colours, and the defaults the scene's views and tools ask for
// through the preference chain, which the model ends. Every scene that shows the model observes
// it and is told about each change that notifies.
//
// Implemented in D3Model.cpp (objects, lights, bounds, translation, notification),
// D3ModelPrefs.cpp (the preference questions), D3ModelViewHints.cpp (saved views) and
// D3ModelDescribe.cpp (the contents summary).
#pragma once

#include <cstdint>
#include <vector>
#include <memory>
#include <string>

#include "D3Consultant.h"
#include "D3HandleClasses.h"
#include "DCSubject.h"
#include "Format.h"
#include "PString.h"
#include "UnitBase.h"
#include "model/D3MovieSequence.h"
#include "model/D3ViewHints.h"

struct D3TypeCount;

// The rows of a count table (CountObjectsByType) whose count is not 0, as a sentence lists them:
// "3 transforms, 1 mesh and 2 display groups"; empty when every count is 0.
std::string D3CountedKinds(const D3TypeCount* table, TQ3Uns32 rows);

// What the model needs of a scene that shows it; the rendering scene implements it.
class D3ModelScene {
 public:
  virtual ~D3ModelScene() = default;
  // A new view hints object of the scene's current renderer, camera, lights and attributes; the
  // caller owns the reference.
  virtual TQ3ViewHintsObject MakeViewHints() = 0;
  // The scene's view now shows the saved view of this number.
  virtual void SetViewNumber(std::int16_t number) = 0;
  // Puts the model's lights into, or takes them out of, the scene's light group.
  virtual void AddModelLights() = 0;
  virtual void RemoveModelLights() = 0;
  // The model's saved views were emptied.
  virtual void ForgetViewHints() = 0;
};

// How the model reaches the scenes that show it: their number, and the scene of a 0-based index.
using D3CountScenesProc = std::int32_t (*)(void* context);
using D3GetSceneProc = D3ModelScene* (*)(void* context, std::int32_t index);

class D3Model : public D3Consultant, public DCSubject {
 public:
  // A scene's translation adds an object for each native one: a node of a linked list cost an
  // allocation of its own beside the handle's.
  using HandleList = std::vector<std::unique_ptr<D3Object>>;

  // Every field at its default, the five groups made; no delegate (the model ends the chain).
  // Raises the scene library's error when a group cannot be made.
  D3Model(D3CountScenesProc countScenes, D3GetSceneProc getScene, void* context);
  ~D3Model() override;

  // ---- Preferences (the keys the catalogue gives the model; the rest go to the base) ----
  // Neither throws: misuse ends in a "CODE ERROR:" programmer message, the value untouched.
  void GetPref(TD3PrefType type, TD3Pref key, void* value) override;
  // Stores keys 0, 4-6, 33-36, 49, 64-67, 69-71, 75, 76. Does not notify.
  void SetPref(TD3PrefType type, TD3Pref key, const void* value) override;

  // ---- Objects ----
  // Takes the handle into the handle list and its object into the objects group. No notification.
  void AddObject(std::unique_ptr<D3Object> handle);
  // Takes the handle's object out of the objects group and deletes the handle with its list
  // entry; answers the list position after it, or the list end when the object is not in the group.
  HandleList::iterator RemoveObject(const D3Object& handle);
  // Empties the backdrop and objects groups, removes all lights and the view hints, then notifies.
  void Clear();
  // Empties the backdrop and objects groups, deletes every handle and removes all lights; no
  // notification.
  void ClearObjects();
  // Takes in another model's backdrop, objects and lights (see D3Model.cpp); notifies when
  // anything was added.
  void AppendModel(const D3Model& other);
  // Submits the backdrop display group, then the objects display group.
  TQ3Status Submit(TQ3ViewObject view) const;
  // "The model contains 3 transforms, 1 mesh and 2 display groups." or "... no objects."
  std::string Describe() const;

  // ---- Lights ----
  // Adds every member of the group to the model's lights; when any was added, every scene and
  // every view hints receives the model's lights it lacks.
  void AddLights(TQ3GroupObject group);
  // Every scene and view hints loses the model's lights, then the light group is emptied.
  void RemoveAllLights();
  // Multiplies the brightness of every point and spot light; notifies when any changed.
  void ScaleLightBrightness(float factor);
  // Whether the light is one of the model's (the same object).
  bool IsModelLight(TQ3Object light) const;
  // Adds the model's lights the light group lacks, or removes all of them from it.
  void AddModelLightsTo(TQ3GroupObject lightGroup) const;
  void RemoveModelLightsFrom(TQ3GroupObject lightGroup) const;
  // A new light group (owned by the caller) holding the source's lights: the model's shared,
  // the others duplicated. Null when the scene library fails.
  TQ3GroupObject CopyLightGroup(TQ3GroupObject source) const;

  // ---- Placement and bounds ----
  // Moves the model by a × east + b × north + c × up (amounts (a, b, c)): the first object of the
  // objects group becomes or takes the translation, the point and spot lights move; notifies.
  void Translate(const TQ3Vector3D& amounts);
  // The bounds of the objects in the model's own frame, kept until the objects change.
  const TQ3BoundingBox& GetBounds();
  // The bounding box of the objects with the matrix submitted first (an empty model measures a
  // 100-unit box standing on the origin instead). kQ3Failure when the pass fails.
  TQ3Status ComputeBounds(const TQ3Matrix4x4& matrix, TQ3BoundingBox* box) const;
  // Drops the kept bounds (after a change to the groups made from outside, such as a file read).
  void InvalidateBounds() { boundsValid_ = false; }

  // The view width and height kept for a camera kind: the perspective pair for kind 0, the
  // orthographic pair (in model units, kept in metres) for the others.
  void GetCameraFraming(std::int32_t cameraKind, float* width, float* height) const;
  void SetCameraFraming(std::int32_t cameraKind, float width, float height);

  // New axes (from a file): up, north and forward are taken and the model-to-world matrix and
  // its inverse are rebuilt.
  void SetAxes(const TQ3Vector3D& up, const TQ3Vector3D& north, const TQ3Vector3D& forward);

  // ---- Saved views (view hints; positions count from 0 in the view hints group) ----
  // The group position of the index-th view hints (null when none); *viewHints, when given,
  // receives it.
  TQ3GroupPosition GetViewHintsAt(std::int32_t index, D3ViewHints* viewHints = nullptr) const;
  // The position of the view hints of that ID, or null.
  TQ3GroupPosition FindViewHints(std::int16_t id, D3ViewHints* viewHints = nullptr) const;
  // Each output may be null; the caption is a length-prefixed string of at most 255 characters
  // (a longer one is cut), empty when there is none. False when there is no such view hints.
  bool GetViewHintsInfoAt(std::int32_t index, std::int16_t* id, StringPtr caption, bool* saved) const;
  bool GetViewHintsInfo(std::int16_t id, StringPtr caption, bool* saved) const;
  // True only when the view hints exists and its dimensions are on.
  bool GetViewHintsDimensions(std::int16_t id, TQ3Uns32* width, TQ3Uns32* height) const;
  // Replaces the caption of the index-th view hints (null removes it).
  void SetViewHintsCaption(std::int32_t index, const char* caption);
  // Stores the scene's current state as the saved view `id`: one with that ID is replaced in
  // place, keeping its saved flag and caption; otherwise it is appended, saved and captioned when
  // a caption is given.
  void StoreViewHints(D3ModelScene& scene, std::int16_t id, const char* caption);
  // Appends view hints made from a saved view of a native document (D3ViewHints); when that view
  // was the native document's current one, its number becomes the model's current view number.
  // Does not notify. Raises the scene library's error when the view hints cannot be made.
  void AddViewHintsFromView(const CViewInfo& view, const CRayTracer& lightSettings);
  // Appends view hints made from the native document's current view, with the ID.
  void AddViewHintsFromScene(const VLViewTransform& transform, const CRayTracer& lightSettings, std::int16_t id);
  // Empties the view hints, then every scene forgets its view hints.
  void ClearViewHints();
  // Puts the saved view's lights and camera on the view (see D3ModelViewHints.cpp); false when
  // no view hints carry the ID.
  bool ApplyViewHints(std::int16_t id, TQ3ViewObject view) const;
  // A new group (owned by the caller) holding a reference to every view hints of the model.
  TQ3GroupObject CopyViewHintsGroup() const;

  // ---- Walk-through ----
  // Each change of the movie that a file keeps is told to the observers (the document counts as
  // changed); the change counter stays, since no scene draws anything else.
  D3MovieSequence& Movie() { return movie_; }
  const D3MovieSequence& Movie() const { return movie_; }
  // After every camera change of a scene's navigation: when a recorder is installed (the
  // walk-through editor while it records), it is handed the camera.
  void RecordWalkThroughFrame(TQ3CameraObject camera);
  // The walk-through editor installs itself while it is open (null: none).
  using WalkThroughRecorder = void (*)(D3Model& model, TQ3CameraObject camera);
  static void SetWalkThroughRecorder(WalkThroughRecorder recorder);

  // ---- Notification ----
  // Increments the change counter and notifies every observer once, the notifying flag set meanwhile.
  void NotifyObservers();
  std::uint32_t ChangeCount() const { return changeCount_; }
  bool IsNotifying() const { return notifying_; }

  // ---- Parts for the model file and the scenes ----
  const HandleList& Handles() const { return handles_; }
  TQ3GroupObject Objects() const { return objects_.Get(); }
  TQ3GroupObject Backdrop() const { return backdrop_.Get(); }
  TQ3GroupObject Lights() const { return lights_.Get(); }
  TQ3GroupObject ViewHintsGroup() const { return viewHints_.Get(); }
  TQ3GroupObject OtherViewHints() const { return otherViewHints_.Get(); }
  std::int32_t SceneCount() const;
  D3ModelScene* SceneAt(std::int32_t index) const;
  void SetModelViewNumber(std::int16_t number) { modelViewNumber_ = number; }

 private:
  void RebuildMatrices();
  // Every observer told once, the notifying flag set meanwhile; the counter unchanged.
  void TellObservers();
  // A length kept in metres, in model units, and back.
  float MetresToModel(double metres) const;
  float ModelToMetres(double length) const;
  // Each view hints of the model, in order.
  template <class F>
  void ForEachViewHints(F&& f) const;
  template <class F>
  void ForEachScene(F&& f) const;
  bool GetModelPref(TD3PrefType type, TD3Pref key, void* value);
  bool SetModelPref(TD3PrefType type, TD3Pref key, const void* value);
  TQ3Point3D PlanCentre();

  D3MovieSequence movie_;
  D3CountScenesProc countScenes_;
  D3GetSceneProc getScene_;
  void* context_;
  std::uint32_t changeCount_ = 0;
  bool notifying_ = false;
  HandleList handles_;
  D3Group objects_;
  D3Group backdrop_;
  D3LightGroup lights_;
  D3Group viewHints_;
  D3Group otherViewHints_;
  bool boundsValid_ = false;
  TQ3BoundingBox bounds_{};
  bool recordViewSize_ = true;
  bool skyVisible_ = true;
  bool groundVisible_ = true;
  bool groundPlaneVisible_ = true;
  std::int16_t modelViewNumber_ = -1;
  float orthographicWidth_ = 30.48f;  // metres
  float orthographicHeight_ = 30.48f;
  float perspectiveWidth_ = 1.575f;
  float perspectiveHeight_ = 1.2f;
  TQ3Vector3D east_{1, 0, 0};
  TQ3Vector3D north_{0, 0, -1};
  TQ3Vector3D up_{0, 1, 0};
  TQ3Vector3D forward_{0, 0, 1};
  TQ3Point3D origin_{0, 0, 0};
  TQ3SphericalPoint defaultView_{1.0f, -1.0471976f, 1.0908308f};
  TQ3SphericalPoint defaultSun_{1.0f, 1.3089969f, 2.3561945f};
  TQ3Matrix4x4 modelToWorld_{};
  TQ3Matrix4x4 worldToModel_{};
  TQ3Matrix4x4 documentFlip_{};
  TQ3ColorRGB horizonColor_{0.23f, 0.61f, 0.37f};
  TQ3ColorRGB skyColor_{0.4959182f, 0.9719997f, 0.9918364f};
  TQ3ColorRGB earthColor_{0.4f, 0.2f, 0.2f};
  TQ3ColorRGB groundColor_{0.5493248f, 0.7782101f, 0.5188068f};
  std::int32_t tool_ = 5;
  std::int32_t toolOptions_[5] = {2, 2, 2, 2, 2};  // tools 2 to 6
  UnitBase modelUnit_ = gFeet;
  Format lengthFormat_;
  Format angleFormat_;
};
