// Navigation gestures: preparing the values of a step and resolving them into model quantities.
#include "camera/D3Gesture.h"

#include <cstdlib>

#include "Shell.h"
#include "camera/D3Camera.h"

namespace d3gesture {

constexpr const char* kUnrecognizedDim = "CODE ERROR: Unrecognized D3Gesture::TDim.";
constexpr const char* kUnrecognizedKind = "CODE ERROR: Unrecognized D3Gesture::TKind.";
constexpr const char* kUnrecognizedUnit = "CODE ERROR: Unrecognized D3Gesture::TUnit.";
constexpr const char* kCannotResolve = "CODE ERROR: Cannot resolve value.";

// The dims are bit flags, so a mask can name several, but a slot is found for exactly one of them.
// A combination such as kDimH | kDimV gives -1.
int SlotIndex(std::int32_t dim) {
  switch (dim) {
    case D3Gesture::kDimH: return 0;
    case D3Gesture::kDimV: return 1;
    case D3Gesture::kDimOptionH: return 2;
    case D3Gesture::kDimOptionV: return 3;
    default: return -1;
  }
}

float AskFloat(D3Consultant& consultant, TD3Pref key) {
  return D3AskPref<float>(consultant, kD3PrefTypeFloat, key);
}

}  // namespace d3gesture

using namespace d3gesture;

// ---- D3Gesture ----

D3Gesture::D3Gesture(std::int32_t kind, float value, std::int32_t mask, TUnit unit) : kind_(kind), unit_(unit) {
  // The same value goes into each slot the mask names. A mask of 0, as the mouse and key code
  // constructors pass, sets none.
  for (const std::int32_t dim : {kDimH, kDimV, kDimOptionH, kDimOptionV})
    if (mask & dim) values_[SlotIndex(dim)] = value;
}

D3Gesture::D3Gesture(std::int32_t kind, const float pair[2], TUnit unit) : kind_(kind), unit_(unit) {
  values_[0] = pair[0];
  values_[1] = pair[1];
}

// Writes the kind even when it answers false. Kind 0 means none, which is what gestures made from
// the mouse or a key code carry.
bool D3Gesture::GetKind(std::int32_t* kind) const {
  *kind = kind_;
  return kind_ != 0;
}

// This gesture has no clock. A walk step computed from it as elapsed time × speed is therefore 0,
// though D3Camera::Navigate still stores the changed speed.
bool D3Gesture::GetElapsed(float* seconds) {
  *seconds = 0.0f;
  return false;
}

// Null for a dim that is not a single known flag; HasDim then answers false and GetDimValue 0.
float* D3Gesture::Slot(std::int32_t dim) {
  const int index = SlotIndex(dim);
  if (index < 0) {
    PortDebugMessage(kUnrecognizedDim);
    return nullptr;
  }
  return &values_[index];
}

const float* D3Gesture::Slot(std::int32_t dim) const { return const_cast<D3Gesture*>(this)->Slot(dim); }

// The first non-zero mask is kept for the life of the gesture, and a different one is refused,
// because values may already have been moved between slots to suit the first. After Navigate has
// prepared with 11, preparing with 31 answers false. Otherwise the answer tells whether there is
// any motion at all.
bool D3Gesture::Prepare(std::int32_t mask) {
  if (mask_ == 0) {
    mask_ = mask;
  } else if (mask != mask_) {
    PortDebugMessage("CODE ERROR: Changed dimension.");
    return false;
  }
  return values_[0] != 0.0f || values_[1] != 0.0f || values_[2] != 0.0f || values_[3] != 0.0f;
}

bool D3Gesture::HasDim(std::int32_t dim) const {
  const float* value = Slot(dim);
  return value && *value != 0.0f;
}

float D3Gesture::GetDimValue(std::int32_t dim, TTarget target, D3Consultant& consultant) const {
  const float* value = Slot(dim);
  return Resolve(value ? *value : 0.0f, target, consultant);
}

// `out` is written only when the answer is true. The kind is checked after Prepare, so even a
// refused kind has fixed the mask.
bool D3Gesture::GetPair(TKind kind, float out[2], D3Consultant& consultant) {
  if (!Prepare(kDimH | kDimV)) return false;
  if (kind != kKindViewFractions) {
    PortDebugMessage(kUnrecognizedKind);
    return false;
  }
  out[0] = Resolve(values_[0], kTargetViewWidth, consultant);
  out[1] = Resolve(values_[1], kTargetViewHeight, consultant);
  return true;
}

bool D3Gesture::GetRawPair(float out[2]) {
  if (!Prepare(kDimH | kDimV)) return false;
  // Tested after Prepare because preparing can change the unit: a mouse gesture is constructed as
  // resolved and becomes a mouse unit there.
  if (unit_ != kD3GestureResolved) {
    PortDebugMessage(kUnrecognizedUnit);
    return false;
  }
  out[0] = values_[0];
  out[1] = values_[1];
  return true;
}

bool D3Gesture::GetTriple(TKind kind, float out[3], D3Consultant& consultant) {
  if (!Prepare(kDimH | kDimV | kDimOptionV)) return false;
  // One row for each kind from kKindPan to kKindTurnTwice, in the order of the enum, since the row
  // is found by subtraction. A new kind needs its row here and the range check below widened.
  static constexpr TTarget kTargets[][3] = {
      {kTargetViewWidth, kTargetViewHeight, kTargetZoom},
      {kTargetLength, kTargetLength, kTargetLength},
      {kTargetAngle, kTargetLength, kTargetLength},
      {kTargetAngle, kTargetAngle, kTargetLength},
  };
  if (kind < kKindPan || kind > kKindTurnTwice) {
    PortDebugMessage(kUnrecognizedKind);
    return false;
  }
  const TTarget* targets = kTargets[kind - kKindPan];
  // Slot 2 is left out because the mask above does not ask for kDimOptionH; the third value is the
  // option-vertical one.
  const float raw[3] = {values_[0], values_[1], values_[3]};
  for (int i = 0; i < 3; ++i) out[i] = Resolve(raw[i], targets[i], consultant);
  return true;
}

bool D3Gesture::GetRawTriple(float out[3]) {
  if (!Prepare(kDimH | kDimV | kDimOptionV)) return false;
  if (unit_ != kD3GestureResolved) {
    PortDebugMessage(kUnrecognizedUnit);
    return false;
  }
  out[0] = values_[0];
  out[1] = values_[1];
  out[2] = values_[3];
  return true;
}

float D3Gesture::Resolve(float value, TTarget target, D3Consultant& consultant) const {
  // Zero needs no scale, so no preference is read and no unit is reported as unresolvable.
  if (value == 0.0f) return 0.0f;
  std::int32_t unit = unit_;
  // Modifier factors first; an angle has its own large and small steps.
  if ((unit == kD3GestureLargeKeyStep || unit == kD3GestureSmallKeyStep) && target != kTargetAngle) {
    // The step becomes a plain one after the factor, so the plain preference still applies below.
    // With a factor of 5 and a step length of 0.5, one large step gives 1 × 5 × 0.5 = 2.5.
    value *= AskFloat(consultant, unit == kD3GestureLargeKeyStep ? kD3PrefLargeKeyFactor : kD3PrefSmallKeyFactor);
    unit = kD3GestureKeyStep;
  } else if (unit == kD3GestureLargeMouse || unit == kD3GestureFineMouse) {
    value *= AskFloat(consultant, unit == kD3GestureLargeMouse ? kD3PrefLargeMouseFactor : kD3PrefSmallMouseFactor);
    unit = kD3GestureMouse;
  }
  if (unit == kD3GestureResolved && target != kTargetViewWidth && target != kTargetViewHeight) return value;
  TD3Pref key = TD3Pref(-1);
  switch (target) {
    case kTargetLength:
      key = unit == kD3GestureKeyStep ? kD3PrefKeyStepLength : unit == kD3GestureMouse ? kD3PrefMouseLengthScale : key;
      break;
    case kTargetAngle:
      switch (unit) {
        case kD3GestureKeyStep: key = kD3PrefKeyStepAngle; break;
        case kD3GestureLargeKeyStep: key = kD3PrefLargeKeyStepAngle; break;
        case kD3GestureSmallKeyStep: key = kD3PrefSmallKeyStepAngle; break;
        case kD3GestureMouse: key = kD3PrefMouseAngleScale; break;
        default: break;
      }
      break;
    case kTargetViewWidth:
    case kTargetViewHeight: {
      // A fraction becomes a distance in view-area units, whatever the unit.
      const auto area = D3AskPref<TQ3Area>(consultant, kD3PrefTypeArea, kD3PrefViewArea);
      // With a view area from -2 to 2, a resolved 0.25 of the width gives 1. A key step is also
      // multiplied by its view fraction: 1 × 4 × 0.1 = 0.4.
      value *= target == kTargetViewWidth ? area.max.x - area.min.x : area.max.y - area.min.y;
      if (unit == kD3GestureResolved) return value;
      key = unit == kD3GestureKeyStep ? kD3PrefKeyStepViewFraction : key;
      break;
    }
    case kTargetZoom:
      key = unit == kD3GestureKeyStep ? kD3PrefKeyStepZoom : unit == kD3GestureMouse ? kD3PrefMouseZoomScale : key;
      break;
    case kTargetSpeed:
      key = unit == kD3GestureKeyStep ? kD3PrefKeyStepSpeed : unit == kD3GestureMouse ? kD3PrefMouseSpeedScale : key;
      break;
  }
  // No preference scales this unit for this target. The value goes back with whatever factors were
  // already applied.
  if (key == TD3Pref(-1)) {
    PortDebugMessage(kCannotResolve);
    return value;
  }
  return value * AskFloat(consultant, key);
}

// Moves the values rather than copying them, so one motion is not counted in two slots. A mask
// with kDimOptionV but neither kDimOptionH nor kKeepV turns (3, 2, 0, 0) into (3, 0, 0, 2).
void D3Gesture::MoveOptionValues(std::int32_t mask) {
  // Only a value there is moved, so that preparing again keeps what the first preparation moved.
  if ((mask & kDimOptionH) && !(mask & kKeepH) && values_[0] != 0.0f) {
    values_[2] = values_[0];
    values_[0] = 0.0f;
  }
  if ((mask & kDimOptionV) && !(mask & kKeepV) && values_[1] != 0.0f) {
    values_[3] = values_[1];
    values_[1] = 0.0f;
  }
}

// ---- DUMouseGesture ----

DUMouseGesture::DUMouseGesture(Point point, std::int16_t modifiers, std::uint32_t time)
    : D3Gesture(0, 0.0f, 0, kD3GestureResolved),
      start_{point, modifiers, time},
      previous_(start_),
      current_(start_) {}

// Only the current state is replaced. Several updates before the next Prepare add up to one
// motion.
void DUMouseGesture::Update(Point point, std::int16_t modifiers, std::uint32_t time) {
  current_ = {point, modifiers, time};
}

bool DUMouseGesture::GetElapsed(float* seconds) {
  *seconds = float(double(current_.time - previous_.time) * 0.016666666666666666);
  previous_.time = current_.time;
  return true;
}

bool DUMouseGesture::Prepare(std::int32_t mask) {
  const int dh = current_.point.h - previous_.point.h;
  const int dv = previous_.point.v - current_.point.v;  // upward motion is positive
  values_[0] = float(dh * kMetresPerPixel);
  values_[1] = float(dv * kMetresPerPixel);
  values_[2] = values_[3] = 0.0f;

  // The lock rules look at the low four bits only, so Navigate's 31 follows the rules for 15.
  // MoveOptionValues and the base still get the whole mask.
  const std::int32_t m = mask & 15;
  const bool option = (current_.modifiers & kOption) != 0;
  if (m == 11 && option) {
    lock_ = kLockVertical;
  } else if (!(current_.modifiers & kShift)) {
    lock_ = kLockFree;
  } else if (m == 3) {
    // Only a free lock becomes undecided, so an axis once chosen holds for as long as Shift is
    // down.
    if (lock_ == kLockFree) lock_ = kLockUndecided;
  } else if (m == 11) {
    // Option forces the vertical lock under this mask. Freeing it when Option is released keeps
    // that lock from outlasting the key while Shift is still held; the next step then chooses an
    // axis afresh.
    if (previous_.modifiers & kOption)
      lock_ = kLockFree;
    else if (lock_ == kLockFree)
      lock_ = kLockUndecided;
  } else if (m == 15) {
    // Pressing or releasing Option asks for a new choice of axis, even if one was already locked.
    if ((previous_.modifiers ^ current_.modifiers) & kOption)
      lock_ = kLockUndecided;
    else if (lock_ == kLockFree)
      lock_ = kLockUndecided;
  } else {
    PortDebugMessage(kUnrecognizedDim);
  }

  if (lock_ == kLockVertical) {
    values_[0] = 0.0f;
  } else if (lock_ == kLockHorizontal) {
    values_[1] = 0.0f;
  } else if (lock_ == kLockUndecided) {
    const int adh = std::abs(dh);
    const int adv = std::abs(dv);
    // Leaves before previous_.point moves on, so slow motion accumulates: 2 pixels and then 2 more
    // make 4 and settle the axis. A tie goes to horizontal.
    if (adh < 4 && adv < 4) return false;
    lock_ = adh >= adv ? kLockHorizontal : kLockVertical;
  }
  // Must follow the lock, which clears slots 0 and 1 only; a value moved earlier would escape it.
  if (option) MoveOptionValues(mask);
  previous_.point = current_.point;
  unit_ = (current_.modifiers & kControl) ? kD3GestureFineMouse : kD3GestureMouse;
  // Stored last because the lock rules above compare it with the current modifiers.
  previous_.modifiers = current_.modifiers;
  return D3Gesture::Prepare(mask);
}

// ---- DUMacGesture ----

DUMacGesture::DUMacGesture(std::int32_t keyCode, std::int32_t modifiers)
    : D3Gesture(0, 0.0f, 0, kD3GestureKeyStep) {
  // One step in either direction on one axis. Any other key code leaves the values alone.
  switch (keyCode) {
    case 123: values_[0] = -1.0f; break;
    case 124: values_[0] = 1.0f; break;
    case 125: values_[1] = -1.0f; break;
    case 126: values_[1] = 1.0f; break;
    default: break;
  }
  ApplyModifiers(modifiers);
}

DUMacGesture::DUMacGesture(std::int32_t kind, float value, std::int32_t mask, TUnit unit, std::int32_t modifiers)
    : D3Gesture(kind, value, mask, unit) {
  ApplyModifiers(modifiers);
}

// Shift goes one size up and Control one size down; together they cancel out, and a resolved unit
// stays as it is. Shift on a small key step gives a plain one. Call it once per gesture, since a
// second call could shift the unit again.
void DUMacGesture::ApplyModifiers(std::int32_t modifiers) {
  modifiers_ = modifiers;
  const bool shift = (modifiers & kShift) != 0;
  const bool control = (modifiers & kControl) != 0;
  if (shift && !control) {
    switch (unit_) {
      case kD3GestureKeyStep: unit_ = kD3GestureLargeKeyStep; break;
      case kD3GestureSmallKeyStep: unit_ = kD3GestureKeyStep; break;
      case kD3GestureMouse: unit_ = kD3GestureLargeMouse; break;
      case kD3GestureFineMouse: unit_ = kD3GestureMouse; break;
      default: break;
    }
  } else if (control && !shift) {
    switch (unit_) {
      case kD3GestureKeyStep: unit_ = kD3GestureSmallKeyStep; break;
      case kD3GestureLargeKeyStep: unit_ = kD3GestureKeyStep; break;
      case kD3GestureMouse: unit_ = kD3GestureFineMouse; break;
      case kD3GestureLargeMouse: unit_ = kD3GestureMouse; break;
      default: break;
    }
  }
}

bool DUMacGesture::Prepare(std::int32_t mask) {
  // Option waits until here because the mask decides which values have an option slot to go to.
  if (modifiers_ & kOption) MoveOptionValues(mask);
  return D3Gesture::Prepare(mask);
}
