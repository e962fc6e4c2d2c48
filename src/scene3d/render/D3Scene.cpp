/*
 * Holds one view of a model: its cameras, lights, styles and renderers, and the passes that draw
 * them. The view object carries the parts in force, while the scene keeps a camera slot for each
 * kind and a group of renderers to switch between. Most edits run inside Notifying and set
 * changed_ when they alter the picture. Render submits the styles, the backdrop and then the
 * model, repeating while the library asks for another traversal. During a drag a slow renderer may
 * be swapped for a quicker one, which EndInteraction undoes. The table of drawing engines is
 * shared by all scenes.
 */
#include "render/D3Scene.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppendingLog.h"
#include "D3RendererList.h"
#include "D3TApplication.h"
#include "DETException.h"
#include "QuickDraw.h"
#include "Q3.h"
#include "RAVE.h"
#include "Ticks.h"
#include "geometry/D3GroupEditing.h"
#include "model/D3ViewHints.h"

TQ3ObjectType gD3HiddenLineRendererType = 0;
TQ3ObjectType gD3ShadowCastingRendererType = 0;

namespace {

// ---- The drawing engine table ----
struct RAVEEngine {
  TQ3Int32 vendor = 0;
  TQ3Int32 engine = 0;
  TQ3Int32 release = 0;
  std::string name;
};
// -1 means the engines have not been listed yet, while 0 means they were listed and none was
// found. EnableRAVEEngines relies on the difference to do its work once.
std::int16_t gRAVECount = -1;
std::vector<RAVEEngine> gRAVEEngines;

// ---- The timing log ----
Str255 gLogWindowName;
vlfiles::AppendingLog gLog("Render.log");

// A four-character type in reading order.
std::string TypeText(TQ3ObjectType type) {
  std::string text(4, ' ');
  // The highest byte comes first: 0x61626364 gives "abcd".
  for (int i = 0; i < 4; ++i) text[std::size_t(i)] = char((TQ3Uns32(type) >> (24 - 8 * i)) & 0xFF);
  return text;
}

// Guards each use of a kind as an index into cameras_; GetCameraKind answers -1 when the view has
// no camera.
bool IsKind(std::int32_t kind) { return kind >= 0 && kind < kD3CameraKindCount; }

}  // namespace

std::int16_t D3GetRAVEEngineCount() { return gRAVECount; }

const char* D3GetRAVEEngineName(std::int16_t index) {
  // The count of -1 before listing also makes every index fail here. The returned text belongs to
  // the table and is valid until D3DisposeRAVEEngines clears it.
  if (index < 0 || index >= gRAVECount) return "";
  return gRAVEEngines[std::size_t(index)].name.c_str();
}

void D3DisposeRAVEEngines() {
  gRAVEEngines.clear();
  // Back to -1 rather than 0, so that the next scene constructed lists the engines again.
  gRAVECount = -1;
}

void D3Scene::EnableRAVEEngines() {
  if (gRAVECount >= 0) return;
  QAEngineEnable(0, -1);
  std::vector<TQAEngine*> engines;
  for (TQAEngine* engine = QADeviceGetFirstEngine(nullptr); engine; engine = QADeviceGetNextEngine(nullptr, engine))
    engines.push_back(engine);
  gRAVEEngines.clear();
  for (TQAEngine* engine : engines) {
    RAVEEngine entry;
    QAEngineGestalt(engine, kQAGestalt_VendorID, &entry.vendor);
    QAEngineGestalt(engine, kQAGestalt_EngineID, &entry.engine);
    QAEngineGestalt(engine, kQAGestalt_Revision, &entry.release);
    TQ3Int32 length = 0;
    QAEngineGestalt(engine, kQAGestalt_ASCIINameLength, &length);
    if (length < 0 || length > 4096) break;  // a name no engine has: keep the entries so far
    // One byte more than the reported length, and the last is forced to zero below, so the name
    // ends even if the engine writes no terminator.
    std::vector<char> buffer(std::size_t(length) + 1, '\0');
    QAEngineGestalt(engine, kQAGestalt_ASCIIName, buffer.data());
    buffer.back() = '\0';
    entry.name = buffer.data();
    gRAVEEngines.push_back(std::move(entry));
  }
  gRAVECount = std::int16_t(gRAVEEngines.size());
}

void D3Scene::SetLogWindowName(ConstStringPtr name) { gLogWindowName = Str255(name); }

// ---- Life ----

D3Scene::D3Scene(D3Model* model, float aspect, std::int16_t viewNumber)
    : D3Consultant(model), model_(model), paneAspect_(aspect) {
  if (model_) Observe(model_);
  EnableRAVEEngines();
  view_.Replace(Q3View_New());
  ThrowIfNilWithMessage(view_.Get(), Str255("D3Scene::D3Scene"));
  {
    D3LightGroup lights(Q3LightGroup_New());
    ThrowIfNilWithMessage(lights.Get(), Str255("D3Scene::D3Scene"));
    Q3View_SetLightGroup(view_.Get(), lights.Get());
    lights.EnsureDefaultLights(*this);
  }
  AddModelLights();
  if (model_) {
    for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) cameras_[kind] = D3Camera(kind, *model_, aspect);
  }
  // The perspective camera is the starting one; a saved view applied further down may replace it.
  if (cameras_[kD3CameraPerspective].Get()) Q3View_SetCamera(view_.Get(), cameras_[kD3CameraPerspective].Get());
  if (model_) {
    Boolean record = false;
    model_->GetPref(kD3PrefTypeBoolean, kD3PrefRecordViewSize, &record);
    if (record) {
      // The preference is a one-time request: it is switched off, then the plan camera's view area
      // is stored as that camera's framing in the model.
      record = false;
      model_->SetPref(kD3PrefTypeBoolean, kD3PrefRecordViewSize, &record);
      if (cameras_[kD3CameraPlan].Get()) {
        const TQ3Vector2D size = cameras_[kD3CameraPlan].GetViewArea().Size();
        model_->SetCameraFraming(kD3CameraPlan, size.x, size.y);
      }
    }
  }
  rendererGroup_.Replace(Q3Group_New());
  ThrowIfNilWithMessage(rendererGroup_.Get(), Str255("D3Scene::D3Scene"));
  SetRendererType(kQ3RendererTypeInteractive);
  MakeStyles();
  if (model_) {
    // Comes after the lights, camera, renderer and styles are in place, because either branch
    // works on the whole scene. View 1 is stored from this fresh scene when the model lacks it;
    // any other missing number just leaves the defaults.
    if (model_->FindViewHints(viewNumber)) {
      ApplySavedView(viewNumber);
    } else if (viewNumber == 1) {
      model_->StoreViewHints(*this, 1, nullptr);
    }
  }
  // Set-up does not count as a change, so the count starts at zero here.
  changeCount_ = 0;
}

// The copy observes the same model but gets its own view, with duplicates of the cameras and
// lights, so moving or dimming one scene leaves the other alone. A light group or camera that
// cannot be duplicated is left out, while a missing view, renderer group or style group raises an
// error.
D3Scene::D3Scene(const D3Scene& other)
    : D3Consultant(other.Delegate()),
      model_(other.model_),
      raveEngine_(other.raveEngine_),
      backdrop_(other.backdrop_),
      fitToModelBounds_(other.fitToModelBounds_),
      walkSpeed_(other.walkSpeed_),
      fitKind_(other.fitKind_) {
  if (model_) Observe(model_);
  view_.Replace(Q3View_New());
  ThrowIfNilWithMessage(view_.Get(), Str255("D3Scene::D3Scene"));
  D3LightGroup otherLights = other.ViewLightGroup();
  if (otherLights.Get()) {
    D3Object copy(model_ ? model_->CopyLightGroup(otherLights.Get()) : Q3Object_Duplicate(otherLights.Get()));
    if (copy.Get()) Q3View_SetLightGroup(view_.Get(), copy.Get());
  }
  for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
    if (other.cameras_[kind].Get()) cameras_[kind] = D3Camera(Q3Object_Duplicate(other.cameras_[kind].Get()));
  }
  const std::int32_t kind = other.GetCameraKind();
  // Selects the copy's own camera of the same kind, not the camera object of the other scene.
  if (IsKind(kind) && cameras_[kind].Get()) Q3View_SetCamera(view_.Get(), cameras_[kind].Get());
  rendererGroup_.Replace(Q3Object_Duplicate(other.rendererGroup_.Get()));
  ThrowIfNilWithMessage(rendererGroup_.Get(), Str255("D3Scene::D3Scene"));
  styles_.Replace(Q3Object_Duplicate(other.styles_.Get()));
  ThrowIfNilWithMessage(styles_.Get(), Str255("D3Scene::D3Scene"));
  // Goes through the renderer group just copied, so the view's renderer is one that this scene's
  // group holds.
  SetRendererType(other.GetRendererType());
  D3Object attributes;
  Q3View_GetDefaultAttributeSet(other.view_.Get(), attributes.Receive());
  if (attributes.Get()) {
    D3Object duplicate(Q3Object_Duplicate(attributes.Get()));
    if (duplicate.Get()) Q3View_SetDefaultAttributeSet(view_.Get(), duplicate.Get());
  }
  // SetRendererType above may have set the flag; a fresh copy has nothing to report.
  changed_ = false;
}

// The members release the backdrop's shaders, the styles, the renderers, the cameras and the
// view; the observer and subject parts leave the model and the panes.
D3Scene::~D3Scene() {
  keptRenderer_.Empty();
  for (std::int32_t kind = kD3CameraKindCount - 1; kind >= 0; --kind) cameras_[kind] = D3Camera();
}

void D3Scene::MakeStyles() {
  styles_.Replace(Q3OrderedDisplayGroup_New());
  ThrowIfNilWithMessage(styles_.Get(), Str255("D3Scene::D3Scene"));
  TQ3DisplayGroupState state = 0;
  Q3DisplayGroup_GetState(styles_.Get(), &state);
  // An inline group does not save and restore the view's state around itself. Without this the
  // styles would end with the group and not reach the backdrop and model submitted after it.
  Q3DisplayGroup_SetState(styles_.Get(), state | kQ3DisplayGroupStateMaskIsInline);
  const TQ3SubdivisionStyleData subdivision{kQ3SubdivisionMethodConstant, 20.0f, 20.0f};
  D3Object styles[] = {D3Object(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove)),
                       D3Object(Q3InterpolationStyle_New(kQ3InterpolationStyleVertex)),
                       D3Object(Q3FillStyle_New(kQ3FillStyleFilled)), D3Object(Q3SubdivisionStyle_New(&subdivision))};
  for (D3Object& style : styles) {
    ThrowIfNilWithMessage(style.Get(), Str255("D3Scene::D3Scene"));
    SetStyle(styles_.Get(), style.Get());
  }
  D3Object phong(Q3PhongIllumination_New());
  ThrowIfNilWithMessage(phong.Get(), Str255("D3Scene::D3Scene"));
  SetShader(styles_.Get(), phong.Get());
}

void D3Scene::Update(DCSubject* subject) {
  // Notices from subjects other than the model are ignored; the model's are passed on to whoever
  // observes this scene.
  if (model_ && subject == static_cast<DCSubject*>(model_)) Notify();
}

// ---- View parts ----

D3LightGroup D3Scene::ViewLightGroup() const {
  // The handle refers to the view's own group, not a copy, so edits made through it change the
  // scene at once. It is empty when the view has none.
  D3LightGroup lights;
  Q3View_GetLightGroup(view_.Get(), lights.Receive());
  return lights;
}

D3Camera D3Scene::ViewCamera() const {
  D3Camera camera;
  Q3View_GetCamera(view_.Get(), camera.Receive());
  return camera;
}

D3Object D3Scene::ViewRenderer() const {
  D3Object renderer;
  Q3View_GetRenderer(view_.Get(), renderer.Receive());
  return renderer;
}

// ---- Cameras ----

std::int32_t D3Scene::GetCameraKind() const {
  const D3Camera camera = ViewCamera();
  return camera.Get() ? camera.GetKind() : -1;
}

void D3Scene::SelectCamera(std::int32_t kind) {
  Notifying([&] {
    // Choosing the camera already in use changes nothing, so changed_ stays as it was.
    if (!IsKind(kind) || !cameras_[kind].Get() || kind == GetCameraKind()) return;
    Q3View_SetCamera(view_.Get(), cameras_[kind].Get());
    changed_ = true;
  });
}

void D3Scene::StoreCamera(std::int32_t kind) {
  const D3Camera current = ViewCamera();
  if (!IsKind(kind) || !current.Get()) return;
  D3Camera duplicate(Q3Object_Duplicate(current.Get()));
  if (!duplicate.Get()) return;
  // The duplicate is relabelled to match its slot, since GetCameraKind reads the kind from the
  // camera. Its view number goes too, because the stored camera is no longer the saved view's.
  duplicate.SetKind(kind);
  duplicate.ClearViewNumber();
  cameras_[kind] = std::move(duplicate);
  Q3View_SetCamera(view_.Get(), cameras_[kind].Get());
}

bool D3Scene::ApplyCamera(TQ3CameraObject camera) {
  if (!camera) return false;
  // The handle releases a reference when it goes, so it takes one of its own and the caller's
  // stays intact.
  D3Camera given(Q3Shared_GetReference(camera));
  const std::int32_t kind = given.GetKind();
  if (!IsKind(kind)) return false;  // a kind from a file or frame that names no slot
  // A new camera is a new picture: the count moves, so that a pane's kept picture of the old view
  // is not copied back when part of the pane is uncovered.
  Notifying([&] {
    const D3Camera current = ViewCamera();
    if (current.Get()) {
      TQ3CameraViewPort port{};
      Q3Camera_GetViewPort(current.Get(), &port);
      // The current view port is written onto the caller's camera object itself, which is the same
      // object that goes into the slot below.
      Q3Camera_SetViewPort(camera, &port);
    }
    cameras_[kind] = std::move(given);
    Q3View_SetCamera(view_.Get(), cameras_[kind].Get());
    changed_ = true;
  });
  return true;
}

void D3Scene::GoHome() {
  Notifying([&] {
    std::int16_t number = -1;
    GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &number);
    const D3Camera current = ViewCamera();
    // Number 0 marks the home view, so a scene already there keeps its camera. Without a current
    // camera there is no aspect to build the new one from.
    if (number == 0 || !model_ || !current.Get()) return;
    const float aspect = current.GetViewArea().AspectRatio();
    D3Camera home(kD3CameraPerspective, *model_, aspect);
    if (!home.Get()) return;
    cameras_[kD3CameraPerspective] = std::move(home);
    Q3View_SetCamera(view_.Get(), cameras_[kD3CameraPerspective].Get());
    // Must follow Q3View_SetCamera: SetViewNumber writes to the view's current camera, and earlier
    // it would have marked the old one.
    SetViewNumber(0);
    model_->RecordWalkThroughFrame(cameras_[kD3CameraPerspective].Get());
    changed_ = true;
  });
}

// ---- Lights ----

void D3Scene::AddModelLights() {
  const D3LightGroup lights = ViewLightGroup();
  if (model_ && lights.Get()) model_->AddModelLightsTo(lights.Get());
}

void D3Scene::RemoveModelLights() {
  const D3LightGroup lights = ViewLightGroup();
  if (model_ && lights.Get()) model_->RemoveModelLightsFrom(lights.Get());
}

bool D3Scene::AreLightsOn() const {
  const D3LightGroup lights = ViewLightGroup();
  return lights.Get() && lights.IsOn();
}

// Notifies: the change to the view's light group, after which it no longer shows a saved view.
template <class F>
void D3Scene::ChangeLights(F&& change) {
  Notifying([&] {
    D3LightGroup lights = ViewLightGroup();
    // Without a light group the change is dropped and changed_ is not set.
    if (!lights.Get()) return;
    change(lights);
    lights.ClearViewNumber();
    changed_ = true;
  });
}

void D3Scene::ToggleLights() {
  ChangeLights([](D3LightGroup& lights) { lights.Toggle(); });
}

void D3Scene::AdjustBrightness(float delta) {
  ChangeLights([delta](D3LightGroup& lights) { lights.AdjustBrightness(delta); });
}

void D3Scene::AdjustSunShare(float delta) {
  ChangeLights([delta](D3LightGroup& lights) { lights.AdjustSunShare(delta); });
}

// ---- Saved views ----

void D3Scene::SetViewNumber(std::int16_t number) {
  D3LightGroup lights = ViewLightGroup();
  if (lights.Get()) lights.SetViewNumber(number);
  D3Camera camera = ViewCamera();
  if (camera.Get()) camera.SetViewNumber(number);
}

void D3Scene::ClearViewNumbers() {
  D3LightGroup lights = ViewLightGroup();
  if (lights.Get()) lights.ClearViewNumber();
  // Clears every slot, not just the camera in view, so that switching cameras later does not bring
  // back an old number. SetViewNumber, by contrast, marks only the current camera.
  for (D3Camera& camera : cameras_)
    if (camera.Get()) camera.ClearViewNumber();
}

void D3Scene::ApplySavedView(std::int16_t number) {
  Notifying([&] {
    std::int16_t current = -1;
    GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &current);
    const D3Camera before = ViewCamera();
    if (number == current || !model_ || !before.Get()) return;
    // Taken before the saved view is applied, because ApplyViewHints can replace the view's camera
    // and with it the pane's aspect.
    const float aspect = before.GetViewArea().AspectRatio();
    if (!model_->ApplyViewHints(number, view_.Get())) return;
    // Set before the camera is checked: other parts of the saved view may already be in force even
    // if its camera is refused below.
    changed_ = true;
    D3Camera applied = ViewCamera();
    const std::int32_t kind = applied.Get() ? applied.GetKind() : -1;
    if (!IsKind(kind)) {
      // A saved camera that names no slot is not kept: the view goes back to the one it had.
      Q3View_SetCamera(view_.Get(), before.Get());
      return;
    }
    // Fitted to the pane's aspect without losing the saved-view number the model put on it.
    D3Area area = applied.GetViewArea();
    FitAreaToAspect(&area, aspect, 15);
    applied.SetViewArea(area);
    // The view already uses this camera object, so putting it in its slot is enough and no further
    // Q3View_SetCamera is needed.
    cameras_[kind] = std::move(applied);
  });
}

void D3Scene::SaveView(std::int16_t number, const char* name) {
  if (model_) model_->StoreViewHints(*this, number, name);
}

TQ3ViewHintsObject D3Scene::MakeViewHints() {
  // The hints start from the view's own parts, and the steps below replace these with duplicates
  // so that later edits to the scene do not alter the saved view. When a duplicate cannot be made,
  // that part stays as the library set it.
  D3Object hints(Q3ViewHints_New(view_.Get()));
  ThrowIfNilWithMessage(hints.Get(), Str255("D3Scene::MakeViewHints"));
  const D3LightGroup lights = ViewLightGroup();
  if (lights.Get()) {
    D3Object copy(model_ ? model_->CopyLightGroup(lights.Get()) : Q3Object_Duplicate(lights.Get()));
    if (copy.Get()) Q3ViewHints_SetLightGroup(hints.Get(), copy.Get());
  }
  const D3Camera camera = ViewCamera();
  if (camera.Get()) {
    D3Object duplicate(Q3Object_Duplicate(camera.Get()));
    if (duplicate.Get()) Q3ViewHints_SetCamera(hints.Get(), duplicate.Get());
  }
  const D3Object renderer = ViewRenderer();
  if (renderer.Get()) {
    D3Object duplicate(Q3Object_Duplicate(renderer.Get()));
    if (duplicate.Get()) Q3ViewHints_SetRenderer(hints.Get(), duplicate.Get());
  }
  D3Object attributes;
  Q3View_GetDefaultAttributeSet(view_.Get(), attributes.Receive());
  if (attributes.Get()) {
    D3Object duplicate(Q3Object_Duplicate(attributes.Get()));
    if (duplicate.Get()) Q3ViewHints_SetAttributeSet(hints.Get(), duplicate.Get());
  }
  // Gives up the handle's reference, so the caller owns the result and must release it.
  return hints.Detach();
}

// ---- Rendering ----

void D3Scene::BeginInteraction() {
  interacting_ = true;
  // Only forgets the renderer kept by an earlier drag. The swap waits for the first Render, so a
  // drag that draws nothing never changes the renderer.
  keptRenderer_.Empty();
}

// The renderer in force before the drag comes back, so that a renderer the user chose does not
// change behind their back.
void D3Scene::EndInteraction() {
  interacting_ = false;
  if (keptRenderer_.Get()) {
    // The type is read before the handle is emptied. When no swap took place it equals the current
    // type and SetRendererType does nothing.
    const TQ3ObjectType kept = Q3Renderer_GetType(keptRenderer_.Get());
    keptRenderer_.Empty();
    SetRendererType(kept);
  }
}

void D3Scene::BeginInteractionPass() {
  // A kept renderer means this drag has already made its choice, so the swap is decided once and
  // not on every pass.
  if (!interacting_ || keptRenderer_.Get()) return;
  keptRenderer_ = ViewRenderer();
  if (!keptRenderer_.Get()) return;
  const TQ3ObjectType type = Q3Renderer_GetType(keptRenderer_.Get());
  if (type == kQ3RendererTypeInteractive || type == kQ3RendererTypeWireFrame) return;
  // The two registered types are 0 until something sets them, so a renderer of type 0 must not be
  // taken for either.
  if (type != 0 && type == gD3ShadowCastingRendererType) {
    SetRendererType(kQ3RendererTypeInteractive);
  } else if (type != 0 && type == gD3HiddenLineRendererType) {
    SetRendererType(kQ3RendererTypeWireFrame);
  } else if (!Q3Renderer_IsInteractive(keptRenderer_.Get())) {
    SetRendererType(kQ3RendererTypeInteractive);
  }
}

void D3Scene::Render(bool sync, TQ3ViewIdleMethod idleMethod, const void* idleData) {
  // Runs before the renderer type is read, so the hidden line handling, the wire frame style and
  // the log follow the renderer that really draws.
  BeginInteractionPass();
  const UInt32 start = PortTickCount();
  const TQ3ObjectType rendererType = GetRendererType();
  D3Object drawContext;
  Q3View_GetDrawContext(view_.Get(), drawContext.Receive());
  Boolean doubleBuffer = false;
  GetPref(kD3PrefTypeBoolean, kD3PrefWantsDoubleBuffer, &doubleBuffer);
  if (drawContext.Get()) Q3DrawContext_SetDoubleBufferState(drawContext.Get(), doubleBuffer ? kQ3True : kQ3False);
  const bool hiddenLine = rendererType != 0 && rendererType == gD3HiddenLineRendererType && drawContext.Get();
  TQ3ColorARGB keptClear{};
  if (hiddenLine) {
    // Hidden line passes are drawn on white. The context's own colour is kept here and put back
    // after the pass, whether it ends normally or by an exception.
    Q3DrawContext_GetClearImageColor(drawContext.Get(), &keptClear);
    const TQ3ColorARGB white{1, 1, 1, 1};
    Q3DrawContext_SetClearImageColor(drawContext.Get(), &white);
  }
  Q3View_SetIdleMethod(view_.Get(), idleMethod, idleData);
  bool started = false;
  // An exception leaves the pass open: it is ended (nothing more submitted) so that the view can
  // be given its draw context, camera and renderer again.
  const auto abandon = [&] {
    Q3View_SetIdleMethod(view_.Get(), nullptr, nullptr);
    if (started) {
      // Limited to eight rounds, so a renderer that keeps asking for another traversal cannot hold
      // up the exception.
      for (int pass = 0; pass < 8 && Q3View_EndRendering(view_.Get()) == kQ3ViewStatusRetraverse; ++pass) {
      }
    }
    if (hiddenLine) Q3DrawContext_SetClearImageColor(drawContext.Get(), &keptClear);
  };
  try {
    RenderPass(rendererType, &started);
  } catch (SE_Exception& exception) {
    exception.Report("D3Scene", __LINE__);
    abandon();
    throw;
  } catch (...) {
    abandon();
    throw;
  }
  Q3View_SetIdleMethod(view_.Get(), nullptr, nullptr);
  if (hiddenLine) Q3DrawContext_SetClearImageColor(drawContext.Get(), &keptClear);
  // Timing forces a sync even when the caller did not ask for one, so that the ticks include
  // drawing still under way.
  if (sync || gLogTimings) Q3View_Sync(view_.Get());
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  const std::uint32_t elapsed = PortTickCount() - start;
  if (gLogTimings) {
    Str255 number;
    PortNumToString(long(elapsed), number);
    PortPenMove(4, 20);
    PortDrawString(number);
    LogPass(rendererType, drawContext.Get(), elapsed);
  }
}

void D3Scene::RenderPass(TQ3ObjectType rendererType, bool* started) {
  if (Q3View_StartRendering(view_.Get()) != kQ3Success) return;
  TQ3ViewStatus status;
  do {
    *started = true;
    // Everything is submitted again on each traversal, since the library keeps nothing from the
    // one before.
    Q3DisplayGroup_Submit(styles_.Get(), view_.Get());
    {
      D3Object phong(Q3PhongIllumination_New());
      if (phong.Get()) Q3Shader_Submit(phong.Get(), view_.Get());
    }
    // Must follow the style group, which removes back faces: the later style wins, and a wire
    // frame shows both sides.
    if (rendererType == kQ3RendererTypeWireFrame) Q3BackfacingStyle_Submit(kQ3BackfacingStyleBoth, view_.Get());
    backdrop_.Submit(view_.Get(), *this);
    if (model_) model_->Submit(view_.Get());
    *started = false;
    // The flag is cleared just before this call, so an exception thrown from it does not make
    // Render end the same pass a second time.
    status = Q3View_EndRendering(view_.Get());
  } while (status == kQ3ViewStatusRetraverse);
}

void D3Scene::LogPass(TQ3ObjectType rendererType, TQ3DrawContextObject drawContext, std::uint32_t ticks) {
  // The window name is a Pascal string: its first byte is the length, so the text starts one byte
  // in.
  std::string line(reinterpret_cast<const char*>(static_cast<ConstStringPtr>(gLogWindowName)) + 1,
                   std::size_t(gLogWindowName.Length()));
  line += '\t';
  if (rendererType != 0 && rendererType == gD3HiddenLineRendererType) {
    line += "HiddenLine";
  } else if (rendererType != 0 && rendererType == gD3ShadowCastingRendererType) {
    line += "ShadowCasting";
  } else {
    line += TypeText(rendererType);
  }
  if (rendererType == kQ3RendererTypeInteractive) {
    const D3Object renderer = ViewRenderer();
    TQ3Int32 vendor = 0, engine = 0;
    TQ3Boolean bypass = kQ3False;
    Q3InteractiveRenderer_GetPreferences(renderer.Get(), &vendor, &engine);
    Q3InteractiveRenderer_GetDoubleBufferBypass(renderer.Get(), &bypass);
    line += "\t" + std::to_string(vendor) + "\t" + std::to_string(engine) + "\t" + std::to_string(int(bypass));
  } else {
    // Zeros fill the vendor, engine and bypass columns, so every line has the same eight
    // tab-separated fields.
    line += "\t0\t0\t0";
  }
  TQ3Boolean doubleBuffer = kQ3False;
  TQ3ObjectType contextType = 0;
  if (drawContext) {
    contextType = Q3DrawContext_GetType(drawContext);
    Q3DrawContext_GetDoubleBufferState(drawContext, &doubleBuffer);
  }
  line += "\t" + TypeText(contextType) + "\t" + std::to_string(int(doubleBuffer)) + "\t" + std::to_string(ticks);
  gLog.Append(line);
}

void D3Scene::Sync() { Q3View_Sync(view_.Get()); }

// ---- Renderers ----

TQ3ObjectType D3Scene::GetRendererType() const {
  const D3Object renderer = ViewRenderer();
  return renderer.Get() ? Q3Renderer_GetType(renderer.Get()) : 0;
}

std::int16_t D3Scene::GetRendererIndex() const { return D3FindRendererIndex(GetRendererType()); }

// Keeps at most one renderer of each type that it makes, so settings made on one are still there
// when the user switches back to it. The returned pointer is borrowed: the group's reference keeps
// it alive after the local handle goes, and the caller must not release it.
TQ3RendererObject D3Scene::FindOrMakeRenderer(TQ3ObjectType type, bool* made) {
  *made = false;
  TQ3GroupPosition position = nullptr;
  if (Q3Group_GetFirstPositionOfType(rendererGroup_.Get(), type, &position) == kQ3Success && position) {
    D3Object member;
    Q3Group_GetPositionObject(rendererGroup_.Get(), position, member.Receive());
    if (member.Get()) return member.Get();  // the group keeps a reference
  }
  D3Object renderer(Q3Renderer_NewFromType(type));
  if (!renderer.Get()) return nullptr;
  // A renderer the group did not accept is released with the handle, so null is returned rather
  // than a dangling pointer.
  if (!Q3Group_AddObject(rendererGroup_.Get(), renderer.Get())) return nullptr;
  *made = true;
  return renderer.Get();
}

void D3Scene::SetRendererType(TQ3ObjectType type) {
  // Does not notify by itself, which lets the constructors and the drag swap use it quietly;
  // ChangeRenderer wraps it for a user's choice.
  if (type == 0 || type == GetRendererType()) return;
  bool made = false;
  TQ3RendererObject renderer = FindOrMakeRenderer(type, &made);
  if (!renderer) return;  // the library reported it; the view keeps its renderer
  // Set only on a renderer just made, so a bypass setting changed later survives switching away
  // and back.
  if (made && type == kQ3RendererTypeInteractive) Q3InteractiveRenderer_SetDoubleBufferBypass(renderer, kQ3True);
  Q3View_SetRenderer(view_.Get(), renderer);
  changed_ = true;
}

void D3Scene::ChangeRenderer(TQ3ObjectType type) {
  Notifying([&] { SetRendererType(type); });
}

void D3Scene::SetRendererByIndex(std::int16_t index) { ChangeRenderer(D3GetRendererType(index)); }

bool D3Scene::CanConfigureRenderer() const {
  const D3Object renderer = ViewRenderer();
  return renderer.Get() && Q3Renderer_HasModalConfigure(renderer.Get());
}

void D3Scene::ConfigureRenderer() {
  Notifying([&] {
    const D3Object renderer = ViewRenderer();
    if (!renderer.Get()) return;
    // Starts as cancelled, so a dialog that fails without answering counts as no change.
    TQ3Boolean cancelled = kQ3True;
    Q3Renderer_ModalConfigure(renderer.Get(), TQ3DialogAnchor{nullptr}, &cancelled);
    if (!cancelled) changed_ = true;
  });
}

void D3Scene::SetRAVEEngine(std::int16_t index) {
  Notifying([&] {
    if (index == raveEngine_) return;
    bool made = false;
    // The engine is a setting of the interactive renderer, which is found or made here even while
    // another renderer is showing. It then applies once the interactive one is chosen.
    TQ3RendererObject renderer = FindOrMakeRenderer(kQ3RendererTypeInteractive, &made);
    // -1 means no particular engine and is passed on as -1 for both vendor and engine.
    if (index == -1) {
      raveEngine_ = -1;
      if (renderer) Q3InteractiveRenderer_SetPreferences(renderer, -1, -1);
    } else if (index >= 0 && index < gRAVECount) {
      raveEngine_ = index;
      const RAVEEngine& entry = gRAVEEngines[std::size_t(index)];
      if (renderer) Q3InteractiveRenderer_SetPreferences(renderer, entry.vendor, entry.engine);
    }
    changed_ = true;
  });
}
