// The preference questions the model answers: stored settings, fixed constants with their
// lengths in model units, and answers derived from the model's frame, bounds and saved views.
#include <cstring>

#include "Measurement.h"
#include "Shell.h"
#include "camera/D3VectorOps.h"
#include "model/D3Model.h"

namespace {

// The upper end of the numbers offered for a new view: once 1 to 50 are all taken,
// kD3PrefNextViewNumber answers -1.
constexpr std::int16_t kHighestViewNumber = 50;

// The pointer carries no type, so T alone decides how many bytes are written, and the caller's
// variable must be exactly a T. Cases whose member may be of another width or kind name T
// outright, as in Put<std::int32_t>, so the member is converted before it is stored.
template <class T>
void Put(void* value, const T& answer) {
  *static_cast<T*>(value) = answer;
}

template <class T>
T Take(const void* value) {
  return *static_cast<const T*>(value);
}

// The fixed float answers of keys 11 to 32: a value, and the unit it is a length in (none for
// angles, factors and scales).
struct FixedAnswer {
  // In the unit named by length, or already final when length is null.
  float value;
  const UnitBase* length;
  float factor;  // applied after the conversion
};

// Answers false for a key outside the table and leaves *answer unset, so the caller may read it
// only after true. The tool matters to the mouse angle scale alone.
bool FixedFloat(TD3Pref key, std::int32_t tool, FixedAnswer* answer) {
  switch (key) {
    case kD3PrefKeyStepLength: *answer = {3.0f, &gFeet, 1.0f}; return true;
    // Per metre of pointer travel: one pixel at 72 dots per inch moves 0.12 feet.
    case kD3PrefMouseLengthScale: *answer = {6.0f, &gFeet, 56.69291338582678f}; return true;
    case kD3PrefKeyStepSpeed: *answer = {0.1f, &gMeters, 1.0f}; return true;
    case kD3PrefMouseSpeedScale: *answer = {0.1f, &gMeters, 100.0f}; return true;
    // Angles are in radians and skip the length conversion: this step is 15 degrees, the large one
    // below 45 and the small one 5.
    case kD3PrefKeyStepAngle: *answer = {0.2617994f, nullptr, 1.0f}; return true;
    case kD3PrefLargeKeyStepAngle: *answer = {0.7853982f, nullptr, 1.0f}; return true;
    case kD3PrefSmallKeyStepAngle: *answer = {0.08726646f, nullptr, 1.0f}; return true;
    // 0.2 degrees per pixel for the walking tool, 0.3 for the others.
    case kD3PrefMouseAngleScale: *answer = {tool == 5 ? 9.894780f : 14.842170f, nullptr, 1.0f}; return true;
    case kD3PrefKeyStepViewFraction: *answer = {0.1f, nullptr, 1.0f}; return true;
    case kD3PrefKeyStepZoom: *answer = {0.2f, nullptr, 1.0f}; return true;
    case kD3PrefMouseZoomScale: *answer = {20.0f, nullptr, 1.0f}; return true;
    case kD3PrefLargeKeyFactor: *answer = {5.0f, nullptr, 1.0f}; return true;
    case kD3PrefSmallKeyFactor: *answer = {0.2f, nullptr, 1.0f}; return true;
    case kD3PrefLargeMouseFactor: *answer = {5.0f, nullptr, 1.0f}; return true;
    case kD3PrefSmallMouseFactor: *answer = {0.2f, nullptr, 1.0f}; return true;
    case kD3PrefHorizonDistance: *answer = {10000.0f, &gFeet, 1.0f}; return true;
    // Zero is the same length in any unit, so no conversion is named.
    case kD3PrefGroundLevel: *answer = {0.0f, nullptr, 1.0f}; return true;
    case kD3PrefGroundPlaneLevel: *answer = {-0.1f, &gFeet, 1.0f}; return true;
    case kD3PrefMinimumEyeHeight: *answer = {0.5f, &gFeet, 1.0f}; return true;
    case kD3PrefMinimumTargetDistance: *answer = {5.0f, &gFeet, 1.0f}; return true;
    case kD3PrefDefaultBrightness: *answer = {1.1f, nullptr, 1.0f}; return true;
    case kD3PrefDefaultSunShare: *answer = {0.6f, nullptr, 1.0f}; return true;
    default: return false;
  }
}

}  // namespace

// Both directions go through modelUnit_ as it is at the time of the call, so nothing converted
// earlier follows a later change of unit. In a model in feet, 1.524 metres gives 5.
float D3Model::MetresToModel(double metres) const { return float(Measurement(metres, gMeters).ValueIn(modelUnit_)); }

float D3Model::ModelToMetres(double length) const { return float(Measurement(length, modelUnit_).ValueIn(gMeters)); }

// The centre of the plan extent at eye height, in the model's frame.
TQ3Point3D D3Model::PlanCentre() {
  // Only x and y come from the bounds: a box from (0, 0) to (10, 6) gives (5, 3), with z at 1.524
  // however tall the box is.
  const TQ3BoundingBox& bounds = GetBounds();
  return {(bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2, 1.524f};
}

// The model answers only when the table row exists, has the type asked for and names the model as
// its source. Anything else, a null value pointer included, goes on to D3Consultant, as does a key
// that GetModelPref turns down.
void D3Model::GetPref(TD3PrefType type, TD3Pref key, void* value) {
  const D3PrefRow* row = D3FindPref(key);
  if (value && row && row->type == type && row->by == kD3ByModel && GetModelPref(type, key, value)) return;
  D3Consultant::GetPref(type, key, value);
}

// Takes the same path as GetPref, with the further condition that the row is settable. A true from
// SetModelPref ends the matter even when the value was ignored or refused.
void D3Model::SetPref(TD3PrefType type, TD3Pref key, const void* value) {
  const D3PrefRow* row = D3FindPref(key);
  if (value && row && row->type == type && row->by == kD3ByModel && row->settable && SetModelPref(type, key, value))
    return;
  D3Consultant::SetPref(type, key, value);
}

// The switch doesn't look at the type: it relies on GetPref having matched it against the key's
// row, since each case writes its own type through the pointer. A new case must therefore write
// the type its row declares. False means nothing was written.
bool D3Model::GetModelPref(TD3PrefType type, TD3Pref key, void* value) {
  switch (key) {
    case kD3PrefRecordViewSize: Put<Boolean>(value, recordViewSize_); return true;
    case kD3PrefGroundPlaneVisible: Put<Boolean>(value, groundPlaneVisible_); return true;
    case kD3PrefSkyVisible: Put<Boolean>(value, skyVisible_); return true;
    case kD3PrefGroundVisible: Put<Boolean>(value, groundVisible_); return true;
    case kD3PrefModelViewNumber: Put<std::int16_t>(value, modelViewNumber_); return true;
    case kD3PrefNextViewNumber: {
      // Finds the lowest free number, so gaps are filled first: with views 1, 2 and 4 stored the
      // answer is 3. With 1 to 50 all taken the loop stops at 51, which becomes -1.
      std::int16_t next = 1;
      while (next <= kHighestViewNumber && FindViewHints(next)) ++next;
      Put<std::int16_t>(value, next > kHighestViewNumber ? std::int16_t(-1) : next);
      return true;
    }
    // The orthographic sizes are kept in metres and converted on the way out, while the
    // perspective sizes below are handed over as stored. SetModelPref mirrors both, and the two
    // methods must change together.
    case kD3PrefOrthographicViewWidth: Put<float>(value, MetresToModel(orthographicWidth_)); return true;
    case kD3PrefOrthographicViewHeight: Put<float>(value, MetresToModel(orthographicHeight_)); return true;
    case kD3PrefPerspectiveViewWidth: Put<float>(value, perspectiveWidth_); return true;
    case kD3PrefPerspectiveViewHeight: Put<float>(value, perspectiveHeight_); return true;
    case kD3PrefDefaultViewDirection:
    case kD3PrefDefaultSunDirection: {
      TQ3Point3D point;
      Q3SphericalPoint_ToPoint3D(key == kD3PrefDefaultViewDirection ? &defaultView_ : &defaultSun_, &point);
      Q3Point3D_Transform(&point, &modelToWorld_, &point);
      TQ3Vector3D direction{point.x, point.y, point.z};
      // Normalizing comes after the matrix, so that neither the spherical radius nor a scale in
      // the matrix shows in the answer's length.
      Put(value, *Q3Vector3D_Normalize(&direction, &direction));
      return true;
    }
    case kD3PrefEast: Put(value, east_); return true;
    case kD3PrefNorth: Put(value, north_); return true;
    case kD3PrefUp: Put(value, up_); return true;
    // The opposite directions are worked out from the stored ones, so they can't drift apart from
    // them.
    case kD3PrefWest: Put(value, Negated(east_)); return true;
    case kD3PrefSouth: Put(value, Negated(north_)); return true;
    case kD3PrefDown: Put(value, Negated(up_)); return true;
    case kD3PrefForward: Put(value, forward_); return true;
    case kD3PrefOrigin: Put(value, origin_); return true;
    case kD3PrefDefaultEyePoint:
    case kD3PrefDefaultTarget: {
      // The target is the plan centre itself; the eye point is that centre plus the default view
      // as an offset. The sum is made in the model's frame, before the matrix: centre (5, 3,
      // 1.524) with offset (0, -10, 2) gives (5, -7, 3.524), which is then taken to the world.
      TQ3Point3D point = PlanCentre();
      if (key == kD3PrefDefaultEyePoint) {
        TQ3Point3D view;
        Q3SphericalPoint_ToPoint3D(&defaultView_, &view);
        point = {point.x + view.x, point.y + view.y, point.z + view.z};
      }
      Put(value, *Q3Point3D_Transform(&point, &modelToWorld_, &point));
      return true;
    }
    case kD3PrefDefaultViewSpherical: Put(value, defaultView_); return true;
    case kD3PrefDefaultSunSpherical: Put(value, defaultSun_); return true;
    case kD3PrefModelToWorld: Put(value, modelToWorld_); return true;
    case kD3PrefWorldToModel: Put(value, worldToModel_); return true;
    case kD3PrefDocumentToWorld:
    case kD3PrefWorldToDocument: {
      TQ3Matrix4x4 documentToWorld, answer;
      // The scene library multiplies row vectors from the left, so the first factor acts first:
      // the flip, then the model's own transform. Swapping them would flip in world space instead.
      // The other key gets the inverse of this same product.
      Q3Matrix4x4_Multiply(&documentFlip_, &modelToWorld_, &documentToWorld);
      answer = documentToWorld;
      if (key == kD3PrefWorldToDocument) Q3Matrix4x4_Invert(&documentToWorld, &answer);
      Put(value, answer);
      return true;
    }
    case kD3PrefHorizonColor: Put(value, horizonColor_); return true;
    case kD3PrefSkyColor: Put(value, skyColor_); return true;
    case kD3PrefEarthColor: Put(value, earthColor_); return true;
    case kD3PrefGroundColor: Put(value, groundColor_); return true;
    case kD3PrefTool: Put<std::int32_t>(value, tool_); return true;
    // Tools 2 to 6 use slots 0 to 4 of the array; the range test keeps other tool numbers from
    // indexing outside it, and they read 0.
    case kD3PrefToolOption: Put<std::int32_t>(value, tool_ >= 2 && tool_ <= 6 ? toolOptions_[tool_ - 2] : 0); return true;
    case kD3PrefModelUnit: Put(value, modelUnit_); return true;
    // Fixed, with no case in SetModelPref; the fixed angles in FixedFloat are in radians to match.
    case kD3PrefModelAngleUnit: Put(value, gRadians); return true;
    // The display units are the first units of the two formats, so setting a format changes these
    // answers too.
    case kD3PrefDisplayLengthUnit: Put(value, lengthFormat_.units[0]); return true;
    case kD3PrefDisplayAngleUnit: Put(value, angleFormat_.units[0]); return true;
    // This is an assignment to an existing object, so the caller must pass a constructed Format
    // and not raw storage.
    case kD3PrefLengthFormat: *static_cast<Format*>(value) = lengthFormat_; return true;
    case kD3PrefAngleFormat: *static_cast<Format*>(value) = angleFormat_; return true;
    default: break;
  }
  FixedAnswer fixed;
  // The type is tested first because all the fixed answers are floats. The test also guards the
  // struct, which stays unset when FixedFloat answers false.
  if (type != kD3PrefTypeFloat || !FixedFloat(key, tool_, &fixed)) return false;
  // For a model in metres the key step of 3 feet becomes 0.9144, and the mouse length scale
  // becomes 1.8288 times 56.69, about 103.68.
  const float converted = fixed.length ? float(Measurement(fixed.value, *fixed.length).ValueIn(modelUnit_)) : fixed.value;
  Put<float>(value, converted * fixed.factor);
  return true;
}

// True means the key was dealt with, even if its value was dropped; false sends it on to
// D3Consultant.
bool D3Model::SetModelPref(TD3PrefType type, TD3Pref key, const void* value) {
  switch (key) {
    case kD3PrefRecordViewSize: recordViewSize_ = Take<Boolean>(value) != 0; return true;
    case kD3PrefGroundPlaneVisible: groundPlaneVisible_ = Take<Boolean>(value) != 0; return true;
    case kD3PrefSkyVisible: skyVisible_ = Take<Boolean>(value) != 0; return true;
    case kD3PrefGroundVisible: groundVisible_ = Take<Boolean>(value) != 0; return true;
    case kD3PrefOrthographicViewWidth:
    case kD3PrefOrthographicViewHeight: {
      (key == kD3PrefOrthographicViewWidth ? orthographicWidth_ : orthographicHeight_) = ModelToMetres(Take<float>(value));
      return true;
    }
    case kD3PrefPerspectiveViewWidth: perspectiveWidth_ = Take<float>(value); return true;
    case kD3PrefPerspectiveViewHeight: perspectiveHeight_ = Take<float>(value); return true;
    // Kept as given, without normalizing, so a later GetPref returns the length that was set.
    case kD3PrefForward: forward_ = Take<TQ3Vector3D>(value); return true;
    case kD3PrefHorizonColor: horizonColor_ = Take<TQ3ColorRGB>(value); return true;
    case kD3PrefSkyColor: skyColor_ = Take<TQ3ColorRGB>(value); return true;
    case kD3PrefEarthColor: earthColor_ = Take<TQ3ColorRGB>(value); return true;
    case kD3PrefGroundColor: groundColor_ = Take<TQ3ColorRGB>(value); return true;
    // The tool also selects the slot that kD3PrefToolOption reads and writes, so a caller setting
    // both must set the tool first.
    case kD3PrefTool: tool_ = Take<std::int32_t>(value); return true;
    case kD3PrefToolOption:
      // Only tools 2 to 6 keep an option; for the others the setting is ignored.
      if (tool_ >= 2 && tool_ <= 6) toolOptions_[tool_ - 2] = Take<std::int32_t>(value);
      return true;
    case kD3PrefModelUnit: {
      const UnitBase unit = Take<UnitBase>(value);
      // Every length of the model converts through this unit: anything but a length is refused.
      if (unit.kind != UnitBase::kLengthKind || !(unit.factor > 0)) {
        PortDebugMessage("CODE ERROR: The model unit must be a length.");
        return true;
      }
      // Orthographic sizes, being in metres, read back in the new unit: a stored 3.048 answers 10
      // once the unit is feet. The perspective sizes keep their numbers.
      modelUnit_ = unit;
      return true;
    }
    case kD3PrefLengthFormat: lengthFormat_ = *static_cast<const Format*>(value); return true;
    case kD3PrefAngleFormat: angleFormat_ = *static_cast<const Format*>(value); return true;
    default: return false;
  }
}
