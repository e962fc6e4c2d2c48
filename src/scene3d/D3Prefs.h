// The questions put to a consultant (D3Consultant.h): the value types and the keys, with the
// one type each key is asked with, who answers it and whether it can be set. A question is
// recognised only when both its type and its key match a row; a known key asked with another
// type is unrecognised. Model units are the model's length unit (key 71, feet by default).
#pragma once

#include <cstddef>
#include <cstdint>

// The value type of a question: what the value pointer points at.
enum TD3PrefType : std::int32_t {
  kD3PrefTypeBoolean = 0,    // one byte, 0 or 1
  kD3PrefTypeShort = 1,      // signed 16-bit
  kD3PrefTypeName = 2,       // pointer to a length-prefixed string (null when none)
  kD3PrefTypeFloat = 3,      // 32-bit float
  kD3PrefTypePoint2D = 5,    // TQ3Point2D
  kD3PrefTypeArea = 6,       // TQ3Area (min x, min y, max x, max y)
  kD3PrefTypeVector = 7,     // TQ3Vector3D
  kD3PrefTypePoint = 8,      // TQ3Point3D
  kD3PrefTypeSpherical = 9,  // TQ3SphericalPoint (rho, theta, phi)
  kD3PrefTypeMatrix = 11,    // TQ3Matrix4x4
  kD3PrefTypeColor = 12,     // TQ3ColorRGB
  kD3PrefTypeLong = 13,      // signed 32-bit
  kD3PrefTypeToolLong = 14,  // signed 32-bit, kept per navigation tool
  kD3PrefTypeUnit = 15,      // UnitBase
  kD3PrefTypeFormat = 16,    // Format
};

// The keys. Key 37 is not defined.
enum TD3Pref : std::int32_t {
  kD3PrefRecordViewSize = 0,
  kD3PrefIsPerspective = 1,
  kD3PrefIsLineRenderer = 2,
  kD3PrefWantsDoubleBuffer = 3,
  kD3PrefGroundPlaneVisible = 4,
  kD3PrefSkyVisible = 5,
  kD3PrefGroundVisible = 6,
  kD3PrefModelViewNumber = 7,
  kD3PrefNextViewNumber = 8,
  kD3PrefCurrentViewNumber = 9,
  kD3PrefCurrentViewName = 10,
  kD3PrefKeyStepLength = 11,
  kD3PrefMouseLengthScale = 12,
  kD3PrefKeyStepSpeed = 13,
  kD3PrefMouseSpeedScale = 14,
  kD3PrefKeyStepAngle = 15,
  kD3PrefLargeKeyStepAngle = 16,
  kD3PrefSmallKeyStepAngle = 17,
  kD3PrefMouseAngleScale = 18,
  kD3PrefKeyStepViewFraction = 19,
  kD3PrefKeyStepZoom = 20,
  kD3PrefMouseZoomScale = 21,
  kD3PrefLargeKeyFactor = 22,
  kD3PrefSmallKeyFactor = 23,
  kD3PrefLargeMouseFactor = 24,
  kD3PrefSmallMouseFactor = 25,
  kD3PrefHorizonDistance = 26,
  kD3PrefGroundLevel = 27,
  kD3PrefGroundPlaneLevel = 28,
  kD3PrefMinimumEyeHeight = 29,
  kD3PrefMinimumTargetDistance = 30,
  kD3PrefDefaultBrightness = 31,
  kD3PrefDefaultSunShare = 32,
  kD3PrefOrthographicViewWidth = 33,
  kD3PrefOrthographicViewHeight = 34,
  kD3PrefPerspectiveViewWidth = 35,
  kD3PrefPerspectiveViewHeight = 36,
  kD3PrefWalkSpeed = 38,
  kD3PrefViewCentre = 39,
  kD3PrefViewArea = 40,
  kD3PrefDefaultViewDirection = 41,
  kD3PrefDefaultSunDirection = 42,
  kD3PrefEast = 43,
  kD3PrefNorth = 44,
  kD3PrefUp = 45,
  kD3PrefWest = 46,
  kD3PrefSouth = 47,
  kD3PrefDown = 48,
  kD3PrefForward = 49,
  kD3PrefViewDirection = 50,
  kD3PrefOrigin = 51,
  kD3PrefDefaultEyePoint = 52,
  kD3PrefDefaultTarget = 53,
  kD3PrefEyePoint = 54,
  kD3PrefDefaultViewSpherical = 55,
  kD3PrefDefaultSunSpherical = 56,
  kD3PrefModelToWorld = 57,
  kD3PrefWorldToModel = 58,
  kD3PrefDocumentToWorld = 59,
  kD3PrefWorldToDocument = 60,
  kD3PrefWorldToWindow = 61,
  kD3PrefWindowToWorld = 62,
  kD3PrefClearColor = 63,
  kD3PrefHorizonColor = 64,
  kD3PrefSkyColor = 65,
  kD3PrefEarthColor = 66,
  kD3PrefGroundColor = 67,
  kD3PrefLitGroundColor = 68,
  kD3PrefTool = 69,
  kD3PrefToolOption = 70,
  kD3PrefModelUnit = 71,
  kD3PrefModelAngleUnit = 72,
  kD3PrefDisplayLengthUnit = 73,
  kD3PrefDisplayAngleUnit = 74,
  kD3PrefLengthFormat = 75,
  kD3PrefAngleFormat = 76,
};

// Who answers a key: the model, or the scene (from its view, camera, light group, renderer).
enum class D3PrefAnswerer : std::uint8_t { Model, Scene };

struct D3PrefRow {
  TD3Pref key;
  TD3PrefType type;
  D3PrefAnswerer by;
  bool settable;  // whether the answering object accepts SetPref of the key
};

constexpr D3PrefAnswerer kD3ByModel = D3PrefAnswerer::Model;
constexpr D3PrefAnswerer kD3ByScene = D3PrefAnswerer::Scene;

// The catalogue, in key order.
inline constexpr D3PrefRow kD3PrefCatalogue[] = {
    {kD3PrefRecordViewSize, kD3PrefTypeBoolean, kD3ByModel, true},
    {kD3PrefIsPerspective, kD3PrefTypeBoolean, kD3ByScene, false},
    {kD3PrefIsLineRenderer, kD3PrefTypeBoolean, kD3ByScene, false},
    {kD3PrefWantsDoubleBuffer, kD3PrefTypeBoolean, kD3ByScene, false},
    {kD3PrefGroundPlaneVisible, kD3PrefTypeBoolean, kD3ByModel, true},
    {kD3PrefSkyVisible, kD3PrefTypeBoolean, kD3ByModel, true},
    {kD3PrefGroundVisible, kD3PrefTypeBoolean, kD3ByModel, true},
    {kD3PrefModelViewNumber, kD3PrefTypeShort, kD3ByModel, false},
    {kD3PrefNextViewNumber, kD3PrefTypeShort, kD3ByModel, false},
    {kD3PrefCurrentViewNumber, kD3PrefTypeShort, kD3ByScene, false},
    {kD3PrefCurrentViewName, kD3PrefTypeName, kD3ByScene, false},
    {kD3PrefKeyStepLength, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMouseLengthScale, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefKeyStepSpeed, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMouseSpeedScale, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefKeyStepAngle, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefLargeKeyStepAngle, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefSmallKeyStepAngle, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMouseAngleScale, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefKeyStepViewFraction, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefKeyStepZoom, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMouseZoomScale, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefLargeKeyFactor, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefSmallKeyFactor, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefLargeMouseFactor, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefSmallMouseFactor, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefHorizonDistance, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefGroundLevel, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefGroundPlaneLevel, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMinimumEyeHeight, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefMinimumTargetDistance, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefDefaultBrightness, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefDefaultSunShare, kD3PrefTypeFloat, kD3ByModel, false},
    {kD3PrefOrthographicViewWidth, kD3PrefTypeFloat, kD3ByModel, true},
    {kD3PrefOrthographicViewHeight, kD3PrefTypeFloat, kD3ByModel, true},
    {kD3PrefPerspectiveViewWidth, kD3PrefTypeFloat, kD3ByModel, true},
    {kD3PrefPerspectiveViewHeight, kD3PrefTypeFloat, kD3ByModel, true},
    {kD3PrefWalkSpeed, kD3PrefTypeFloat, kD3ByScene, true},
    {kD3PrefViewCentre, kD3PrefTypePoint2D, kD3ByScene, false},
    {kD3PrefViewArea, kD3PrefTypeArea, kD3ByScene, false},
    {kD3PrefDefaultViewDirection, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefDefaultSunDirection, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefEast, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefNorth, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefUp, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefWest, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefSouth, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefDown, kD3PrefTypeVector, kD3ByModel, false},
    {kD3PrefForward, kD3PrefTypeVector, kD3ByModel, true},
    {kD3PrefViewDirection, kD3PrefTypeVector, kD3ByScene, false},
    {kD3PrefOrigin, kD3PrefTypePoint, kD3ByModel, false},
    {kD3PrefDefaultEyePoint, kD3PrefTypePoint, kD3ByModel, false},
    {kD3PrefDefaultTarget, kD3PrefTypePoint, kD3ByModel, false},
    {kD3PrefEyePoint, kD3PrefTypePoint, kD3ByScene, false},
    {kD3PrefDefaultViewSpherical, kD3PrefTypeSpherical, kD3ByModel, false},
    {kD3PrefDefaultSunSpherical, kD3PrefTypeSpherical, kD3ByModel, false},
    {kD3PrefModelToWorld, kD3PrefTypeMatrix, kD3ByModel, false},
    {kD3PrefWorldToModel, kD3PrefTypeMatrix, kD3ByModel, false},
    {kD3PrefDocumentToWorld, kD3PrefTypeMatrix, kD3ByModel, false},
    {kD3PrefWorldToDocument, kD3PrefTypeMatrix, kD3ByModel, false},
    {kD3PrefWorldToWindow, kD3PrefTypeMatrix, kD3ByScene, false},
    {kD3PrefWindowToWorld, kD3PrefTypeMatrix, kD3ByScene, false},
    {kD3PrefClearColor, kD3PrefTypeColor, kD3ByScene, false},
    {kD3PrefHorizonColor, kD3PrefTypeColor, kD3ByModel, true},
    {kD3PrefSkyColor, kD3PrefTypeColor, kD3ByModel, true},
    {kD3PrefEarthColor, kD3PrefTypeColor, kD3ByModel, true},
    {kD3PrefGroundColor, kD3PrefTypeColor, kD3ByModel, true},
    {kD3PrefLitGroundColor, kD3PrefTypeColor, kD3ByScene, false},
    {kD3PrefTool, kD3PrefTypeLong, kD3ByModel, true},
    {kD3PrefToolOption, kD3PrefTypeToolLong, kD3ByModel, true},
    {kD3PrefModelUnit, kD3PrefTypeUnit, kD3ByModel, true},
    {kD3PrefModelAngleUnit, kD3PrefTypeUnit, kD3ByModel, false},
    {kD3PrefDisplayLengthUnit, kD3PrefTypeUnit, kD3ByModel, false},
    {kD3PrefDisplayAngleUnit, kD3PrefTypeUnit, kD3ByModel, false},
    {kD3PrefLengthFormat, kD3PrefTypeFormat, kD3ByModel, true},
    {kD3PrefAngleFormat, kD3PrefTypeFormat, kD3ByModel, true},
};

// The catalogue row of `key`, or null for a key that is not defined (37, negative, above 76).
constexpr const D3PrefRow* D3FindPref(std::int32_t key) {
  for (const D3PrefRow& row : kD3PrefCatalogue)
    if (row.key == key) return &row;
  return nullptr;
}

// True when (type, key) is a question of the catalogue.
constexpr bool D3IsPrefQuestion(TD3PrefType type, std::int32_t key) {
  const D3PrefRow* row = D3FindPref(key);
  return row && row->type == type;
}
