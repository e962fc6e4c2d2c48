// What one scene pane shows of a scene model: a scene-library view with its own seven cameras
// (one slot per camera kind), light group, renderers, styles and backdrop, drawn over the model's
// display groups. Several scenes may show one model. The scene is a preference consultant whose
// delegate is its model, observes the model and is observed by its panes: every operation below
// marked "notifies" tells the panes once when it changed something.
//
// Renderer choice keeps every renderer the scene made in its renderer group, at most one of each
// type, so that switching back finds the object with the settings it was given.
#pragma once

#include <cstdint>

#include "D3Consultant.h"
#include "D3HandleClasses.h"
#include "D3Object.h"
#include "DCObserver.h"
#include "DCSubject.h"
#include "PString.h"
#include "QuickDraw.h"
#include "camera/D3BackdropGroup.h"
#include "camera/D3Camera.h"
#include "model/D3Model.h"

// The types of the optional hidden-line and shadow-casting renderers, found at start-up; 0 when
// absent (which turns off their special treatment in the rendering pass).
extern TQ3ObjectType gD3HiddenLineRendererType;
extern TQ3ObjectType gD3ShadowCastingRendererType;

// The drawing engines the interactive renderer can be asked for, listed once for the program.
// -1 until the first scene is made.
std::int16_t D3GetRAVEEngineCount();
// The engine's name; "" for an index outside the table.
const char* D3GetRAVEEngineName(std::int16_t index);
// Empties the table (tests, and the end of the program).
void D3DisposeRAVEEngines();

class D3Gesture;

class D3Scene : public D3Consultant, public DCSubject, public DCObserver, public D3ModelScene {
 public:
  // Builds the scene on `model` (null allowed: nothing is observed, and nothing of the model is
  // used): default and model lights, seven cameras at `aspect`, the perspective camera current,
  // the interactive renderer, the styles. When the model has the saved view `viewNumber` it is
  // applied; otherwise view number 1 stores the scene's state as saved view 1 without a name.
  // Raises the scene library's error when the view, a group or a camera cannot be made.
  D3Scene(D3Model* model, float aspect, std::int16_t viewNumber);
  // A copy for a copied pane: the same model, duplicated cameras, renderers and styles, a light
  // group sharing the model's lights and duplicating the others, a new backdrop.
  explicit D3Scene(const D3Scene& other);
  D3Scene& operator=(const D3Scene&) = delete;
  ~D3Scene() override;

  // ---- Preferences: keys 1, 2, 3, 9, 10, 38, 39, 40, 50, 54, 61, 62, 63, 68; stores key 38 ----
  void GetPref(TD3PrefType type, TD3Pref key, void* value) override;
  void SetPref(TD3PrefType type, TD3Pref key, const void* value) override;

  // A change of the model is passed on to the scene's observers.
  void Update(DCSubject* subject) override;

  // ---- Cameras ----
  // The kind of the view's camera, -1 when the view has none.
  std::int32_t GetCameraKind() const;
  // Notifies: the slot of `kind` becomes current when it differs from the current kind.
  void SelectCamera(std::int32_t kind);
  // A duplicate of the current camera, marked `kind`, without saved-view number, takes the slot
  // and becomes current. Nothing for a kind outside 0-6.
  void StoreCamera(std::int32_t kind);
  // Notifies: a camera from outside (a walk-through frame), given the current view port, is put in
  // the slot of its kind and made current. False, nothing changed, when its kind is not 0-6.
  bool ApplyCamera(TQ3CameraObject camera);
  // Notifies: unless already at saved view 0, a new perspective camera from the model's
  // preferences takes slot 0 and becomes current, with saved-view number 0.
  void GoHome();
  D3Camera& CameraSlot(std::int32_t kind) { return cameras_[kind]; }

  // ---- Lights ----
  void AddModelLights() override;
  void RemoveModelLights() override;
  bool AreLightsOn() const;
  void ToggleLights();                   // notifies
  void AdjustBrightness(float delta);    // notifies
  void AdjustSunShare(float delta);      // notifies

  // ---- Saved views ----
  void SetViewNumber(std::int16_t number) override;
  void ClearViewNumbers();
  void ForgetViewHints() override { ClearViewNumbers(); }
  // Notifies: the saved view's lights and camera, when it is not the current one.
  void ApplySavedView(std::int16_t number);
  void SaveView(std::int16_t number, const char* name);
  TQ3ViewHintsObject MakeViewHints() override;

  // ---- Rendering ----
  // One complete rendering into the view's draw context. An exception inside the submitting loop
  // removes the idle method and passes on. While timings are logged (gLogTimings) the pass
  // appends its line to "Render.log" in the configuration folder (vlfiles::AppendingLog).
  void Render(bool sync = false, TQ3ViewIdleMethod idleMethod = nullptr, const void* idleData = nullptr);
  void Sync();
  // Around the mouse loop of a drag: a renderer too slow to follow is replaced on the first pass
  // of the drag and put back when it ends.
  void BeginInteraction();
  void EndInteraction();

  // ---- Draw contexts ----
  // The pane's draw context: its pane switched on and set, made the view's; `frame` is the pane
  // in the coordinates of mouse points.
  void SetWindowDrawContext(TQ3DrawContextObject drawContext, const TQ3Area& pane, const TQ3Area& frame);
  // Notifies when rescaling: every camera's view area scales about its centre by new / old pane
  // size, so that the model keeps its size on the screen; without rescale the picture stretches.
  void Resize(const TQ3Area& pane, const TQ3Area& frame, bool rescale);
  // From a point of the pane frame to the current camera's view area.
  TQ3Matrix3x3 GetWindowToViewArea() const;
  // Renders (synchronously) into `drawContext`; the view's own draw context is back afterwards,
  // also when the rendering throws.
  void RenderWithDrawContext(TQ3DrawContextObject drawContext, TQ3ViewIdleMethod idleMethod = nullptr,
                             const void* idleData = nullptr);
  // Renders into an existing world of the drawing layer (16- or 32-bit pixels in the draw context;
  // a world of another depth receives a copy of a 16-bit picture).
  void RenderIntoWorld(GWorldPtr world, TQ3ViewIdleMethod idleMethod = nullptr, const void* idleData = nullptr);
  // A new world (the caller frees it; its pixels are left locked) holding the picture: depth 16
  // or 32, any other depth becomes 16. Raises -9994 "D3Scene::RenderIntoGWorld" when no world can
  // be made.
  GWorldPtr RenderIntoGWorld(const Rect& bounds, SInt16 depth, TQ3ViewIdleMethod idleMethod = nullptr,
                             const void* idleData = nullptr);
  const TQ3Area& PaneFrame() const { return paneFrame_; }

  // ---- Renderers ----
  TQ3ObjectType GetRendererType() const;
  std::int16_t GetRendererIndex() const;
  // Makes the renderer of `type` current (made and kept in the group the first time); does not
  // notify. A type that cannot be made leaves the current renderer.
  void SetRendererType(TQ3ObjectType type);
  void ChangeRenderer(TQ3ObjectType type);       // notifies
  void SetRendererByIndex(std::int16_t index);   // notifies
  bool CanConfigureRenderer() const;
  void ConfigureRenderer();                      // notifies unless cancelled
  static void EnableRAVEEngines();
  std::int16_t GetRAVEEngineIndex() const { return raveEngine_; }
  // Notifies always: -1 asks for the best engine, 0 to count - 1 for that engine; any other
  // index changes nothing.
  void SetRAVEEngine(std::int16_t index);

  // ---- Navigation (D3SceneNavigate.cpp) ----
  // By the command kind the gesture carries (the tool set to it meanwhile), else by the tool:
  // 1 moves the model, 2-6 navigate, 7-15 the view commands below.
  void HandleGesture(D3Gesture& gesture);
  // Notifies when the camera moved; the plan and elevations are first copied to the axonometric
  // slot, which is navigated instead.
  void Navigate(D3Gesture& gesture);
  // Each notifies and tells the model's walk-through recorder when the camera changed.
  void SetCentreFraction(const TQ3Point2D& fraction);
  void PanAndZoom(float x, float y, float zoom);  // offset by (x, y), zoom by 2^zoom
  void Pan(float x, float y);
  void FitToModel();
  void CentreOnModel();
  void CentreAtOrigin();
  void ZoomToFit();
  // A rectangle or point of the pane frame, mapped into the view area.
  void ZoomToWindowRectangle(const TQ3Area& rectangle);
  void CentreAtWindowPoint(const TQ3Point2D& point);
  void FrameModel();           // notifies
  void LookAtDefaultTarget();  // notifies when it changed something
  float GetZoomRatio() const;
  // The point of the ground plane (across the up vector, through the origin or `through` when
  // given) under a point of the window, along the eye's ray in perspective and the view
  // direction otherwise; false when the ray runs within `tolerance` radians of the plane.
  bool GroundPointUnder(const TQ3Point2D& onWindow, float tolerance, TQ3Point3D* hit,
                        const TQ3Point3D* through = nullptr);
  // The model keeps the current camera's view size for its kind.
  void RecordViewSize();
  void SetFitSettings(bool useModelBounds, std::int32_t fitKind) {
    fitToModelBounds_ = useModelBounds;
    fitKind_ = fitKind;
  }

  // ---- Styles and fit settings (D3SceneStyles.cpp) ----
  // The style group's style of the style's type replaced by it; the change count goes up by one
  // and the observers are told.
  void ReplaceStyle(TQ3StyleObject style);
  // The style group's backfacing and interpolation values; -1 when it holds none.
  std::int32_t GetBackfacingStyle() const;
  std::int32_t GetInterpolationStyle() const;
  bool GetFitToModelBounds() const { return fitToModelBounds_; }
  std::int32_t GetFitKind() const { return fitKind_; }

  // ---- Parts ----
  TQ3ViewObject View() const { return view_.Get(); }
  D3Model* Model() const { return model_; }
  TQ3GroupObject RendererGroup() const { return rendererGroup_.Get(); }
  std::uint32_t ChangeCount() const { return changeCount_; }
  bool IsInteracting() const { return interacting_; }

  // The window name the timing log writes (recorded by the pane when it is activated).
  static void SetLogWindowName(ConstStringPtr name);

 private:
  // Clears the changed flag, runs `work`, and notifies once when it set the flag.
  template <class F>
  void Notifying(F&& work);
  template <class F>
  void ChangeLights(F&& change);
  // Notifies when `move` (given the current camera) answers true, after the walk-through hook.
  template <class F>
  void MoveCamera(F&& move);
  D3LightGroup ViewLightGroup() const;
  D3Camera ViewCamera() const;
  D3Object ViewRenderer() const;
  void MakeStyles();
  // `started` is true while a pass is open (between a start or retraversal and its end).
  void RenderPass(TQ3ObjectType rendererType, bool* started);
  void BeginInteractionPass();
  void LogPass(TQ3ObjectType rendererType, TQ3DrawContextObject drawContext, std::uint32_t ticks);
  TQ3Matrix4x4 WorldToWindow();
  void RenderIntoPixels(PixMapHandle pixels, TQ3Uns32 width, TQ3Uns32 height, TQ3ViewIdleMethod idleMethod,
                        const void* idleData);
  TQ3ColorRGB LitGroundColor();
  // The renderer of `type` in the group, or made and added; null when it cannot be made.
  TQ3RendererObject FindOrMakeRenderer(TQ3ObjectType type, bool* made);

  D3Model* model_;
  std::uint32_t changeCount_ = 0;
  bool changed_ = false;
  std::int16_t raveEngine_ = -1;
  D3Object view_;
  D3Camera cameras_[kD3CameraKindCount];
  D3Group rendererGroup_;
  bool interacting_ = false;
  D3Object keptRenderer_;
  TQ3Area paneFrame_{};
  float paneAspect_ = 1.0f;
  D3Group styles_;
  D3BackdropGroup backdrop_;
  bool fitToModelBounds_ = false;
  float walkSpeed_ = 0.0f;
  std::int32_t fitKind_ = 2;
  Str255 viewName_;  // the answer of key 10 points here
};

template <class F>
void D3Scene::Notifying(F&& work) {
  changed_ = false;
  work();
  if (changed_) {
    changed_ = false;
    ++changeCount_;
    Notify();
  }
}
