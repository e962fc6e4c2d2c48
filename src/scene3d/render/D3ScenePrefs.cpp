// The questions the scene answers from its view: the current camera, light group and renderer.
#include <cmath>

#include "Q3.h"
#include "model/D3ViewHints.h"
#include "render/D3Scene.h"

namespace {

// The ambient coefficient attribute of the view's state.
constexpr TQ3AttributeType kAmbientCoefficientAttribute = 4;

}  // namespace

// A key handled here returns at once, even when a missing camera or model leaves value unwritten,
// so callers preset their variable. An unmatched key breaks out of the switch and goes to
// D3Consultant. The type must match what value points to, since it is cast unchecked.
void D3Scene::GetPref(TD3PrefType type, TD3Pref key, void* value) {
  switch (type) {
    case kD3PrefTypeBoolean: {
      Boolean* answer = static_cast<Boolean*>(value);
      const TQ3ObjectType renderer = GetRendererType();
      if (key == kD3PrefIsPerspective) {
        *answer = GetCameraKind() == kD3CameraPerspective;
        return;
      }
      // The test against 0 keeps a renderer type of 0 from counting as hidden-line should
      // gD3HiddenLineRendererType be 0 as well.
      if (key == kD3PrefIsLineRenderer) {
        *answer = renderer == kQ3RendererTypeWireFrame || (renderer != 0 && renderer == gD3HiddenLineRendererType);
        return;
      }
      if (key == kD3PrefWantsDoubleBuffer) {
        *answer = renderer == kQ3RendererTypeWireFrame || renderer == kQ3RendererTypeInteractive;
        return;
      }
      break;
    }
    case kD3PrefTypeShort:
      if (key == kD3PrefCurrentViewNumber) {
        const D3LightGroup lights = ViewLightGroup();
        const D3Camera camera = ViewCamera();
        // A view number counts only when lights and camera agree: 3 and 3 answer 3, while 3 and 5,
        // or a missing side, answer -1.
        const std::int16_t fromLights = lights.Get() ? lights.GetViewNumber() : -1;
        const std::int16_t fromCamera = camera.Get() ? camera.GetViewNumber() : -1;
        *static_cast<std::int16_t*>(value) = fromLights == fromCamera ? fromLights : -1;
        return;
      }
      break;
    case kD3PrefTypeName:
      if (key == kD3PrefCurrentViewName) {
        std::int16_t number = -1;
        GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &number);
        bool saved = false;
        Str255 caption;
        // The order matters: a missing model or a number of -1 stops the test before the hints are
        // asked.
        const bool found = model_ && number >= 0 && model_->GetViewHintsInfo(number, caption, &saved);
        if (found && caption.Length() > 0) {
          // The caller gets a pointer, and caption ends with this block, so the text is kept in
          // viewName_; the next name found overwrites it.
          viewName_ = caption;
          *static_cast<StringPtr*>(value) = viewName_;
        } else {
          *static_cast<StringPtr*>(value) = nullptr;
        }
        return;
      }
      break;
    case kD3PrefTypeFloat:
      if (key == kD3PrefWalkSpeed) {
        *static_cast<float*>(value) = walkSpeed_;
        return;
      }
      break;
    case kD3PrefTypePoint2D:
      if (key == kD3PrefViewCentre) {
        const D3Camera camera = ViewCamera();
        if (camera.Get() && model_) *static_cast<TQ3Point2D*>(value) = camera.GetCentreFraction(*model_);
        return;
      }
      break;
    case kD3PrefTypeArea:
      if (key == kD3PrefViewArea) {
        const D3Camera camera = ViewCamera();
        if (camera.Get()) *static_cast<TQ3Area*>(value) = camera.GetViewArea();
        return;
      }
      break;
    case kD3PrefTypeVector:
      if (key == kD3PrefViewDirection) {
        const D3Camera camera = ViewCamera();
        if (!camera.Get()) return;
        const TQ3CameraPlacement placement = camera.GetPlacement();
        TQ3Vector3D direction;
        // Points from the camera to its point of interest: a camera at (0, 0, 10) looking at the
        // origin gives (0, 0, -1) once normalised.
        Q3Point3D_Subtract(&placement.pointOfInterest, &placement.cameraLocation, &direction);
        Q3Vector3D_Normalize(&direction, &direction);
        *static_cast<TQ3Vector3D*>(value) = direction;
        return;
      }
      break;
    case kD3PrefTypePoint:
      if (key == kD3PrefEyePoint) {
        const D3Camera camera = ViewCamera();
        if (camera.Get()) *static_cast<TQ3Point3D*>(value) = camera.GetLocation();
        return;
      }
      break;
    case kD3PrefTypeMatrix:
      if (key == kD3PrefWorldToWindow) {
        *static_cast<TQ3Matrix4x4*>(value) = WorldToWindow();
        return;
      }
      if (key == kD3PrefWindowToWorld) {
        // Each request for either matrix runs a fresh bounding-box pass, so a caller with many
        // points should ask once and keep the result.
        const TQ3Matrix4x4 forward = WorldToWindow();
        Q3Matrix4x4_Invert(&forward, static_cast<TQ3Matrix4x4*>(value));
        return;
      }
      break;
    case kD3PrefTypeColor:
      if (key == kD3PrefClearColor) {
        const float grey = GetRendererType() == kQ3RendererTypeWireFrame ? 0.5f : 1.0f;
        *static_cast<TQ3ColorRGB*>(value) = {grey, grey, grey};
        return;
      }
      if (key == kD3PrefLitGroundColor) {
        *static_cast<TQ3ColorRGB*>(value) = LitGroundColor();
        return;
      }
      break;
    default:
      break;
  }
  // Keys not answered above, such as the tool, the up vector and the ground colour, are looked up
  // here.
  D3Consultant::GetPref(type, key, value);
}

void D3Scene::SetPref(TD3PrefType type, TD3Pref key, const void* value) {
  // Walk speed lives in a member, and GetPref reads it back from there; other keys go to
  // D3Consultant.
  if (type == kD3PrefTypeFloat && key == kD3PrefWalkSpeed) {
    walkSpeed_ = *static_cast<const float*>(value);
    return;
  }
  D3Consultant::SetPref(type, key, value);
}

// The matrix states exist only inside a pass: a bounding-box pass that submits nothing.
TQ3Matrix4x4 D3Scene::WorldToWindow() {
  TQ3Matrix4x4 result;
  // Identity is the answer when the pass cannot start or either matrix cannot be read.
  Q3Matrix4x4_SetIdentity(&result);
  if (Q3View_StartBoundingBox(view_.Get(), kQ3ComputeBoundsExact) != kQ3Success) return result;
  TQ3ViewStatus status;
  // A pass that started must be ended, and the library may ask for another traversal, so the
  // matrices are read again each time round. The box is only there to satisfy the call.
  do {
    TQ3Matrix4x4 worldToFrustum, frustumToWindow;
    if (Q3View_GetWorldToFrustumMatrixState(view_.Get(), &worldToFrustum) == kQ3Success &&
        Q3View_GetFrustumToWindowMatrixState(view_.Get(), &frustumToWindow) == kQ3Success)
      Q3Matrix4x4_Multiply(&worldToFrustum, &frustumToWindow, &result);
    TQ3BoundingBox box;
    status = Q3View_EndBoundingBox(view_.Get(), &box);
  } while (status == kQ3ViewStatusRetraverse);
  return result;
}

// Each channel is (ambient x coefficient + directional) x ground, then clamped. With ambient 0.3,
// coefficient 1, directional 0.5 and ground 0.5 the result is 0.4. Without a light group both
// light terms stay 0 and the ground comes out black.
TQ3ColorRGB D3Scene::LitGroundColor() {
  const D3LightGroup lights = ViewLightGroup();
  TQ3ColorRGB ambient{0, 0, 0};
  TQ3ColorRGB directional{0, 0, 0};
  if (lights.Get()) {
    ambient = lights.GetAmbientColor();
    // A failed read may leave anything here and a non-finite value would spoil the sum, so both
    // fall back to 1.
    float coefficient = 1.0f;
    if (Q3View_GetAttributeState(view_.Get(), kAmbientCoefficientAttribute, &coefficient) != kQ3Success ||
        !std::isfinite(coefficient))
      coefficient = 1.0f;
    Q3ColorRGB_Scale(&ambient, coefficient, &ambient);
    TQ3Vector3D up{0, 1, 0};
    GetPref(kD3PrefTypeVector, kD3PrefUp, &up);
    // The ground faces along the up preference, so the directional light is taken for that normal.
    directional = lights.GetDirectionalIllumination(up);
  }
  TQ3ColorRGB ground{0, 0, 0};
  GetPref(kD3PrefTypeColor, kD3PrefGroundColor, &ground);
  TQ3ColorRGB lit{(ambient.r + directional.r) * ground.r, (ambient.g + directional.g) * ground.g,
                  (ambient.b + directional.b) * ground.b};
  // Strong lights can pass 1: (0.8 + 0.7) x 0.9 is 1.35, which is cut to 1.
  Q3ColorRGB_Clamp(&lit, &lit);
  return lit;
}
