// Moving a camera by the navigation tools, within the limits that keep the eye above the ground,
// away from its target and the view from turning over.
#include <algorithm>
#include <cmath>

#include "Shell.h"
#include "Q3.h"
#include "camera/D3Camera.h"
#include "camera/D3Gesture.h"
#include "camera/D3VectorOps.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr char kUnrecognizedTool[] = "CODE ERROR: Unrecognized tool.";

enum : std::int32_t { kOrbit = 2, kLook = 3, kSlide = 4, kTurn = 5, kWalk = 6 };

TQ3Vector3D Normalized(const TQ3Vector3D& v) {
  TQ3Vector3D result;
  Q3Vector3D_Normalize(&v, &result);
  return result;
}

TQ3Vector3D Between(const TQ3Point3D& from, const TQ3Point3D& to) {
  TQ3Vector3D result;
  Q3Point3D_Subtract(&to, &from, &result);
  return result;
}

// The height of a world point in the model's frame.
float ModelHeight(const TQ3Point3D& p, D3Consultant& consultant) {
  TQ3Matrix4x4 worldToModel;
  Q3Matrix4x4_SetIdentity(&worldToModel);
  consultant.GetPref(kD3PrefTypeMatrix, kD3PrefWorldToModel, &worldToModel);
  TQ3Point3D model;
  Q3Point3D_Transform(&p, &worldToModel, &model);
  return model.z;
}

float MinimumEyeHeight(D3Consultant& consultant) {
  return D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefMinimumEyeHeight);
}

TQ3Vector3D WorldUp(D3Consultant& consultant) {
  return D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefUp, TQ3Vector3D{0, 1, 0});
}

// The eye-height rule: a move along dir that would end below the minimum height stops at it.
float LimitEyeHeight(const TQ3Point3D& p, const TQ3Vector3D& dir, float dist, D3Consultant& consultant) {
  const float rise = Dot(dir, WorldUp(consultant));
  const float z0 = ModelHeight(p, consultant);
  const float h = MinimumEyeHeight(consultant);
  if (rise != 0.0f && rise * dist + z0 < h) dist = (h - z0) / rise;
  return dist;
}

void Rotate(TQ3Point3D* p, TQ3Vector3D* w, const TQ3Point3D& centre, const TQ3Vector3D& axis, float angle) {
  TQ3Matrix4x4 rotation;
  Q3Matrix4x4_SetRotateAboutAxis(&rotation, &centre, &axis, angle);
  if (p) Q3Point3D_Transform(p, &rotation, p);
  if (w) Q3Vector3D_Transform(w, &rotation, w);
}

// The pitch of a view direction: atan2(dir · ahead, dir · U).
float Pitch(const TQ3Vector3D& dir, const TQ3Vector3D& ahead, const TQ3Vector3D& U) {
  return std::atan2(Dot(dir, ahead), Dot(dir, U));
}

}  // namespace

bool D3Camera::RotateLimited(bool groundLimit, TQ3Point3D* p, TQ3Vector3D* w, const TQ3Point3D& centre,
                             const TQ3Vector3D& axis, float angle, D3Consultant& consultant) {
  const TQ3Vector3D U = WorldUp(consultant);
  const TQ3Vector3D side = Cross(U, axis);
  const float theta0 = std::atan2(Dot(*w, side), Dot(*w, U));
  const float t = std::clamp(theta0 - angle, -kHalfPi, kHalfPi);
  angle = theta0 - t;
  if (groundLimit) {
    const float A = MinimumEyeHeight(consultant) - ModelHeight(centre, consultant);
    const TQ3Vector3D v = Between(centre, *p);
    const float R = Length(v);
    // A point at the centre does not move: there is no height to keep.
    if (R > 0.0f) {
      const float phi = std::atan2(Dot(v, side), Dot(v, U));
      if (R * std::cos(phi - angle) < A) {
        float x = A < R ? std::acos(A / R) : 0.0f;
        if (A < R && angle > 0.0f) x = -x;
        angle = phi - x;
      }
    }
  }
  if (angle == 0.0f || !std::isfinite(angle)) return false;
  Rotate(p, w, centre, axis, angle);
  return true;
}

float D3Camera::MoveAlongLimited(TQ3Point3D* p, const TQ3Point3D& q, const TQ3Vector3D& dir, float dist,
                                 D3Consultant& consultant) {
  const TQ3Vector3D d = Between(q, *p);
  const float L = Length(d);
  if (L == 0.0f) return 0.0f;  // on the other point: no direction to keep a distance along
  const TQ3Vector3D n{d.x / L, d.y / L, d.z / L};
  const float m = D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefMinimumTargetDistance);
  const float along = Dot(dir, n);
  if (along != 0.0f && along * dist + L < m) dist = (m - L) / along;
  dist = LimitEyeHeight(*p, dir, dist, consultant);
  if (dist == 0.0f || !std::isfinite(dist)) return 0.0f;
  *p = OffsetPoint(*p, dist, dir);
  return 1.0f;
}

bool D3Camera::TranslateLimited(TQ3Point3D* location, TQ3Point3D* pointOfInterest, const TQ3Vector3D& dir, float dist,
                                D3Consultant& consultant) {
  dist = LimitEyeHeight(*location, dir, dist, consultant);
  if (dist == 0.0f || !std::isfinite(dist)) return false;
  *location = OffsetPoint(*location, dist, dir);
  *pointOfInterest = OffsetPoint(*pointOfInterest, dist, dir);
  return true;
}

bool D3Camera::Navigate(D3Gesture& gesture, D3Consultant& consultant) {
  if (!Get()) return false;
  const std::int32_t T = D3AskPref<std::int32_t>(consultant, kD3PrefTypeLong, kD3PrefTool);
  const std::int32_t P = D3AskPref<std::int32_t>(consultant, kD3PrefTypeToolLong, kD3PrefToolOption);
  const TQ3CameraPlacement placement = GetPlacement();
  if (!D3IsSoundPlacement(placement)) return false;  // a camera on its target has no direction
  TQ3Point3D loc = placement.cameraLocation, poi = placement.pointOfInterest;
  const TQ3Vector3D U = WorldUp(consultant);
  TQ3Vector3D dir = Normalized(Between(loc, poi));
  TQ3Vector3D up = Normalized(RejectFrom(placement.upVector, dir));
  const TQ3Vector3D right = Cross(dir, up);
  const TQ3Vector3D ahead = Cross(U, right);
  const bool toolKnown = T >= kOrbit && T <= kWalk;
  gesture.Prepare(T == kTurn ? 31 : 11);
  bool moved = false;

  // Moves one point of an orbit or look camera; its up vector follows the change of pitch.
  const auto moveOnePoint = [&](TQ3Point3D* point, const TQ3Vector3D& by) {
    const float before = Pitch(dir, ahead, U);
    *point = OffsetPoint(*point, 1.0f, by);
    const TQ3Vector3D d = Between(loc, poi);
    if (Length(d) == 0.0f) return;  // the pitch of a camera on its target is unknown
    dir = Normalized(d);
    Rotate(nullptr, &up, poi, right, Pitch(dir, ahead, U) - before);
  };
  // Orbit moves the eye, look the point of interest, the other tools both.
  const auto moveByTool = [&](const TQ3Vector3D& by) {
    if (T == kOrbit) {
      moveOnePoint(&loc, by);
    } else if (T == kLook) {
      moveOnePoint(&poi, by);
    } else {
      loc = OffsetPoint(loc, 1.0f, by);
      poi = OffsetPoint(poi, 1.0f, by);
    }
  };
  // The walking speed, changed by the gesture's value of `dim` and stored back; the distance of
  // this step (elapsed seconds × speed).
  const auto walkStep = [&](std::int32_t dim) {
    float speed = D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefWalkSpeed);
    float dt = 0.0f;
    gesture.GetElapsed(&dt);
    if (gesture.HasDim(dim)) speed += gesture.GetDimValue(dim, D3Gesture::kTargetSpeed, consultant);
    consultant.SetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &speed);
    return dt * speed;
  };

  // Option-vertical motion.
  {
    const float timed = T == kWalk && P == 2 ? walkStep(D3Gesture::kDimOptionV) : 0.0f;
    if (gesture.HasDim(D3Gesture::kDimOptionV) || timed != 0.0f) {
      if (!toolKnown) {
        PortDebugMessage(kUnrecognizedTool);
      } else {
        moved = true;
        float v = gesture.GetDimValue(D3Gesture::kDimOptionV, D3Gesture::kTargetLength, consultant);
        if (P == 2) {
          if (T == kWalk) v = timed;
          if (T == kOrbit) {
            MoveAlongLimited(&loc, poi, dir, v, consultant);
          } else if (T == kLook) {
            MoveAlongLimited(&poi, loc, dir, v, consultant);
          } else if (T == kSlide || T == kWalk) {
            TranslateLimited(&loc, &poi, dir, v, consultant);
          } else {
            const float a = gesture.GetDimValue(D3Gesture::kDimOptionV, D3Gesture::kTargetAngle, consultant);
            RotateLimited(false, &poi, &up, loc, right, a, consultant);
          }
        } else {
          TQ3Vector3D vertical;
          Q3Vector3D_Scale(&U, v, &vertical);
          moveByTool(vertical);
        }
      }
    }
  }
  // Vertical motion.
  {
    const float timed = T == kWalk && P == 1 ? walkStep(D3Gesture::kDimV) : 0.0f;
    if (gesture.HasDim(D3Gesture::kDimV) || timed != 0.0f) {
      if (!toolKnown) {
        PortDebugMessage(kUnrecognizedTool);
      } else {
        moved = true;
        float v = gesture.GetDimValue(D3Gesture::kDimV, D3Gesture::kTargetLength, consultant);
        if (P == 2) {
          const float a = gesture.GetDimValue(D3Gesture::kDimV, D3Gesture::kTargetAngle, consultant);
          if (T == kOrbit) {
            RotateLimited(true, &loc, &up, poi, right, -a, consultant);
          } else if (T == kLook || T == kWalk) {
            RotateLimited(false, &poi, &up, loc, right, a, consultant);
          } else if (T == kTurn) {
            TranslateLimited(&loc, &poi, dir, v, consultant);
          } else {
            TranslateLimited(&loc, &poi, up, v, consultant);
          }
        } else if (P == 1) {
          if (T == kWalk) v = timed;
          TQ3Vector3D forward;
          Q3Vector3D_Scale(&ahead, v, &forward);
          moveByTool(forward);
        }
      }
    }
  }
  // Horizontal motion.
  if (gesture.HasDim(D3Gesture::kDimH)) {
    if (!toolKnown) {
      PortDebugMessage(kUnrecognizedTool);
    } else {
      moved = true;
      if (P == 1 || P == 2) {
        if (T == kSlide) {
          const float v = gesture.GetDimValue(D3Gesture::kDimH, D3Gesture::kTargetLength, consultant);
          loc = OffsetPoint(loc, v, right);
          poi = OffsetPoint(poi, v, right);
        } else {
          const float a = gesture.GetDimValue(D3Gesture::kDimH, D3Gesture::kTargetAngle, consultant);
          if (T == kOrbit) {
            Rotate(&loc, &up, poi, U, a);
          } else {
            Rotate(&poi, &up, loc, U, -a);
          }
        }
      }
    }
  }
  if (!moved) return false;
  // A move that would make an unsound placement (NaN, a camera on its target, up along the view)
  // leaves the camera where it was.
  return SetPlacement(TQ3CameraPlacement{loc, poi, up});
}
