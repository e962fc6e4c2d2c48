// One counted reference to a shared scene object, or none.
#pragma once

#include "Q3Types.h"

class D3SharedRef {
 public:
  D3SharedRef() = default;
  // Adopts the caller's reference (null: none).
  explicit D3SharedRef(TQ3SharedObject object) : object_(object) {}
  // A new reference to what other holds.
  D3SharedRef(const D3SharedRef& other);
  // Takes a reference to the source before releasing its own, so self-assignment is safe.
  D3SharedRef& operator=(const D3SharedRef& other);
  D3SharedRef(D3SharedRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  D3SharedRef& operator=(D3SharedRef&& other) noexcept;
  ~D3SharedRef() { Release(); }

  // Releases the reference; the value is none afterwards.
  void Release();
  TQ3SharedObject Get() const { return object_; }
  // For a getter that hands out a new reference: releases what is held and gives its slot.
  TQ3SharedObject* Receive() {
    Release();
    return &object_;
  }
  // Gives the reference to the caller; none is held afterwards.
  TQ3SharedObject Detach() {
    TQ3SharedObject object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  TQ3SharedObject object_ = nullptr;
};

// Holds nothing, from start-up to exit.
extern const D3SharedRef gNoSharedRef;
