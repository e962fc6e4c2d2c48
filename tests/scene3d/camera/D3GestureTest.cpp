#include "camera/D3Gesture.h"

#include <cmath>

#include "../model/ModelTestSupport.h"

namespace modeltest {
namespace {

constexpr float kGestureTolerance = 1e-5f;

// A scene's answer to the view area, the rest asked of the model.
class SceneStandIn : public D3Consultant {
 public:
  explicit SceneStandIn(D3Model& model) : D3Consultant(&model) {}
  void GetPref(TD3PrefType type, TD3Pref key, void* value) override {
    // The fixed area makes view fractions easy to predict: 0.5 of the width is 10, and a tenth of
    // the height is 0.8. Both the type and the key must match, since the type tells what the
    // untyped value pointer refers to.
    if (type == kD3PrefTypeArea && key == kD3PrefViewArea) {
      *static_cast<TQ3Area*>(value) = {{-10, 0}, {10, 8}};  // 20 wide, 8 high
      // Falling through would let the base class answer the same question and write to the same
      // value.
      return;
    }
    D3Consultant::GetPref(type, key, value);
  }
};

class GestureTest : public ModelFixture {
 protected:
  // Runs before each test, so no test sees a scene or model used by another. The override has to
  // call the base SetUp itself, or the fixture's own preparation would be skipped.
  void SetUp() override {
    ModelFixture::SetUp();
    scene = std::make_unique<SceneStandIn>(NewModel());
  }
  std::unique_ptr<SceneStandIn> scene;
};

// The vertical coordinate comes first and grows downward, so going from At(100, 100) to At(90,
// 100) is a move up. The casts are needed because braces refuse to narrow an int to SInt16.
Point At(int v, int h) { return Point{SInt16(v), SInt16(h)}; }

TEST_F(GestureTest, ShiftDragWaitsForFourPixelsThenLocksToTheLargerMotion) {
  DUMouseGesture gesture(At(100, 100), 0x0200, 0);
  gesture.Update(At(101, 103), 0x0200, 1);  // 3 across, 1 down
  // Mask 3 asks for dimensions 1 and 2. Until the lock is decided nothing is handed out, so a
  // caller must be ready for Prepare to fail during a drag.
  EXPECT_FALSE(gesture.Prepare(3));
  EXPECT_EQ(gesture.Lock(), DUMouseGesture::kLockUndecided);
  gesture.Update(At(102, 104), 0x0200, 2);  // 4 across, 2 down from the start, still the previous sample
  // The choice rests on the distance from the start, not on the last step: that step was 1 across
  // and 1 down, a tie, while the totals are 4 and 2, so across wins.
  EXPECT_TRUE(gesture.Prepare(3));
  EXPECT_EQ(gesture.Lock(), DUMouseGesture::kLockHorizontal);
  // Decided: later vertical motion is dropped.
  gesture.Update(At(112, 105), 0x0200, 3);
  EXPECT_TRUE(gesture.Prepare(3));
  EXPECT_FALSE(gesture.HasDim(2));
  EXPECT_TRUE(gesture.HasDim(1));
  // Shift released: free again.
  gesture.Update(At(122, 105), 0, 4);
  EXPECT_TRUE(gesture.Prepare(3));
  EXPECT_EQ(gesture.Lock(), DUMouseGesture::kLockFree);
  EXPECT_TRUE(gesture.HasDim(2));
}

TEST_F(GestureTest, MouseTravelResolves) {
  // The last argument counts ticks, sixty to the second, so the update at 30 comes half a second
  // after the start.
  DUMouseGesture gesture(At(100, 100), 0, 0);
  gesture.Update(At(90, 100), 0, 30);  // 10 pixels up
  ASSERT_TRUE(gesture.Prepare(3));
  EXPECT_EQ(gesture.Unit(), D3Gesture::kD3GestureMouse);
  // Ten pixels up give a positive 1.2, or 0.12 a pixel. The check below is the same value at
  // another scale: 1.2 / 340.15748 = 0.0035277778.
  EXPECT_NEAR(gesture.GetDimValue(2, D3Gesture::kTargetLength, *scene) / 1.2f, 1.0f, 1e-5f);
  const float metres = gesture.GetDimValue(2, D3Gesture::kTargetLength, *scene) / 340.15748f;
  EXPECT_NEAR(metres, 0.0035277778f, 1e-8f);
  // Not moved since: no values.
  EXPECT_FALSE(gesture.Prepare(3));
  float seconds = 0;
  // Reading the elapsed time uses it up: 30 ticks give 0.5 s, and a second read with no update in
  // between still succeeds but gives 0.
  EXPECT_TRUE(gesture.GetElapsed(&seconds));
  EXPECT_NEAR(seconds, 0.5f, kGestureTolerance);
  EXPECT_TRUE(gesture.GetElapsed(&seconds));
  EXPECT_EQ(seconds, 0.0f);
  // A mouse value is no view fraction.
  EXPECT_TRUE(Messages().empty());
  gesture.Update(At(80, 100), 0x1000, 40);  // control: fine travel
  ASSERT_TRUE(gesture.Prepare(3));
  EXPECT_EQ(gesture.Unit(), D3Gesture::kD3GestureFineMouse);
  gesture.GetDimValue(2, D3Gesture::kTargetViewHeight, *scene);
  EXPECT_EQ(Messages(), std::vector<std::string>{"CODE ERROR: Cannot resolve value."});
}

TEST_F(GestureTest, OptionMovesValuesToTheOptionDimensions) {
  // With option held, across goes to 4 and up and down to 8, if the mask allows it. Mask 11 is 1 +
  // 2 + 8 and lacks 4, so the 20 pixels across are dropped instead of staying in dimension 1.
  DUMouseGesture gesture(At(100, 100), 0x0800, 0);
  gesture.Update(At(90, 120), 0x0800, 1);
  ASSERT_TRUE(gesture.Prepare(11));
  EXPECT_FALSE(gesture.HasDim(1));
  EXPECT_FALSE(gesture.HasDim(2));
  EXPECT_FALSE(gesture.HasDim(4));
  EXPECT_TRUE(gesture.HasDim(8));
  // Mask 15: both moved; 16 keeps the horizontal value where it was.
  DUMouseGesture both(At(100, 100), 0x0800, 0);
  both.Update(At(90, 120), 0x0800, 1);
  ASSERT_TRUE(both.Prepare(15));
  EXPECT_TRUE(both.HasDim(4));
  EXPECT_TRUE(both.HasDim(8));
  DUMouseGesture kept(At(100, 100), 0x0800, 0);
  kept.Update(At(90, 120), 0x0800, 1);
  // The 16 is a flag in the mask and not a dimension of its own: the vertical value still moves to
  // 8.
  ASSERT_TRUE(kept.Prepare(15 | 16));
  EXPECT_TRUE(kept.HasDim(1));
  EXPECT_TRUE(kept.HasDim(8));
}

TEST_F(GestureTest, ArrowKeysResolveByTargetAndModifier) {
  struct Case {
    std::int32_t key;
    std::int32_t modifiers;
    std::int32_t dim;
    D3Gesture::TTarget target;
    float expected;
  };
  const float degree = 0.017453292f;
  // Shift enlarges a plain step and control shrinks it: angles go 15 to 45 or 5 degrees, lengths 3
  // to 15 or 0.6. The left (123) and down (125) arrows give negative values. Zoom steps by a plain
  // 0.2.
  const Case cases[] = {
      {124, 0x0200, 1, D3Gesture::kTargetAngle, 45 * degree},
      {124, 0x0200, 1, D3Gesture::kTargetLength, 15.0f},
      {124, 0, 1, D3Gesture::kTargetAngle, 15 * degree},
      {123, 0, 1, D3Gesture::kTargetLength, -3.0f},
      {123, 0x1000, 1, D3Gesture::kTargetAngle, -5 * degree},
      {125, 0x1000, 2, D3Gesture::kTargetLength, -0.6f},
      {126, 0, 2, D3Gesture::kTargetViewHeight, 0.8f},  // a tenth of 8
      {126, 0x1200, 2, D3Gesture::kTargetLength, 3.0f},  // both modifiers: plain step
      {126, 0, 2, D3Gesture::kTargetZoom, 0.2f},
      {126, 0, 2, D3Gesture::kTargetSpeed, 0.1f * 3.2808399f},  // 0.1 m in feet
  };
  for (const Case& c : cases) {
    // A key step can be read without a Prepare call, unlike the mouse gestures above, which are
    // prepared first.
    DUMacGesture gesture(c.key, c.modifiers);
    EXPECT_NEAR(gesture.GetDimValue(c.dim, c.target, *scene), c.expected, 1e-4f) << c.key << " " << c.target;
  }
  // With option the vertical arrow moves to dimension 8, and stays there when prepared again.
  DUMacGesture zoom(126, 0x0800);
  EXPECT_TRUE(zoom.Prepare(11));
  // The second call must find the value already moved; moving it once more would lose it.
  EXPECT_TRUE(zoom.Prepare(11));
  EXPECT_TRUE(zoom.HasDim(8));
  float triple[3] = {};
  ASSERT_TRUE(zoom.GetTriple(D3Gesture::kKindPan, triple, *scene));
  // The third value of a pan comes from dimension 8 and is scaled as a zoom, hence the same 0.2 as
  // in the table.
  EXPECT_NEAR(triple[2], 0.2f, kGestureTolerance);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(GestureTest, ResolvedValues) {
  D3Gesture gesture(0.5f, 3, D3Gesture::kD3GestureResolved);
  // A resolved value counts as a fraction for view targets, 0.5 * 20 = 10, but passes unchanged
  // for length, angle, zoom and speed.
  EXPECT_FLOAT_EQ(gesture.GetDimValue(1, D3Gesture::kTargetViewWidth, *scene), 10.0f);
  for (const auto target : {D3Gesture::kTargetLength, D3Gesture::kTargetAngle, D3Gesture::kTargetZoom,
                            D3Gesture::kTargetSpeed})
    EXPECT_FLOAT_EQ(gesture.GetDimValue(2, target, *scene), 0.5f);
  float pair[2] = {};
  ASSERT_TRUE(gesture.GetPair(D3Gesture::kKindViewFractions, pair, *scene));
  EXPECT_FLOAT_EQ(pair[0], 10.0f);
  EXPECT_FLOAT_EQ(pair[1], 4.0f);
  // The raw pair skips the scaling by the view area, so 0.5 comes back instead of 10.
  ASSERT_TRUE(gesture.GetRawPair(pair));
  EXPECT_FLOAT_EQ(pair[0], 0.5f);
  std::int32_t kind = -1;
  // A gesture made without a kind answers false, yet still overwrites the output with 0; the -1
  // set beforehand proves the write.
  EXPECT_FALSE(gesture.GetKind(&kind));
  EXPECT_EQ(kind, 0);
  const float scroll[2] = {0.25f, 0.0f};
  D3Gesture scrolled(7, scroll, D3Gesture::kD3GestureResolved);
  EXPECT_TRUE(scrolled.GetKind(&kind));
  EXPECT_EQ(kind, 7);
  EXPECT_TRUE(scrolled.HasDim(1));
  // A component of exactly 0 counts as having no value.
  EXPECT_FALSE(scrolled.HasDim(2));
  float seconds = -1;
  EXPECT_FALSE(scrolled.GetElapsed(&seconds));
  EXPECT_EQ(seconds, 0.0f);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(GestureTest, Misuse) {
  struct Case {
    const char* name;
    bool (*run)(D3Consultant&);
    const char* message;
  };
  const Case cases[] = {
      {"changed mask",
       [](D3Consultant&) {
         D3Gesture g(1.0f, 3, D3Gesture::kD3GestureResolved);
         // The mask has to stay the same through the life of a gesture: the first Prepare fixes it
         // at 11, and asking for 3 afterwards is refused.
         return g.Prepare(11) && !g.Prepare(3);
       },
       "CODE ERROR: Changed dimension."},
      {"pair kind",
       [](D3Consultant& c) {
         D3Gesture g(1.0f, 3, D3Gesture::kD3GestureResolved);
         float out[2];
         return !g.GetPair(D3Gesture::kKindPan, out, c);
       },
       "CODE ERROR: Unrecognized D3Gesture::TKind."},
      {"triple kind",
       [](D3Consultant& c) {
         D3Gesture g(1.0f, 11, D3Gesture::kD3GestureResolved);
         float out[3];
         return !g.GetTriple(D3Gesture::TKind(9), out, c);
       },
       "CODE ERROR: Unrecognized D3Gesture::TKind."},
      {"raw of a key step",
       [](D3Consultant&) {
         D3Gesture g(1.0f, 3, D3Gesture::kD3GestureKeyStep);
         float out[3];
         return !g.GetRawTriple(out);
       },
       "CODE ERROR: Unrecognized D3Gesture::TUnit."},
      {"dimension 3",
       [](D3Consultant& c) {
         D3Gesture g(1.0f, 3, D3Gesture::kD3GestureResolved);
         // 3 is two bits at once and 16 is the mask's flag, so neither names a single dimension.
         return !g.HasDim(3) && g.GetDimValue(16, D3Gesture::kTargetLength, c) == 0.0f;
       },
       "CODE ERROR: Unrecognized D3Gesture::TDim."},
      {"mouse mask 5 with shift",
       [](D3Consultant&) {
         DUMouseGesture g(At(0, 0), 0x0200, 0);
         g.Update(At(0, 9), 0x0200, 1);
         // Prepare still succeeds here; the message is the only sign of the unsupported mask.
         return g.Prepare(5);
       },
       "CODE ERROR: Unrecognized D3Gesture::TDim."},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the first message belongs to the call just made. Only that
    // one is compared, as a case may make more than one bad call.
    Messages().clear();
    EXPECT_TRUE(c.run(*scene)) << c.name;
    ASSERT_FALSE(Messages().empty()) << c.name;
    EXPECT_EQ(Messages().front(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace modeltest
