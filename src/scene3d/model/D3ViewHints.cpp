/*
 * Builds and edits saved views held as scene library view hints. Both native constructors go
 * through MakeFromNative, which makes the hints, their light group and, when there is one, their
 * camera; the constructors then add what differs, such as the caption or the pane size. ID, state
 * and caption all pass through GetItem and SetItem, which reach the attribute set through
 * GetAttributeSet. Only storing a value may create that set, while reading and removing leave
 * hints without one as they are. SetID also copies the number to the camera and light group, so it
 * has to run after they are attached.
 */
#include "model/D3ViewHints.h"

#include <algorithm>

#include "CViewInfo.h"
#include "DETException.h"
#include "Shell.h"
#include "VLViewTransform.h"
#include "camera/D3Camera.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"
#include "sun/CRayTracer.h"

// ---- Saved-view numbers ----

std::int16_t D3GetViewNumber(TQ3Object shape) {
  // The element holds 32 bits while callers use 16, so the value is read at full width and
  // narrowed on return. A null shape and a missing element both give -1.
  std::int32_t number = -1;
  if (!shape || Q3Shape_GetElement(shape, D3ViewHintsIDElement::Type(), &number) != kQ3Success) return -1;
  return std::int16_t(number);
}

void D3SetViewNumber(TQ3Object shape, std::int16_t number) {
  if (!shape) return;
  // -1 is never stored: it removes the element, so a numberless object and one set to -1 read the
  // same.
  if (number == -1) {
    Q3Shape_ClearElement(shape, D3ViewHintsIDElement::Type());
    return;
  }
  const std::int32_t value = number;
  Q3Shape_AddElement(shape, D3ViewHintsIDElement::Type(), &value);
}

// ---- Made from native views ----

void D3ViewHints::MakeFromNative(const CRayTracer& lightSettings, D3Model& model, TQ3CameraObject camera) {
  // The hints must exist before the light group can be attached. Failure to make either object
  // raises an error here.
  Replace(Q3ViewHints_New(nullptr));
  class_ = D3HandleClass::ViewHints;
  ThrowIfNilWithMessage(Get(), Str255("D3ViewHints::D3ViewHints"));
  D3LightGroup lights(Q3LightGroup_New());
  ThrowIfNilWithMessage(lights.Get(), Str255("D3ViewHints::D3ViewHints"));
  model.AddModelLightsTo(lights.Get());
  // The sun is aimed only after the defaults are ensured, so there is a sun in the group to aim.
  lights.EnsureDefaultLights(model);
  lights.SetSunFromRayTracer(lightSettings, model);
  Q3ViewHints_SetLightGroup(Get(), lights.Get());
  // A view whose placement cannot be looked through keeps its lights and name, but no camera.
  if (camera) Q3ViewHints_SetCamera(Get(), camera);
}

D3ViewHints::D3ViewHints(const CViewInfo& view, const CRayTracer& lightSettings, D3Model& model) : D3ViewHints() {
  const D3Camera camera(view, model);
  MakeFromNative(lightSettings, model, camera.Get());
  const std::int16_t number = view.GetViewNumber();
  // Comes after MakeFromNative because SetID also numbers the camera and light group, which are
  // attached there.
  SetID(number);
  SetSaved(number != 1);
  Str255 name;
  view.GetName(name);
  const std::string caption = PStrToStd(name);
  if (!caption.empty()) SetCaption(caption.c_str());
}

D3ViewHints::D3ViewHints(const VLViewTransform& transform, const CRayTracer& lightSettings, std::int16_t id,
                         D3Model& model)
    : D3ViewHints() {
  const D3Camera camera(transform, model);
  MakeFromNative(lightSettings, model, camera.Get());
  SetID(id);
  Q3ViewHints_SetDimensionsState(Get(), kQ3True);
  // A negative pane size is clamped to 0 before the unsigned cast; -1 would otherwise become
  // 4294967295.
  Q3ViewHints_SetDimensions(Get(), TQ3Uns32(std::max<int>(transform.paneWidth, 0)),
                            TQ3Uns32(std::max<int>(transform.paneHeight, 0)));
}

// ---- Items of the attribute set ----

bool D3ViewHints::GetAttributeSet(D3Object* set, bool readOnly) const {
  set->Empty();
  if (!Get()) return false;
  Q3ViewHints_GetAttributeSet(Get(), set->Receive());
  if (set->Get()) return true;
  if (readOnly) return false;
  // A new set starts from what a view gives its geometry by default.
  D3Object view(Q3View_New());
  // An empty bounding box pass is run to its end before the view's defaults are read. Nothing is
  // submitted, so the loop only answers requests for another traversal.
  if (view.Get() && Q3View_StartBoundingBox(view.Get(), kQ3ComputeBoundsExact) == kQ3Success) {
    TQ3BoundingBox ignored;
    while (Q3View_EndBoundingBox(view.Get(), &ignored) == kQ3ViewStatusRetraverse) {
    }
    Q3View_GetDefaultAttributeSet(view.Get(), set->Receive());
  }
  if (!set->Get()) set->Replace(Q3AttributeSet_New());
  if (!set->Get()) return false;
  // The caller's handle and the hints now share this set, which is why SetItem can edit it without
  // storing it back.
  Q3ViewHints_SetAttributeSet(Get(), set->Get());
  return true;
}

bool D3ViewHints::GetItem(TQ3AttributeType type, void* data) const {
  D3Object set;
  return type != 0 && GetAttributeSet(&set, true) && Q3AttributeSet_Get(set.Get(), type, data) == kQ3Success;
}

void D3ViewHints::SetItem(TQ3AttributeType type, const void* data) {
  if (type == 0) return;
  D3Object set;
  // Removing never makes a set; storing makes one when there is none.
  if (!GetAttributeSet(&set, data == nullptr)) return;
  if (data)
    Q3AttributeSet_Add(set.Get(), type, data);
  else
    Q3AttributeSet_Clear(set.Get(), type);
}

// ---- ID, state and caption ----

std::int16_t D3ViewHints::GetID() const {
  std::int32_t id = -1;
  return GetItem(D3ViewHintsIDElement::Type(), &id) ? std::int16_t(id) : -1;
}

void D3ViewHints::SetID(std::int16_t id) {
  const std::int32_t value = id;
  SetItem(D3ViewHintsIDElement::Type(), id == -1 ? nullptr : &value);
  if (!Get()) return;
  D3Object camera;
  Q3ViewHints_GetCamera(Get(), camera.Receive());
  D3SetViewNumber(camera.Get(), id);
  D3Object lightGroup;
  Q3ViewHints_GetLightGroup(Get(), lightGroup.Receive());
  D3SetViewNumber(lightGroup.Get(), id);
}

std::int16_t D3ViewHints::GetState() const {
  std::int32_t state = 0;
  return GetItem(D3ViewHintsStateElement::Type(), &state) ? std::int16_t(state) : 0;
}

void D3ViewHints::SetState(std::int16_t state) {
  // Widened without sign extension: state -1 is stored as 65535, and GetState narrows it back to
  // -1.
  const std::int32_t value = std::uint16_t(state);
  SetItem(D3ViewHintsStateElement::Type(), state == 0 ? nullptr : &value);
}

void D3ViewHints::SetSaved(bool saved) {
  const std::int16_t state = GetState();
  // State 5 with the saved flag cleared becomes 4. State 1 becomes 0, which makes SetState remove
  // the element.
  SetState(std::int16_t(saved ? state | kStateSaved : state & ~kStateSaved));
}

D3Object D3ViewHints::GetCaptionObject() const {
  TQ3Object caption = nullptr;
  if (!GetItem(D4AttributeType(kD4NameAttribute), &caption)) return D3Object();
  return D3Object(caption);
}

std::optional<std::string> D3ViewHints::GetCaption() const {
  D3Object caption = GetCaptionObject();
  char* text = nullptr;
  // A file may hold anything under the caption's name: only a C string is a caption.
  if (!caption.Get() || !Q3Object_IsType(caption.Get(), kQ3StringTypeCString) ||
      Q3CString_GetString(caption.Get(), &text) != kQ3Success || !text)
    return std::nullopt;
  // The text is copied before the library's buffer is released on the next line.
  std::string result(text);
  Q3CString_EmptyData(&text);
  return result;
}

void D3ViewHints::SetCaption(const char* text) {
  if (!text) {
    SetCaptionObject(nullptr);
    return;
  }
  D3Object caption(Q3CString_New(text));
  // If the string object cannot be made, the previous caption stays.
  if (caption.Get()) SetCaptionObject(caption.Get());
}

void D3ViewHints::SetCaptionObject(TQ3Object caption) {
  // The item's data is the address of the object pointer, matching how GetCaptionObject reads it.
  SetItem(D4AttributeType(kD4NameAttribute), caption ? &caption : nullptr);
}

// ---- Model lights ----

D3Object D3ViewHints::LightGroupOrReport() const {
  D3Object lightGroup;
  if (Get()) Q3ViewHints_GetLightGroup(Get(), lightGroup.Receive());
  if (!lightGroup.Get()) PortDebugMessage("CODE ERROR: Missing light group.");
  return lightGroup;
}

void D3ViewHints::AddModelLights(const D3Model& model) {
  D3Object lightGroup = LightGroupOrReport();
  if (lightGroup.Get()) model.AddModelLightsTo(lightGroup.Get());
}

void D3ViewHints::RemoveModelLights(const D3Model& model) {
  D3Object lightGroup = LightGroupOrReport();
  if (lightGroup.Get()) model.RemoveModelLightsFrom(lightGroup.Get());
}
