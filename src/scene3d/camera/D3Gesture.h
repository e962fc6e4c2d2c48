// Navigation gestures: one unit of user input for moving through a scene (a mouse step, an arrow
// key, a scroll-bar move, a menu command). A gesture carries up to four raw values, one per input
// dimension, in a unit that says where they came from, and resolves them on request into model
// quantities (lengths, angles, view fractions, zoom exponents, speeds) from the step sizes and
// scales the consultant answers. Misuse shows a "CODE ERROR:" programmer message and answers
// false or leaves the value unresolved; nothing is thrown.
#pragma once

#include <cstdint>

#include "D3Consultant.h"
#include "MacTypes.h"

class D3Gesture {
 public:
  // The input dimensions; a mask is their sum. In a preparation, 16 and 32 keep the option key
  // from moving horizontal (16) or vertical (32) values.
  enum TDim : std::int32_t {
    kDimH = 1,
    kDimV = 2,
    kDimOptionH = 4,
    kDimOptionV = 8,
    kKeepH = 16,
    kKeepV = 32,
  };
  enum TUnit : std::int32_t {
    kD3GestureResolved = 0,
    kD3GestureKeyStep = 1,
    kD3GestureLargeKeyStep = 2,
    kD3GestureSmallKeyStep = 3,
    kD3GestureMouse = 4,  // metres of pointer travel
    kD3GestureLargeMouse = 5,
    kD3GestureFineMouse = 6,
  };
  enum TTarget : std::int32_t {
    kTargetLength = 0,       // model units
    kTargetAngle = 1,        // radians
    kTargetViewWidth = 2,    // a fraction of the view area's width
    kTargetViewHeight = 3,   // a fraction of its height
    kTargetZoom = 4,         // exponent
    kTargetSpeed = 5,
  };
  // Shapes of multi-value requests: pairs 0 (view fractions); triples 1 (width fraction, height
  // fraction, zoom), 2 (three lengths), 3 (angle, length, length), 4 (angle, angle, length).
  enum TKind : std::int32_t { kKindViewFractions = 0, kKindPan = 1, kKindLengths = 2, kKindTurn = 3, kKindTurnTwice = 4 };

  // Modifier bits read.
  static constexpr std::int32_t kShift = 0x0200;
  static constexpr std::int32_t kOption = 0x0800;
  static constexpr std::int32_t kControl = 0x1000;
  // Metres per pixel of pointer travel (1/72 inch).
  static constexpr double kMetresPerPixel = 0.00035277777777777776;

  // Every dimension in the mask gets the value, the others 0; kind 0 unless given.
  D3Gesture(float value, std::int32_t mask, TUnit unit) : D3Gesture(0, value, mask, unit) {}
  D3Gesture(std::int32_t kind, float value, std::int32_t mask, TUnit unit);
  // Dimensions 1 and 2 from the pair.
  D3Gesture(std::int32_t kind, const float pair[2], TUnit unit);
  virtual ~D3Gesture() = default;

  // *kind receives the forced kind; true when it is not 0.
  virtual bool GetKind(std::int32_t* kind) const;
  // Seconds since the last call; here 0 and false.
  virtual bool GetElapsed(float* seconds);
  // After Prepare (3): dimensions 1 and 2 resolved as view width and height fractions (kind 0).
  virtual bool GetPair(TKind kind, float out[2], D3Consultant& consultant);
  virtual bool GetRawPair(float out[2]);
  // After Prepare (11): dimensions 1, 2 and 8 resolved by the kind.
  virtual bool GetTriple(TKind kind, float out[3], D3Consultant& consultant);
  virtual bool GetRawTriple(float out[3]);
  // The first call keeps the mask; a later one with another mask shows "CODE ERROR: Changed
  // dimension." and answers false. Otherwise true when any value is not 0.
  virtual bool Prepare(std::int32_t mask);
  virtual bool HasDim(std::int32_t dim) const;
  virtual float GetDimValue(std::int32_t dim, TTarget target, D3Consultant& consultant) const;

  TUnit Unit() const { return unit_; }
  // The value as the target's quantity (see D3Gesture.cpp for the rules).
  float Resolve(float value, TTarget target, D3Consultant& consultant) const;

 protected:
  // The value slot of a dimension (1, 2, 4, 8), or null with the message.
  float* Slot(std::int32_t dim);
  const float* Slot(std::int32_t dim) const;
  // With the option key: horizontal values to dimension 4, vertical to 8, as the mask allows.
  void MoveOptionValues(std::int32_t mask);

  std::int32_t kind_;
  float values_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // dimensions 1, 2, 4, 8
  TUnit unit_;
  std::int32_t mask_ = 0;
};

// A gesture of successive mouse samples: axis locking with shift, values moved to the option
// dimensions with option, fine travel with control.
class DUMouseGesture : public D3Gesture {
 public:
  enum : std::int32_t { kLockFree = 0, kLockVertical = 1, kLockHorizontal = 2, kLockUndecided = 64 };
  struct Sample {
    Point point;
    std::int16_t modifiers;
    std::uint32_t time;  // ticks
  };

  DUMouseGesture(Point point, std::int16_t modifiers, std::uint32_t time);
  // The current sample.
  void Update(Point point, std::int16_t modifiers, std::uint32_t time);
  // Ticks since the previous call (or the start) in seconds; true.
  bool GetElapsed(float* seconds) override;
  // One mouse step: values from the motion since the previous sample, locked and moved by the
  // modifiers; false (nothing advanced) while a shift lock is undecided and the pointer is
  // within 4 pixels of the previous sample on both axes.
  bool Prepare(std::int32_t mask) override;
  std::int32_t Lock() const { return lock_; }

 private:
  Sample start_;
  Sample previous_;
  Sample current_;
  std::int32_t lock_ = kLockFree;
};

// A gesture of an arrow key (or a command) with its modifiers: shift for the large step, control
// for the small one, option for the option dimensions.
class DUMacGesture : public D3Gesture {
 public:
  // Key codes 123-126 (left, right, down, up) give dimension 1 or 2 the value ∓1, ±1; unit 1.
  DUMacGesture(std::int32_t keyCode, std::int32_t modifiers);
  DUMacGesture(std::int32_t kind, float value, std::int32_t mask, TUnit unit, std::int32_t modifiers);
  bool Prepare(std::int32_t mask) override;

 private:
  void ApplyModifiers(std::int32_t modifiers);
  std::int32_t modifiers_ = 0;
};
