// Saved views of a scene: the handle on a scene library view hints object (a camera, a light
// group, an attribute set and optional dimensions), numbered by an ID, marked saved when it is
// kept in the file, and captioned with a name. The ID and the state live only in memory; the
// caption is written with the view hints. All three are kept in the view hints' attribute set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "D3Object.h"

class CRayTracer;
class CViewInfo;
class D3Model;
class VLViewTransform;

// The saved-view number that cameras, light groups and view hints carry (the ViewHintsID
// element; -1 when absent). Setting -1 removes the element. The number is read from and written
// to the object's own element set; the view hints keep theirs in their attribute set instead.
std::int16_t D3GetViewNumber(TQ3Object shape);
void D3SetViewNumber(TQ3Object shape, std::int16_t number);

class D3ViewHints : public D3Object {
 public:
  enum : std::int16_t { kStateSaved = 1 };

  D3ViewHints() : D3Object(nullptr, D3HandleClass::ViewHints) {}
  // Adopts the caller's reference of a view hints object (null allowed).
  explicit D3ViewHints(TQ3ViewHintsObject viewHints) : D3Object(viewHints, D3HandleClass::ViewHints) {}
  // From a saved view of a native document: a new light group of the model's lights with the
  // default ambient light and sun, the sun aimed by the native light settings; a camera made
  // from the saved view (none when its placement is unsound); the ID is the view's number, every
  // view but number 1 is saved, the caption is its name. Raises the scene library's error when
  // an object cannot be made.
  D3ViewHints(const CViewInfo& view, const CRayTracer& lightSettings, D3Model& model);
  // The same from the native document's current view (its view transform and light settings),
  // with the given ID and the transform's pane size as the dimensions, switched on.
  D3ViewHints(const VLViewTransform& transform, const CRayTracer& lightSettings, std::int16_t id, D3Model& model);

  // -1 when never given one.
  std::int16_t GetID() const;
  // Stores the ID (-1 removes it) and puts the same number on the view hints' camera and light
  // group, when it has them.
  void SetID(std::int16_t id);
  // 0 when never set; bit 0 is the saved flag.
  std::int16_t GetState() const;
  // 0 removes the state.
  void SetState(std::int16_t state);
  bool IsSaved() const { return (GetState() & kStateSaved) != 0; }
  // Sets or clears bit 0, keeping the other bits.
  void SetSaved(bool saved);

  // The caption's text, or none.
  std::optional<std::string> GetCaption() const;
  // The caption's string object (a new reference), or an empty handle.
  D3Object GetCaptionObject() const;
  // A new C string object of the text; null removes the caption (and makes no attribute set).
  void SetCaption(const char* text);
  // The string object itself (the view hints take their own reference); null removes it.
  void SetCaptionObject(TQ3Object caption);

  // Adds to the view hints' light group the model's lights it lacks, or removes every light of
  // the model from it. Without a light group: the programmer message "CODE ERROR: Missing light
  // group." and nothing changes.
  void AddModelLights(const D3Model& model);
  void RemoveModelLights(const D3Model& model);

  // The view hints' attribute set into *set (a new reference). Without one: false when read only,
  // otherwise a new set (the defaults a view starts with, or an empty set) is given to the view
  // hints and answered.
  bool GetAttributeSet(D3Object* set, bool readOnly) const;

 private:
  // The light group and the camera of both native constructors.
  void MakeFromNative(const CRayTracer& lightSettings, D3Model& model, TQ3CameraObject camera);
  // One item of the attribute set: read (none when absent), stored, or removed when `data` is null.
  bool GetItem(TQ3AttributeType type, void* data) const;
  void SetItem(TQ3AttributeType type, const void* data);
  // The view hints' light group (a new reference), with the message when it has none.
  D3Object LightGroupOrReport() const;
};
