// The pane's ray tracer as far as the view needs it today: the sky and ground colours and the
// switches the horizon line reads, and the sun's direction with the sun time it follows from.
// The pane still starts with a fixed sun and hands it nothing: the sun dialog and studies come
// later; until then this keeps every value the pane and the document hand it.
#pragma once

#include "CCollaborator.h"
#include "MacTypes.h"
#include "Vector3d.h"

class VLDocument;

class CRayTracer : public CCollaborator {
  VL_REGISTERED_CLASS(CRayTracer, CCollaborator)

 public:
  CRayTracer() = default;
  // Keeps the pane's rectangle and the document; the colours and switches take their defaults:
  // ground shown in a green-grey, sky shown in a light blue, the sun from the south-east at 45
  // degrees.
  void IRayTracer(const Rect* paneRect, VLDocument* document);

  // Stores the latitude (degrees) into the document and the time fields, and sets sunDirection
  // for that clock time taken as solar time in 1995 (no longitude, no equation of time): z up, x
  // east, y south. Out-of-range minutes, hours and days carry as the date conversion carries
  // them. True when the sun is above the horizon (z > 0).
  Boolean SetSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, double latitude);

  Rect paneRect;
  VLDocument* document = nullptr;
  RGBColor groundColor{39321, 45875, 36044};
  RGBColor skyColor{52428, 58982, 65535};
  UInt8 showGround = 1;
  UInt8 showSky = 1;
  Vector3d sunDirection{0.5, 0.5, 0.70710678118654752};
  SInt16 hour = 0;
  SInt16 day = 0;
  SInt16 month = 0;
  SInt16 minute = 0;
};

// Whether a sun time and a latitude in whole degrees lie within their ranges, bounds included:
// month 1-12, day 1-31 (not checked against the month), hour 0-24, minute 0-59, latitude -90-90.
Boolean IsValidSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, SInt16 latitude);
