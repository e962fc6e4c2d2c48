// The preferences a model keeps in its file's settings set: sky and ground colours, three
// visibility flags and the length and angle formats. The Preferences element carries a pointer
// to them and reads them into the model the model file is being read into.
#pragma once

#include "Format.h"
#include "Q3.h"

struct D3ModelPreferences {
  TQ3ColorRGB skyColor{0.0f, 0.0f, 0.0f};
  TQ3ColorRGB groundColor{0.0f, 0.0f, 0.0f};
  bool groundPlaneVisible = true;
  bool skyVisible = true;
  bool groundVisible = true;
  Format lengthFormat;
  Format angleFormat;
};

// The record's flag bits.
enum : TQ3Uns32 {
  kD3PrefsGroundPlaneVisibleBit = 1,
  kD3PrefsSkyVisibleBit = 2,
  kD3PrefsGroundVisibleBit = 4,
};

// The longest format text the record carries.
constexpr std::size_t kD3PrefsFormatTextMax = 31;

// Named by the model file's reader for the time it reads a file; the first Preferences element
// read takes it (and clears it), so only the first of a file is applied.
extern D3ModelPreferences* gModelBeingRead;

// Reads the record into *prefs. Each field is read only while data remains, so an older,
// shorter record leaves the rest unchanged; nothing changes unless the whole record read well.
TQ3Status D3ReadModelPreferences(D3ModelPreferences* prefs, TQ3FileObject file);
TQ3Status D3WriteModelPreferences(const D3ModelPreferences& prefs, TQ3FileObject file);
// The record's size in a binary file; 0 when a format has no text that fits the record.
TQ3Size D3ModelPreferencesSize(const D3ModelPreferences& prefs);
