/*
 * Checks a light group that is treated as one ambient light and one sun. Overall brightness is the
 * sum of the two lights, and the sun share is the sun's part of that sum, so setting either one
 * rewrites both lights. EnsureDefaultLights has to supply the missing lights first, because the
 * group's operations on brightness, state and direction report an error when there is no sun. The
 * tests change the group through its methods and then read the lights themselves, found with
 * FindLights, to see what was really stored.
 */
#include <cmath>

#include "../model/ModelTestSupport.h"
#include "D3HandleClasses.h"
#include "camera/D3Camera.h"
#include "sun/CRayTracer.h"

namespace modeltest {
namespace {

constexpr float kLightTolerance = 1e-5f;

class LightGroupTest : public ModelFixture {
 protected:
  static float BrightnessOf(const D3Object& light) {
    // Starts at a value no test expects, so a read that writes nothing cannot pass for a light of
    // brightness 0.
    float b = -1;
    Q3Light_GetBrightness(light.Get(), &b);
    return b;
  }
  static bool StateOf(const D3Object& light) {
    TQ3Boolean on = kQ3False;
    Q3Light_GetState(light.Get(), &on);
    return on == kQ3True;
  }
  // A group holding only the ambient light, whose data *before receives.
  static D3LightGroup AmbientOnly(const Obj& light, TQ3LightData* before) {
    // The group keeps its own reference to the added light, so the caller's handle stays valid and
    // still shows what the group does to it. The data is read before any group operation, for
    // comparison later.
    D3LightGroup group(Q3LightGroup_New());
    Q3Group_AddObject(group.Get(), light);
    Q3Light_GetData(light, before);
    return group;
  }
  // A group with its default lights.
  D3LightGroup Lit() {
    D3LightGroup group(Q3LightGroup_New());
    // The model made here becomes models.back(), which tests use to reach the same preferences.
    // Making another model in between would break that link.
    group.EnsureDefaultLights(NewModel());
    return group;
  }
};

TEST_F(LightGroupTest, DefaultLights) {
  D3LightGroup group = Lit();
  D3Object ambient;
  D3Object sun;
  ASSERT_TRUE(group.FindLights(&ambient, &sun));
  EXPECT_TRUE(group.IsOn());
  // 1.1 in all with a share of 0.6 gives the sun 0.66 and leaves 0.44 for the ambient light.
  EXPECT_NEAR(group.GetBrightness(), 1.1f, kLightTolerance);
  EXPECT_NEAR(BrightnessOf(ambient), 0.44f, kLightTolerance);
  EXPECT_NEAR(BrightnessOf(sun), 0.66f, kLightTolerance);
  EXPECT_NEAR(group.GetSunShare(), 0.6f, kLightTolerance);
  TQ3DirectionalLightData data;
  ASSERT_EQ(Q3DirectionalLight_GetData(sun.Get(), &data), kQ3Success);
  EXPECT_TRUE(data.castsShadows);
  const TQ3Vector3D expected = D3AskPref<TQ3Vector3D>(*models.back(), kD3PrefTypeVector, kD3PrefDefaultSunDirection);
  EXPECT_NEAR(data.direction.x, expected.x, kLightTolerance);
  EXPECT_NEAR(data.direction.y, expected.y, kLightTolerance);
  // Made again: nothing added.
  group.EnsureDefaultLights(*models.back());
  // Calling it again is harmless: lights that are present are kept and not doubled.
  EXPECT_EQ(q3test::CountOf(group.Get()), 2u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LightGroupTest, AMissingSunIsAddedSwitchedOff) {
  Obj light(AmbientLight());
  TQ3LightData before;
  D3LightGroup group = AmbientOnly(light, &before);
  group.EnsureDefaultLights(NewModel());
  D3Object ambient;
  D3Object sun;
  ASSERT_TRUE(group.FindLights(&ambient, &sun));
  // The same object, not a copy or a replacement, so settings made on the ambient light survive.
  EXPECT_EQ(ambient.Get(), light.get());
  // Off and at brightness 0, the added sun leaves the look of the scene as it was while giving
  // later calls a sun to work on.
  EXPECT_FALSE(StateOf(sun));
  EXPECT_EQ(BrightnessOf(sun), 0.0f);
  EXPECT_EQ(BrightnessOf(ambient), before.brightness);
  EXPECT_EQ(StateOf(ambient), before.isOn == kQ3True);
}

TEST_F(LightGroupTest, BrightnessAndShare) {
  struct Case {
    const char* name;
    void (*apply)(D3LightGroup&);
    float ambient;
    float sun;
  };
  // Each row starts from 1.1 and 0.6. Brightness has a floor of 0.001, split 0.0004 and 0.0006, so
  // the share can still be worked out from the lights; at 0 it would be lost. Shares are held to
  // 0..1, with NaN taken as 0. Adding 0.1 to the share gives 0.7 * 1.1 = 0.77 for the sun, and
  // adding 0.9 to the brightness gives 2.0, split 0.8 and 1.2.
  const Case cases[] = {
      {"SetBrightness 0", [](D3LightGroup& g) { g.SetBrightness(0.0f); }, 0.0004f, 0.0006f},
      {"SetBrightness -3", [](D3LightGroup& g) { g.SetBrightness(-3.0f); }, 0.0004f, 0.0006f},
      {"SetSunShare 1.5", [](D3LightGroup& g) { g.SetSunShare(1.5f); }, 0.0f, 1.1f},
      {"SetSunShare -1", [](D3LightGroup& g) { g.SetSunShare(-1.0f); }, 1.1f, 0.0f},
      {"SetSunShare NaN", [](D3LightGroup& g) { g.SetSunShare(NAN); }, 1.1f, 0.0f},
      {"AdjustSunShare 0.1", [](D3LightGroup& g) { g.AdjustSunShare(0.1f); }, 0.33f, 0.77f},
      {"AdjustBrightness 0.9", [](D3LightGroup& g) { g.AdjustBrightness(0.9f); }, 0.8f, 1.2f},
  };
  for (const Case& c : cases) {
    // A new group for each row, since the adjusting calls build on the current values.
    D3LightGroup group = Lit();
    c.apply(group);
    D3Object ambient;
    D3Object sun;
    group.FindLights(&ambient, &sun);
    EXPECT_NEAR(BrightnessOf(ambient), c.ambient, kLightTolerance) << c.name;
    EXPECT_NEAR(BrightnessOf(sun), c.sun, kLightTolerance) << c.name;
  }
}

TEST_F(LightGroupTest, ToggleAndState) {
  D3LightGroup group = Lit();
  D3Object ambient;
  D3Object sun;
  group.FindLights(&ambient, &sun);
  Q3Light_SetState(ambient.Get(), kQ3False);
  // With the ambient light off and the sun on, the group counts as on. Toggle therefore switches
  // everything off, and does not flip each light by itself, which would turn the ambient light
  // back on. It returns the new state.
  EXPECT_TRUE(group.IsOn());
  EXPECT_FALSE(group.Toggle());
  EXPECT_FALSE(StateOf(ambient));
  EXPECT_FALSE(StateOf(sun));
  EXPECT_TRUE(group.Toggle());
  EXPECT_TRUE(StateOf(ambient));
  EXPECT_TRUE(StateOf(sun));
}

TEST_F(LightGroupTest, MissingSunIsReportedAndChangesNothing) {
  Obj light(AmbientLight());
  TQ3LightData before;
  D3LightGroup group = AmbientOnly(light, &before);
  EXPECT_FALSE(group.IsOn());
  EXPECT_FALSE(group.Toggle());
  EXPECT_EQ(group.GetBrightness(), 0.0f);
  EXPECT_EQ(group.GetSunShare(), 0.0f);
  group.SetState(false);
  group.SetBrightnessAndSunShare(3.0f, 0.5f);
  group.SetSunDirection({0, -1, 0});
  // Seven calls on the group, four that ask or toggle and three that set, leave seven messages.
  // Without a sun the answers are false or 0, and the ambient light must not be half changed.
  EXPECT_EQ(Messages().size(), 7u);
  for (const std::string& m : Messages()) EXPECT_EQ(m, "CODE ERROR: Missing sun.");
  TQ3LightData after;
  Q3Light_GetData(light, &after);
  EXPECT_EQ(after.brightness, before.brightness);
  EXPECT_EQ(after.isOn, before.isOn);
}

TEST_F(LightGroupTest, SunDirectionAndIllumination) {
  D3LightGroup group = Lit();
  D3Model& model = *models.back();
  // The native sun stands high in the south-east (document x east, y south, z up).
  CRayTracer tracer;
  // Length 5, so it becomes (0.6, 0, 0.8). In world axes, with y up, that is (0.6, 0.8, 0),
  // pointing to the sun. The light's direction is the way the light travels, hence the negated
  // result.
  tracer.sunDirection = {3, 0, 4};
  group.SetSunFromRayTracer(tracer, model);
  D3Object sun;
  // A null pointer is accepted for a light that is not wanted.
  group.FindLights(nullptr, &sun);
  TQ3Vector3D d;
  Q3DirectionalLight_GetDirection(sun.Get(), &d);
  EXPECT_NEAR(d.x, -0.6f, kLightTolerance);
  EXPECT_NEAR(d.y, -0.8f, kLightTolerance);
  EXPECT_NEAR(d.z, 0.0f, kLightTolerance);
  // A zero vector leaves the sun as it was.
  group.SetSunDirection({0, 0, 0});
  Q3DirectionalLight_GetDirection(sun.Get(), &d);
  EXPECT_NEAR(d.x, -0.6f, kLightTolerance);

  group.SetBrightnessAndSunShare(1.0f, 0.5f);
  const TQ3ColorRGB ambient = group.GetAmbientColor();
  EXPECT_NEAR(ambient.r, 0.5f, kLightTolerance);
  // Ground facing up: −d·n = 0.8.
  TQ3ColorRGB lit = group.GetDirectionalIllumination({0, 2, 0});
  EXPECT_NEAR(lit.g, 0.4f, kLightTolerance);
  // A face turned away gets nothing; switched off, nothing either.
  lit = group.GetDirectionalIllumination({0, -1, 0});
  EXPECT_EQ(lit.g, 0.0f);
  group.SetState(false);
  EXPECT_EQ(group.GetAmbientColor().r, 0.0f);
  EXPECT_EQ(group.GetDirectionalIllumination({0, 1, 0}).r, 0.0f);
}

TEST_F(LightGroupTest, NormalizeDirectionsAndViewNumber) {
  const TQ3DirectionalLightData data{{kQ3True, 1, {1, 1, 1}}, kQ3False, {0, -3, 4}};
  Obj extra(Q3DirectionalLight_New(&data));
  D3LightGroup group = Lit();
  Q3Group_AddObject(group.Get(), extra);
  // Reaches lights beyond the default pair: the added one has length 5, so (0, -3, 4) becomes (0,
  // -0.6, 0.8).
  group.NormalizeDirections();
  TQ3Vector3D d;
  Q3DirectionalLight_GetDirection(extra, &d);
  EXPECT_NEAR(d.y, -0.6f, kLightTolerance);
  EXPECT_NEAR(d.z, 0.8f, kLightTolerance);
  EXPECT_EQ(group.GetViewNumber(), -1);
  // Only -1 stands for no number; other negative values are stored and returned as they are.
  group.SetViewNumber(-7);
  EXPECT_EQ(group.GetViewNumber(), -7);
  group.ClearViewNumber();
  EXPECT_EQ(group.GetViewNumber(), -1);
}

}  // namespace
}  // namespace modeltest
