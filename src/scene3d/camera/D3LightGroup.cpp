// The scene's light group: its ambient light and sun, made when missing, switched together and
// sharing one total brightness.
#include <cmath>

#include "D3Consultant.h"
#include "D3HandleClasses.h"
#include "Shell.h"
#include "camera/D3Camera.h"
#include "geometry/D3GroupEditing.h"
#include "model/D3ViewHints.h"
#include "sun/CRayTracer.h"

namespace d3lightgroup {

// Calls f(light) for every light of the type (a reference lent for the call).
template <class F>
void ForEachOfType(TQ3GroupObject group, TQ3ObjectType type, F&& f) {
  // The next position is looked up from the current one after f returns, so f must not take the
  // light out of the group. A null group simply yields no calls.
  TQ3GroupPosition position = nullptr;
  if (!group) return;
  for (Q3Group_GetFirstPositionOfType(group, type, &position); position;
       Q3Group_GetNextPositionOfType(group, type, &position)) {
    D3Object light;
    Q3Group_GetPositionObject(group, position, light.Receive());
    if (light.Get()) f(light.Get());
  }
}

// Starts from 0 so that a light whose brightness can't be read counts as dark in the sums.
float Brightness(const D3Object& light) {
  float brightness = 0.0f;
  Q3Light_GetBrightness(light.Get(), &brightness);
  return brightness;
}

// A light whose state can't be read counts as off.
bool IsLightOn(TQ3Object light) {
  TQ3Boolean on = kQ3False;
  return Q3Light_GetState(light, &on) == kQ3Success && on == kQ3True;
}

// Normalised, or false for a vector without a direction.
bool Normalized(TQ3Vector3D v, TQ3Vector3D* out) {
  // Written as a negated comparison so that NaN fails too; squares that overflow give an infinite
  // length and are refused as well. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The vector
  // comes in by value, so out may point at the caller's own vector, as NormalizeDirections does.
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  *out = {v.x / length, v.y / length, v.z / length};
  return true;
}

// Adds without clamping, so several bright lights can push a channel above 1.
void Accumulate(TQ3ColorRGB* sum, const TQ3ColorRGB& colour, float times) {
  sum->r += colour.r * times;
  sum->g += colour.g * times;
  sum->b += colour.b * times;
}

}  // namespace d3lightgroup

using namespace d3lightgroup;

// Hands over whatever it finds even when it answers false, which lets EnsureDefaultLights see
// which of the two is missing. Either pointer may be null.
bool D3LightGroup::FindLights(D3Object* ambient, D3Object* sun) const {
  D3Object foundAmbient(D3FirstOfType(Get(), kQ3LightTypeAmbient));
  D3Object foundSun(D3FirstOfType(Get(), kQ3LightTypeDirectional));
  // Decided before the moves below, which empty the local handles.
  const bool both = foundAmbient.Get() && foundSun.Get();
  if (ambient) *ambient = std::move(foundAmbient);
  if (sun) *sun = std::move(foundSun);
  return both;
}

// The guard of the methods that need both lights: on false they change nothing or answer a neutral
// value (false or 0).
bool D3LightGroup::BothOrReport(D3Object* ambient, D3Object* sun) const {
  if (FindLights(ambient, sun)) return true;
  PortDebugMessage("CODE ERROR: Missing sun.");
  return false;
}

void D3LightGroup::EnsureDefaultLights(D3Consultant& consultant) {
  if (!Get()) return;
  D3Object ambient;
  D3Object sun;
  FindLights(&ambient, &sun);
  // New lights start switched off, white and at brightness 0; only a group that had neither light
  // is then switched on and given the preferred brightness.
  const TQ3LightData off{kQ3False, 0.0f, {1.0f, 1.0f, 1.0f}};
  if (!ambient.Get()) {
    // Kept in a handle of its own, so that ambient stays empty and the last test still tells what
    // the group held on entry.
    D3Object made(Q3AmbientLight_New(&off));
    if (made.Get()) Q3Group_AddObject(Get(), made.Get());
  }
  if (!sun.Get()) {
    const TQ3DirectionalLightData data{
        off, kQ3True, D3AskPref<TQ3Vector3D>(consultant, kD3PrefTypeVector, kD3PrefDefaultSunDirection)};
    D3Object made(Q3DirectionalLight_New(&data));
    if (made.Get()) Q3Group_AddObject(Get(), made.Get());
  }
  // A group that had one of them keeps it as it was and gets the other switched off.
  if (!ambient.Get() && !sun.Get()) {
    SetState(true);
    SetBrightnessAndSunShare(D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefDefaultBrightness, 1.1f),
                             D3AskPref<float>(consultant, kD3PrefTypeFloat, kD3PrefDefaultSunShare, 0.6f));
  }
}

// Directions without a usable length are left as they are.
void D3LightGroup::NormalizeDirections() {
  ForEachOfType(Get(), kQ3LightTypeDirectional, [](TQ3Object light) {
    TQ3Vector3D d;
    if (Q3DirectionalLight_GetDirection(light, &d) == kQ3Success && Normalized(d, &d))
      Q3DirectionalLight_SetDirection(light, &d);
  });
  ForEachOfType(Get(), kQ3LightTypeSpot, [](TQ3Object light) {
    TQ3Vector3D d;
    if (Q3SpotLight_GetDirection(light, &d) == kQ3Success && Normalized(d, &d)) Q3SpotLight_SetDirection(light, &d);
  });
}

// One lit light is enough for the group to count as on.
bool D3LightGroup::IsOn() const {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return false;
  return IsLightOn(ambient.Get()) || IsLightOn(sun.Get());
}

void D3LightGroup::SetState(bool on) {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return;
  Q3Light_SetState(ambient.Get(), on ? kQ3True : kQ3False);
  Q3Light_SetState(sun.Get(), on ? kQ3True : kQ3False);
}

bool D3LightGroup::Toggle() {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return false;
  // A mixed state counts as on, so the first toggle switches both off and the next one switches
  // both on.
  const bool on = !(IsLightOn(ambient.Get()) || IsLightOn(sun.Get()));
  SetState(on);
  return on;
}

float D3LightGroup::GetBrightness() const {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return 0.0f;
  return Brightness(ambient) + Brightness(sun);
}

float D3LightGroup::GetSunShare() const {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return 0.0f;
  const float total = Brightness(ambient) + Brightness(sun);
  // The test avoids dividing by zero when both lights are dark; the share is then reported as 0.
  return total > 0.0f ? Brightness(sun) / total : 0.0f;
}

void D3LightGroup::SetBrightnessAndSunShare(float total, float share) {
  D3Object ambient;
  D3Object sun;
  if (!BothOrReport(&ambient, &sun)) return;
  // A total of 0 would leave both lights dark and the share unrecoverable by GetSunShare, so a
  // small positive total is kept. Both negated tests also catch NaN.
  if (!(total > 0.0f)) total = 0.001f;
  if (!(share >= 0.0f)) share = 0.0f;
  if (share > 1.0f) share = 1.0f;
  // The two parts add up to the total: 1.1 with a share of 0.6 gives ambient 0.44 and sun 0.66,
  // from which GetBrightness and GetSunShare read 1.1 and 0.6 again.
  Q3Light_SetBrightness(ambient.Get(), (1.0f - share) * total);
  Q3Light_SetBrightness(sun.Get(), total * share);
}

void D3LightGroup::SetSunDirection(const TQ3Vector3D& direction) {
  D3Object ambient;
  D3Object sun;
  TQ3Vector3D normalized;
  // A direction without length leaves the sun where it was.
  if (!BothOrReport(&ambient, &sun) || !Normalized(direction, &normalized)) return;
  Q3DirectionalLight_SetDirection(sun.Get(), &normalized);
}

void D3LightGroup::SetSunFromRayTracer(const CRayTracer& tracer, D3Consultant& consultant) {
  // The native vector points toward the sun; the light shines the other way.
  const TQ3Vector3D towardScene{float(-tracer.sunDirection.x), float(-tracer.sunDirection.y),
                                float(-tracer.sunDirection.z)};
  const auto toWorld = D3AskPref<TQ3Matrix4x4>(consultant, kD3PrefTypeMatrix, kD3PrefDocumentToWorld);
  // Transformed as a vector, so the matrix's translation plays no part; any scale in it is removed
  // when SetSunDirection normalises the result.
  TQ3Vector3D world;
  Q3Vector3D_Transform(&towardScene, &toWorld, &world);
  SetSunDirection(world);
}

// Sums every ambient light that is on, not just the first one that FindLights would return.
TQ3ColorRGB D3LightGroup::GetAmbientColor() const {
  TQ3ColorRGB sum{0.0f, 0.0f, 0.0f};
  ForEachOfType(Get(), kQ3LightTypeAmbient, [&](TQ3Object light) {
    TQ3LightData data;
    if (Q3Light_GetData(light, &data) == kQ3Success && data.isOn) Accumulate(&sum, data.color, data.brightness);
  });
  return sum;
}

// Diffuse light on a surface with this normal, summed over the directional lights that are on;
// black when the normal has no direction.
TQ3ColorRGB D3LightGroup::GetDirectionalIllumination(const TQ3Vector3D& normal) const {
  TQ3ColorRGB sum{0.0f, 0.0f, 0.0f};
  TQ3Vector3D n;
  if (!Normalized(normal, &n)) return sum;
  ForEachOfType(Get(), kQ3LightTypeDirectional, [&](TQ3Object light) {
    TQ3DirectionalLightData data;
    TQ3Vector3D d;
    if (Q3DirectionalLight_GetData(light, &data) != kQ3Success || !data.lightData.isOn ||
        !Normalized(data.direction, &d))
      return;
    // The cosine between the normal and the way back to the light, hence the minus sign. Direction
    // (0, 0, -1) on normal (0, 0, 1) gives 1; a surface tilted by 60 degrees gets 0.5, so a
    // brightness of 0.66 adds 0.33 of the colour. Lights behind the surface give a negative value
    // and add nothing.
    const float facing = -(d.x * n.x + d.y * n.y + d.z * n.z);
    if (facing > 0.0f) Accumulate(&sum, data.lightData.color, facing * data.lightData.brightness);
  });
  return sum;
}

std::int16_t D3LightGroup::GetViewNumber() const { return D3GetViewNumber(Get()); }

void D3LightGroup::SetViewNumber(std::int16_t number) { D3SetViewNumber(Get(), number); }
