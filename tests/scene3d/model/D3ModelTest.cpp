// The scene model: its preference answers, bounds, translation, lights, saved views and
// notification, with test scenes standing where the rendering scenes will.
#include <cmath>
#include <cstring>

#include "DCObserver.h"
#include "ModelTestSupport.h"

namespace modeltest {
namespace {

// Returns the initial value when the model gives no answer, so a test passes an initial that
// differs from the expected result to tell an answer from silence. Nothing ties T to the
// preference type: the caller has to pair them, because the model writes through the pointer
// according to the type it is told.
template <class T>
T Ask(D3Model& model, TD3PrefType type, TD3Pref key, T initial = T()) {
  T value = initial;
  model.GetPref(type, key, &value);
  return value;
}

float AskFloat(D3Model& model, TD3Pref key) { return Ask<float>(model, kD3PrefTypeFloat, key); }

void SetUnit(D3Model& model, const UnitBase& unit) { model.SetPref(kD3PrefTypeUnit, kD3PrefModelUnit, &unit); }

// The absolute tolerance leaves room for float rounding in the matrix transforms that most of
// these points have passed through.
void ExpectPoint(const TQ3Point3D& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  EXPECT_NEAR(p.z, z, 1e-5);
}

// Counts the notifications of one model. It holds a plain reference, so it must not be updated
// after the model is gone. Tests create it after their set-up, so that only the calls under test
// are counted.
class CountingObserver : public DCObserver {
 public:
  explicit CountingObserver(D3Model& model) : model_(model) { Observe(&model); }
  void Update(DCSubject*) override {
    ++updates;
    // The flag has to be read here, during the call: it is false again by the time the model's
    // method returns to the test. The last update's reading is what stays.
    sawNotifying = model_.IsNotifying();
  }
  int updates = 0;
  bool sawNotifying = false;

 private:
  D3Model& model_;
};

class ModelTest : public ModelFixture {};

}  // namespace

// The smallest free number wins, so a gap is filled before the range is extended: 1, 2, 4 gives 3,
// and 2 alone gives 1. With 1 to 49 taken the answer is 50, the last one allowed, and with all
// fifty taken it is -1. The initial 99 shows that -1 is a real answer and not an untouched value.
TEST_F(ModelTest, NextViewNumberIsTheFirstUnusedUpToFifty) {
  struct Case {
    std::vector<int> ids;
    std::int16_t next;
  };
  std::vector<int> all, allButLast;
  for (int i = 1; i <= 50; ++i) all.push_back(i);
  allButLast.assign(all.begin(), all.end() - 1);
  const Case cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 4}, 3}, {{2}, 1}, {allButLast, 50}, {all, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.size());
    // Each case needs its own model, since stored views would otherwise add up from one case to
    // the next.
    D3Model& model = NewModel();
    TestScene& scene = AddScene(model);
    for (int id : c.ids) model.StoreViewHints(scene, std::int16_t(id), nullptr);
    EXPECT_EQ(Ask<std::int16_t>(model, kD3PrefTypeShort, kD3PrefNextViewNumber, 99), c.next);
  }
}

// A new model answers in feet. Changing the unit converts the answers without anything being set
// again: 10000 ft * 0.3048 = 3048 m and 3 ft * 0.3048 = 0.9144 m.
TEST_F(ModelTest, LengthsAreAnsweredInTheModelUnit) {
  D3Model& model = NewModel();
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefKeyStepLength), 3.0f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefHorizonDistance), 10000.0f);
  SetUnit(model, gMeters);
  EXPECT_EQ(Ask<UnitBase>(model, kD3PrefTypeUnit, kD3PrefModelUnit), gMeters);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefHorizonDistance), 3048.0f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefKeyStepLength), 0.9144f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefKeyStepSpeed), 0.1f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefMouseSpeedScale), 10.0f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefMouseLengthScale), float(6 * 0.3048 * 56.69291338582678));
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefGroundPlaneLevel), -0.03048f);
  // Fixed numbers that are no lengths do not follow the unit.
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefKeyStepAngle), 0.2617994f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefDefaultBrightness), 1.1f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefPerspectiveViewWidth), 1.575f);
}

// The value is converted on the way in as well as on the way out. Setting 10 while the unit is
// feet stores 3.048 m, which reads as 10 in feet and as 3.048 once the unit is metres. A store
// that kept the bare number would answer 10 both times.
TEST_F(ModelTest, OrthographicWidthIsKeptInMetres) {
  D3Model& model = NewModel();
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefOrthographicViewWidth), 100.0f);  // 30.48 m in feet
  const float ten = 10;
  model.SetPref(kD3PrefTypeFloat, kD3PrefOrthographicViewWidth, &ten);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefOrthographicViewWidth), 10.0f);
  SetUnit(model, gMeters);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefOrthographicViewWidth), 3.048f);
  float width = 0, height = 0;
  // Framing 2 is the orthographic one. Its height still has the initial 30.48 m, since only the
  // width was set.
  model.GetCameraFraming(2, &width, &height);
  EXPECT_FLOAT_EQ(width, 3.048f);
  EXPECT_FLOAT_EQ(height, 30.48f);
  // Framing 0 is the perspective one, and its two numbers are the same ones the perspective width
  // and height preferences answer.
  model.SetCameraFraming(0, 2.0f, 1.5f);
  model.GetCameraFraming(0, &width, &height);
  EXPECT_FLOAT_EQ(width, 2.0f);
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefPerspectiveViewHeight), 1.5f);
}

// The option is kept per tool, and some tools have none. Tools 1 and 7 answer 0 and drop what is
// set, while tool 3 keeps its 4 across the changes of tool. Finding 4 there again at the end shows
// that the 9 and the 8 did not land in another tool's option.
TEST_F(ModelTest, ToolOptionBelongsToTheCurrentTool) {
  D3Model& model = NewModel();
  auto setLong = [&](TD3PrefType type, TD3Pref key, std::int32_t v) { model.SetPref(type, key, &v); };
  // The initial 99 makes the 0 of a tool without options a written answer.
  auto option = [&] { return Ask<std::int32_t>(model, kD3PrefTypeToolLong, kD3PrefToolOption, 99); };
  EXPECT_EQ(Ask<std::int32_t>(model, kD3PrefTypeLong, kD3PrefTool), 5);
  EXPECT_EQ(option(), 2);
  setLong(kD3PrefTypeLong, kD3PrefTool, 3);
  setLong(kD3PrefTypeToolLong, kD3PrefToolOption, 4);
  EXPECT_EQ(option(), 4);
  setLong(kD3PrefTypeLong, kD3PrefTool, 7);
  setLong(kD3PrefTypeToolLong, kD3PrefToolOption, 9);  // ignored
  EXPECT_EQ(option(), 0);
  setLong(kD3PrefTypeLong, kD3PrefTool, 1);
  EXPECT_EQ(option(), 0);
  setLong(kD3PrefTypeToolLong, kD3PrefToolOption, 8);  // ignored
  setLong(kD3PrefTypeLong, kD3PrefTool, 3);
  EXPECT_EQ(option(), 4);
  setLong(kD3PrefTypeLong, kD3PrefTool, 6);
  EXPECT_EQ(option(), 2);
  // Setting an option on a tool that has none is silently ignored; it does not count as misuse and
  // raises no message.
  EXPECT_TRUE(Messages().empty());
}

// The first reading is for the initial tool, 5. The tools in the loop answer one and a half times
// as much: 9.894780 * 1.5 = 14.842170.
TEST_F(ModelTest, MouseAngleScaleFollowsTheTool) {
  D3Model& model = NewModel();
  EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefMouseAngleScale), 9.894780f);
  for (std::int32_t tool : {1, 2, 4, 6, 7}) {
    model.SetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
    EXPECT_FLOAT_EQ(AskFloat(model, kD3PrefMouseAngleScale), 14.842170f) << tool;
  }
}

// Three frames meet here. World has y up and z south, the model has y north and z up, and the
// document has y south and z up. Model to world therefore negates a coordinate and document to
// world only swaps two. Each matrix is checked with its inverse by sending one point there and
// back.
TEST_F(ModelTest, FrameAndDirectionsOfANewModel) {
  D3Model& model = NewModel();
  const TQ3Vector3D up = Ask<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefUp);
  const TQ3Vector3D south = Ask<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefSouth);
  EXPECT_EQ(up.y, 1);
  EXPECT_EQ(south.z, 1);
  EXPECT_EQ(Ask<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefForward).z, 1);
  // Model (east, north, up) to world (x, up, -north): a point 2 north and 3 up.
  const TQ3Matrix4x4 toWorld = Ask<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefModelToWorld);
  // Three different coordinates, so that a swapped axis or a wrong sign cannot go unnoticed.
  TQ3Point3D p{1, 2, 3};
  Q3Point3D_Transform(&p, &toWorld, &p);
  ExpectPoint(p, 1, 3, -2);
  const TQ3Matrix4x4 toModel = Ask<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefWorldToModel);
  Q3Point3D_Transform(&p, &toModel, &p);
  ExpectPoint(p, 1, 2, 3);
  // The document's y runs south.
  const TQ3Matrix4x4 docToWorld = Ask<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefDocumentToWorld);
  const TQ3Matrix4x4 worldToDoc = Ask<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefWorldToDocument);
  TQ3Point3D d{1, 2, 3};
  Q3Point3D_Transform(&d, &docToWorld, &d);
  ExpectPoint(d, 1, 3, 2);
  Q3Point3D_Transform(&d, &worldToDoc, &d);
  ExpectPoint(d, 1, 2, 3);
  // The default view looks from above: a unit vector with a positive up part.
  const TQ3Vector3D view = Ask<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefDefaultViewDirection);
  EXPECT_NEAR(Q3Vector3D_Length(&view), 1, 1e-5);
  EXPECT_GT(view.y, 0);
  EXPECT_EQ(Ask<TQ3ColorRGB>(model, kD3PrefTypeColor, kD3PrefSkyColor).r, 0.4959182f);
  EXPECT_TRUE(Ask<Boolean>(model, kD3PrefTypeBoolean, kD3PrefRecordViewSize));
  // -1 stands for no view number.
  EXPECT_EQ(Ask<std::int16_t>(model, kD3PrefTypeShort, kD3PrefModelViewNumber), -1);
  EXPECT_EQ(Ask<UnitBase>(model, kD3PrefTypeUnit, kD3PrefModelAngleUnit), gRadians);
  // The display unit is not a setting of its own: it is the first unit of the length format.
  EXPECT_EQ(Ask<UnitBase>(model, kD3PrefTypeUnit, kD3PrefDisplayLengthUnit), gLengthFormat.units[0]);
  Format format;
  model.GetPref(kD3PrefTypeFormat, kD3PrefAngleFormat, &format);
  EXPECT_TRUE(format == gAngleFormat);
}

TEST_F(ModelTest, StoredSettingsReadBack) {
  D3Model& model = NewModel();
  const Boolean off = false;
  model.SetPref(kD3PrefTypeBoolean, kD3PrefSkyVisible, &off);
  // Asked with true as the initial value, so that false can only come from the stored setting.
  EXPECT_FALSE(Ask<Boolean>(model, kD3PrefTypeBoolean, kD3PrefSkyVisible, true));
  EXPECT_TRUE(Ask<Boolean>(model, kD3PrefTypeBoolean, kD3PrefGroundVisible));
  const TQ3ColorRGB red{1, 0, 0};
  model.SetPref(kD3PrefTypeColor, kD3PrefGroundColor, &red);
  EXPECT_EQ(Ask<TQ3ColorRGB>(model, kD3PrefTypeColor, kD3PrefGroundColor).g, 0);
  // Setting the length format also changes the answer for the display unit, which follows the
  // format's first unit.
  const Format metres({gMeters}, Format::kDecimals, 3);
  model.SetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &metres);
  EXPECT_EQ(Ask<UnitBase>(model, kD3PrefTypeUnit, kD3PrefDisplayLengthUnit), gMeters);
  EXPECT_TRUE(Messages().empty());
}

// A refused request must leave both sides alone: the caller's variable keeps its initial 7, and
// the model keeps its own value. Each misuse adds exactly one message, and the valid requests in
// between add none.
TEST_F(ModelTest, MisuseEndsInAProgrammerMessageWithTheValueUntouched) {
  D3Model& model = NewModel();
  // A known key with the wrong type, a scene's key, an undefined key, a key that cannot be set.
  EXPECT_EQ(Ask<float>(model, kD3PrefTypeFloat, kD3PrefUp, 7.0f), 7.0f);
  EXPECT_EQ(Ask<std::int16_t>(model, kD3PrefTypeShort, kD3PrefCurrentViewNumber, 7), 7);
  EXPECT_EQ(Ask<float>(model, kD3PrefTypeFloat, TD3Pref(37), 7.0f), 7.0f);
  // Deliberately not the real east, so that an accepted write would show as x = 0 in the next
  // reading.
  const TQ3Vector3D east{0, 1, 0};
  model.SetPref(kD3PrefTypeVector, kD3PrefEast, &east);
  EXPECT_EQ(Ask<TQ3Vector3D>(model, kD3PrefTypeVector, kD3PrefEast).x, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>(4, "CODE ERROR: Unrecognized TD3Pref."));
  // A model unit that is no length would break every conversion: refused.
  Messages().clear();
  // Degrees are a valid unit but measure no length. The model keeps feet, and the length asked for
  // afterwards can still be converted without a throw.
  SetUnit(model, gDegrees);
  EXPECT_EQ(Ask<UnitBase>(model, kD3PrefTypeUnit, kD3PrefModelUnit), gFeet);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_NO_THROW(AskFloat(model, kD3PrefKeyStepLength));
}

// A model without objects still needs something for the default view to aim at, so it measures a
// box 100 wide, 100 deep and 100 high that stands on the ground around the origin.
TEST_F(ModelTest, EmptyModelMeasuresTheStandInBox) {
  D3Model& model = NewModel();
  const TQ3BoundingBox bounds = model.GetBounds();
  EXPECT_FALSE(bounds.isEmpty);
  ExpectPoint(bounds.min, -50, -50, 0);
  ExpectPoint(bounds.max, 50, 50, 100);
  // Its centre at eye height, through model-to-world: 1.524 up.
  ExpectPoint(Ask<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefDefaultTarget), 0, 1.524f, 0);
  TQ3Point3D view;
  // The eye is the target plus the default view offset. The offset is in the model's frame, so its
  // z adds to the world's height and its y is subtracted from the world's z.
  const TQ3SphericalPoint spherical = Ask<TQ3SphericalPoint>(model, kD3PrefTypeSpherical, kD3PrefDefaultViewSpherical);
  Q3SphericalPoint_ToPoint3D(&spherical, &view);
  ExpectPoint(Ask<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefDefaultEyePoint), view.x, 1.524f + view.z, -view.y);
}

// The bounds are given in the model's frame, although the objects are stored in world coordinates.
// World z from -4 to -1 becomes north from 1 to 4, and world y becomes the height.
TEST_F(ModelTest, BoundsFollowTheObjectsInThePlanFrame) {
  D3Model& model = NewModel();
  // Asked before anything is added, so that a kept result which outlived the change would be
  // caught by the next reading.
  EXPECT_EQ(model.GetBounds().max.z, 100);  // kept, but not past the next change of the objects
  // A box in world coordinates: x 1..3, up 0..2, z -4..-1 (north 1..4).
  const TQ3BoxData data{{1, 0, -4}, {0, 2, 0}, {0, 0, 3}, {2, 0, 0}, nullptr, nullptr};
  model.AddObject(std::make_unique<D3Geometry>(Q3Box_New(&data)));
  TQ3BoundingBox bounds = model.GetBounds();
  ExpectPoint(bounds.min, 1, 1, 0);
  ExpectPoint(bounds.max, 3, 4, 2);
  model.Translate({10, 0, 0});
  bounds = model.GetBounds();
  ExpectPoint(bounds.min, 11, 1, 0);
  // Removing the object leaves only the translation, which measures nothing.
  EXPECT_TRUE(model.RemoveObject(*model.Handles().front()) == model.Handles().end());
  EXPECT_TRUE(model.Handles().empty());
  EXPECT_EQ(q3test::CountOf(model.Objects()), 1u);
  EXPECT_TRUE(model.GetBounds().isEmpty);
  // An object the model never had also answers the end.
  const D3Object stranger(Q3DisplayGroup_New());
  EXPECT_TRUE(model.RemoveObject(stranger) == model.Handles().end());
}

// Kinds that do not occur are left out, one is singular and more are plural, and the last kind is
// joined with "and". In the nested model the transforms are one at the top, one in the outer group
// and one in the inner group.
TEST_F(ModelTest, DescriptionCountsTheObjectsByKind) {
  const TQ3Vector3D none{0, 0, 0};
  auto translate = [&] { return Obj(Q3TranslateTransform_New(&none)); };
  // The group takes a reference of its own, so the temporary that translate() returns may go at
  // the end of the statement.
  auto add = [](TQ3GroupObject group, const Obj& member) { Q3Group_AddObject(group, member); };

  D3Model& empty = NewModel();
  EXPECT_EQ(empty.Describe(), "The model contains no objects.");

  D3Model& meshes = NewModel();
  meshes.AddObject(std::make_unique<D3Mesh>(Q3Mesh_New()));
  meshes.AddObject(std::make_unique<D3Mesh>(Q3Mesh_New()));
  meshes.AddObject(std::make_unique<D3Group>(Q3DisplayGroup_New()));
  EXPECT_EQ(meshes.Describe(), "The model contains 2 meshes and 1 display group.");

  // Nested groups are counted through: [transform, group [transform, mesh, group [transform]]].
  D3Model& nested = NewModel();
  Obj inner(Q3DisplayGroup_New()), outer(Q3DisplayGroup_New()), mesh(Q3Mesh_New());
  add(inner, translate());
  add(outer, translate());
  add(outer, mesh);
  add(outer, inner);
  nested.AddObject(std::make_unique<D3Object>(Q3TranslateTransform_New(&none)));
  // The handle takes over the reference it is given and outer releases its own, so a second one is
  // needed.
  nested.AddObject(std::make_unique<D3Group>(Q3Shared_GetReference(outer)));
  EXPECT_EQ(nested.Describe(), "The model contains 3 transforms, 1 mesh and 2 display groups.");

  D3Model& others = NewModel();
  TQ3PolyhedronData polyhedron{};
  others.AddObject(std::make_unique<D3Polyhedron>(Q3Polyhedron_New(&polyhedron)));
  // A plain group is no display group and is counted among the other objects.
  others.AddObject(std::make_unique<D3Object>(Q3Group_New()));
  others.AddObject(std::make_unique<D3Object>(Q3Group_New()));
  EXPECT_EQ(others.Describe(), "The model contains 1 polyhedron and 2 other objects.");
}

// A bounding box pass stands in for drawing: what is submitted ends up in the box. The backdrop
// covers x 10 to 11 and the object x 0 to 1, so only both together give 0 to 11.
TEST_F(ModelTest, SubmitDrawsTheBackdropAndTheObjects) {
  D3Model& model = NewModel();
  const TQ3BoxData near{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, nullptr, nullptr};
  const TQ3BoxData far{{10, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, nullptr, nullptr};
  Obj backdrop(Q3Box_New(&far));
  Q3Group_AddObject(model.Backdrop(), backdrop);
  model.AddObject(std::make_unique<D3Geometry>(Q3Box_New(&near)));
  Obj view(Q3View_New());
  TQ3BoundingBox box{};
  // The view accepts submissions only between the start and the end of a pass.
  ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
  EXPECT_EQ(model.Submit(view), kQ3Success);
  ASSERT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
  ExpectPoint(box.min, 0, 0, 0);
  ExpectPoint(box.max, 11, 1, 1);
}

TEST_F(ModelTest, DestroyingTheModelReleasesWhatItHeld) {
  Obj point = PointLight({0, 0, 0});
  Obj mesh(Q3Mesh_New());
  {
    // A local model, so that its destructor runs at the closing brace, before the counts are read
    // again.
    D3Model model(nullptr, nullptr, nullptr);
    Obj lights = LightGroup({point.get()});
    model.AddLights(lights);
    // The handle takes over the reference passed in. Without the extra one it would release the
    // reference that mesh still holds.
    model.AddObject(std::make_unique<D3Mesh>(Q3Shared_GetReference(mesh)));
    model.Movie().InsertAfterCurrent(D3KeyFrame(Camera(1)));
    EXPECT_EQ(Q3Shared_GetReferenceCount(point), 3u);  // ours, the test group's, the model's
    EXPECT_EQ(Q3Shared_GetReferenceCount(mesh), 3u);   // ours, the handle's, the objects group's
  }
  EXPECT_EQ(Q3Shared_GetReferenceCount(point), 1u);
  EXPECT_EQ(Q3Shared_GetReferenceCount(mesh), 1u);
}

// The offset is given in the model's frame and stored in the world's: (1, 2, 3) becomes (1, 3,
// -2), and the second call adds to the same transform, giving (2, 3, -2). Lights are outside the
// objects group, so the transform does not reach them and their locations are moved instead: the
// point light goes from (1, 1, 1) to (3, 4, -1). The ambient light has no location to move.
TEST_F(ModelTest, TranslatingTwiceKeepsOneTranslateTransformAndMovesPlacedLights) {
  D3Model& model = NewModel();
  model.AddObject(std::make_unique<D3Group>(Q3DisplayGroup_New()));
  Obj point = PointLight({1, 1, 1}), spot = SpotLight({0, 5, 0}), ambient = AmbientLight();
  Obj lights = LightGroup({point.get(), spot.get(), ambient.get()});
  model.AddLights(lights);
  CountingObserver observer(model);

  model.Translate({1, 2, 3});  // 1 east, 2 north, 3 up
  model.Translate({1, 0, 0});
  EXPECT_EQ(q3test::CountOf(model.Objects()), 2u);
  // The transform has to be the first member, because in a display group it acts only on the
  // members after it.
  Obj first = q3test::MemberAt(model.Objects(), 0);
  ASSERT_TRUE(Q3Object_IsType(first, kQ3TransformTypeTranslate));
  TQ3Vector3D offset;
  Q3TranslateTransform_Get(first, &offset);
  EXPECT_EQ(offset.x, 2);
  EXPECT_EQ(offset.y, 3);
  EXPECT_EQ(offset.z, -2);
  TQ3Point3D location;
  Q3PointLight_GetLocation(point, &location);
  ExpectPoint(location, 3, 4, -1);
  Q3SpotLight_GetLocation(spot, &location);
  ExpectPoint(location, 2, 8, -2);
  EXPECT_EQ(observer.updates, 2);
  EXPECT_TRUE(observer.sawNotifying);
  EXPECT_FALSE(model.IsNotifying());
  // Only the two translations count as changes; adding the object and the lights did not.
  EXPECT_EQ(model.ChangeCount(), 2u);
}

// A leading matrix transform absorbs the move, so no second transform appears. The order matters:
// scaling first gives (2, 0, 0) and then (2, 1, 0), while moving first would double the step up
// and give (2, 2, 0).
TEST_F(ModelTest, TranslatingAMatrixTransformReplacesIt) {
  D3Model& model = NewModel();
  TQ3Matrix4x4 scale;
  Q3Matrix4x4_SetScale(&scale, 2, 2, 2);
  model.AddObject(std::make_unique<D3Object>(Q3MatrixTransform_New(&scale)));
  model.Translate({0, 0, 1});
  EXPECT_EQ(q3test::CountOf(model.Objects()), 1u);
  Obj first = q3test::MemberAt(model.Objects(), 0);
  ASSERT_TRUE(Q3Object_IsType(first, kQ3TransformTypeMatrix));
  TQ3Matrix4x4 matrix;
  Q3MatrixTransform_Get(first, &matrix);
  TQ3Point3D p{1, 0, 0};
  Q3Point3D_Transform(&p, &matrix, &p);
  ExpectPoint(p, 2, 1, 0);  // scaled, then moved 1 up
}

// The factor multiplies the present brightness, here 1. A model without lights has nothing to
// scale and does not notify.
TEST_F(ModelTest, BrightnessScalesPointAndSpotLightsOnly) {
  D3Model& model = NewModel();
  Obj point = PointLight({0, 0, 0}), ambient = AmbientLight();
  Obj lights = LightGroup({point.get(), ambient.get()});
  model.AddLights(lights);
  CountingObserver observer(model);
  model.ScaleLightBrightness(1.5f);
  float brightness = 0;
  Q3Light_GetBrightness(point, &brightness);
  EXPECT_FLOAT_EQ(brightness, 1.5f);
  Q3Light_GetBrightness(ambient, &brightness);
  EXPECT_FLOAT_EQ(brightness, 1.0f);
  EXPECT_EQ(observer.updates, 1);
  D3Model& dark = NewModel();
  CountingObserver none(dark);
  dark.ScaleLightBrightness(2);
  EXPECT_EQ(none.updates, 0);
}

// The views are stored before the lights are added, so the lights have to be brought into view
// hints that already exist as well as into the scenes. Removal must undo both and leave each
// scene's own ambient light.
TEST_F(ModelTest, LightsReachEverySceneAndSavedView) {
  D3Model& model = NewModel();
  TestScene& a = AddScene(model);
  TestScene& b = AddScene(model);
  StoreViews(model, {1, 2});
  Obj point = PointLight({0, 0, 0}), spot = SpotLight({0, 1, 0});
  Obj lights = LightGroup({point.get(), spot.get()});
  model.AddLights(lights);
  EXPECT_EQ(a.LightCount(), 3u);
  EXPECT_EQ(b.LightCount(), 3u);
  D3ViewHints saved;
  ASSERT_TRUE(model.FindViewHints(2, &saved));
  Obj savedLights;
  // This is the group the view hints hold and not a copy, so the count after the removal can be
  // read from it without fetching it again.
  Q3ViewHints_GetLightGroup(saved.Get(), savedLights.out());
  EXPECT_EQ(q3test::CountOf(savedLights), 3u);  // the scene's ambient light and the model's two
  // Shared, not copied.
  EXPECT_TRUE(model.IsModelLight(q3test::MemberAt(savedLights, 1)));

  model.RemoveAllLights();
  EXPECT_EQ(q3test::CountOf(model.Lights()), 0u);
  EXPECT_EQ(a.LightCount(), 1u);
  EXPECT_EQ(q3test::CountOf(savedLights), 1u);
  // No message, since every saved view had a light group to change.
  EXPECT_TRUE(Messages().empty());
}

// Storing under a known number swaps in new view hints at the same index with the present camera.
// The old caption and saved flag are carried over, and the caption passed in is dropped, so a
// caption given by the user survives a new recording.
TEST_F(ModelTest, StoringAnExistingIdReplacesItInPlaceKeepingFlagAndCaption) {
  D3Model& model = NewModel();
  TestScene& scene = AddScene(model);
  model.StoreViewHints(scene, 1, nullptr);
  model.StoreViewHints(scene, 2, "Entrance");
  model.StoreViewHints(scene, 3, nullptr);
  // The scene is told the number of each view stored from it.
  EXPECT_EQ(scene.numbers, (std::vector<std::int16_t>{1, 2, 3}));
  D3ViewHints before;
  model.FindViewHints(2, &before);

  Obj moved = Camera(40);
  Q3View_SetCamera(scene.view, moved);
  model.StoreViewHints(scene, 2, "Ignored");
  EXPECT_EQ(q3test::CountOf(model.ViewHintsGroup()), 3u);
  std::int16_t id = 0;
  Str255 caption;
  bool saved = false;
  // Looks up by position from 0, so index 1 is view 2. GetViewHintsInfo below looks up by the
  // view's number.
  ASSERT_TRUE(model.GetViewHintsInfoAt(1, &id, caption, &saved));
  EXPECT_EQ(id, 2);
  EXPECT_EQ(caption.Std(), "Entrance");
  EXPECT_TRUE(saved);
  D3ViewHints after;
  model.FindViewHints(2, &after);
  EXPECT_NE(after.Get(), before.Get());
  Obj camera;
  Q3ViewHints_GetCamera(after.Get(), camera.out());
  TQ3CameraPlacement placement;
  Q3Camera_GetPlacement(camera, &placement);
  EXPECT_EQ(placement.cameraLocation.x, 40);
  // The stored camera and lights carry the saved view's number.
  EXPECT_EQ(D3GetViewNumber(camera), 2);

  ASSERT_TRUE(model.GetViewHintsInfo(1, caption, &saved));
  EXPECT_EQ(caption.Std(), "");
  // Storing with a caption marked view 2 as saved; storing view 1 without one did not.
  EXPECT_FALSE(saved);
  EXPECT_FALSE(model.GetViewHintsInfo(4, caption, &saved));
  EXPECT_FALSE(model.GetViewHintsInfoAt(3, nullptr, nullptr, nullptr));
  // Each output is optional: null pointers are skipped and the result only tells whether the index
  // exists.
  EXPECT_TRUE(model.GetViewHintsInfoAt(0, nullptr, nullptr, nullptr));
}

// The field holds 255 characters at most. The guard bytes behind it would change if the copy ran
// on with the remaining 145 of the 400 characters.
TEST_F(ModelTest, CaptionsLongerThanAFieldAreCutAt255) {
  D3Model& model = NewModel();
  TestScene& scene = AddScene(model);
  const std::string longCaption(400, 'w');
  model.StoreViewHints(scene, 1, longCaption.c_str());
  struct {
    Str255 caption;
    unsigned char guard[8];
  } out;
  std::memset(out.guard, 0xAB, sizeof out.guard);
  ASSERT_TRUE(model.GetViewHintsInfo(1, out.caption, nullptr));
  EXPECT_EQ(out.caption.Std(), std::string(255, 'w'));
  for (unsigned char c : out.guard) EXPECT_EQ(c, 0xAB);
  // A shorter caption must replace the long one whole, with no old characters left behind it.
  model.SetViewHintsCaption(0, "Short");
  model.GetViewHintsInfoAt(0, nullptr, out.caption, nullptr);
  EXPECT_EQ(out.caption.Std(), "Short");
}

// The view gets a camera of its own, so moving it does not alter the saved view. The model's
// lights are the same objects in the view and in the model, so a change to one of them shows in
// both.
TEST_F(ModelTest, ApplyingASavedViewPutsItsCameraAndLightsOnTheView) {
  D3Model& model = NewModel();
  TestScene& scene = AddScene(model);
  Obj point = PointLight({0, 0, 0});
  Obj lights = LightGroup({point.get()});
  model.AddLights(lights);
  model.StoreViewHints(scene, 4, "Yard");

  Obj view(Q3View_New());
  // An unknown number is refused.
  EXPECT_FALSE(model.ApplyViewHints(5, view));
  ASSERT_TRUE(model.ApplyViewHints(4, view));
  Obj camera, viewLights;
  Q3View_GetCamera(view, camera.out());
  Q3View_GetLightGroup(view, viewLights.out());
  ASSERT_TRUE(camera.get());
  ASSERT_TRUE(viewLights.get());
  EXPECT_EQ(D3GetViewNumber(camera), 4);
  EXPECT_EQ(D3GetViewNumber(viewLights), 4);
  // The model's light shared, the scene's own ambient light duplicated.
  ASSERT_EQ(q3test::CountOf(viewLights), 2u);
  EXPECT_FALSE(model.IsModelLight(q3test::MemberAt(viewLights, 0)));
  EXPECT_EQ(q3test::MemberAt(viewLights, 1).get(), point.get());
  D3ViewHints saved;
  model.FindViewHints(4, &saved);
  Obj savedCamera;
  Q3ViewHints_GetCamera(saved.Get(), savedCamera.out());
  EXPECT_NE(savedCamera.get(), camera.get());

  // The group handed out belongs to the caller, here released by Obj. Its members are the model's
  // own view hints and not duplicates, so changing one changes the saved view.
  Obj group(model.CopyViewHintsGroup());
  ASSERT_EQ(q3test::CountOf(group), 1u);
  EXPECT_EQ(q3test::MemberAt(group, 0).get(), saved.Get());
}

// Having a size is not enough: 640 by 480 is answered only after the dimensions state is switched
// on. A view that does not exist answers false too.
TEST_F(ModelTest, DimensionsAnswerOnlyWhenTheyAreOn) {
  D3Model& model = NewModel();
  StoreViews(model, {1});
  TQ3Uns32 width = 0, height = 0;
  EXPECT_FALSE(model.GetViewHintsDimensions(1, &width, &height));
  D3ViewHints saved;
  model.FindViewHints(1, &saved);
  Q3ViewHints_SetDimensions(saved.Get(), 640, 480);
  EXPECT_FALSE(model.GetViewHintsDimensions(1, &width, &height));
  Q3ViewHints_SetDimensionsState(saved.Get(), kQ3True);
  EXPECT_TRUE(model.GetViewHintsDimensions(1, &width, &height));
  EXPECT_EQ(width, 640u);
  EXPECT_FALSE(model.GetViewHintsDimensions(2, &width, &height));
}

// ClearObjects drops the objects, their handles and the lights, but keeps the saved views and does
// not notify. Clear also drops the saved views, tells each scene to forget them and notifies once.
// A caller of ClearObjects alone therefore has to see to any redrawing.
TEST_F(ModelTest, ClearingEmptiesEverythingAndTellsTheScenes) {
  D3Model& model = NewModel();
  TestScene& scene = AddScene(model);
  model.StoreViewHints(scene, 1, "One");
  model.AddObject(std::make_unique<D3Group>(Q3DisplayGroup_New()));
  Obj point = PointLight({0, 0, 0});
  Obj lights = LightGroup({point.get()});
  model.AddLights(lights);
  CountingObserver observer(model);

  model.ClearObjects();
  EXPECT_EQ(q3test::CountOf(model.Objects()), 0u);
  EXPECT_TRUE(model.Handles().empty());
  EXPECT_EQ(q3test::CountOf(model.Lights()), 0u);
  // Only the scene's own ambient light is left.
  EXPECT_EQ(scene.LightCount(), 1u);
  EXPECT_EQ(q3test::CountOf(model.ViewHintsGroup()), 1u);
  EXPECT_EQ(observer.updates, 0);

  model.Clear();
  EXPECT_EQ(q3test::CountOf(model.ViewHintsGroup()), 0u);
  EXPECT_EQ(scene.forgotten, 1);
  EXPECT_EQ(observer.updates, 1);
}

// An empty model takes over the other's objects group itself, so afterwards both models refer to
// one group and a member added to it is seen by both. The lights are added to the target's own and
// reach its scene and saved view: one ambient light and two from the source make 3.
TEST_F(ModelTest, AppendingIntoAnEmptyModelSharesTheObjectsGroup) {
  D3Model& target = NewModel();
  TestScene& scene = AddScene(target);
  target.StoreViewHints(scene, 1, "One");
  D3Model& source = NewModel();
  source.AddObject(std::make_unique<D3Group>(Q3DisplayGroup_New()));
  Obj point = PointLight({0, 0, 0}), spot = SpotLight({1, 0, 0});
  Obj lights = LightGroup({point.get(), spot.get()});
  source.AddLights(lights);
  CountingObserver observer(target);

  target.AppendModel(source);
  EXPECT_EQ(target.Objects(), source.Objects());
  EXPECT_EQ(q3test::CountOf(target.Lights()), 2u);
  EXPECT_EQ(scene.LightCount(), 3u);
  D3ViewHints saved;
  target.FindViewHints(1, &saved);
  Obj savedLights;
  Q3ViewHints_GetLightGroup(saved.Get(), savedLights.out());
  EXPECT_EQ(q3test::CountOf(savedLights), 3u);
  // One notification for the whole append, not one each for objects and lights.
  EXPECT_EQ(observer.updates, 1);

  // Into a model with objects, the other's objects go in as one group before the first.
  D3Model& full = NewModel();
  full.AddObject(std::make_unique<D3Group>(Q3DisplayGroup_New()));
  full.AppendModel(source);
  ASSERT_EQ(q3test::CountOf(full.Objects()), 2u);
  // The source's group goes in as a member, not its contents, so the count grows by one however
  // many objects it holds.
  EXPECT_EQ(q3test::MemberAt(full.Objects(), 0).get(), source.Objects());
  // Nothing to take: no notification.
  D3Model& empty = NewModel();
  CountingObserver quiet(full);
  full.AppendModel(empty);
  EXPECT_EQ(quiet.updates, 0);
}

// An item that is absent reads as -1, 0 or no caption, and setting that same value removes the
// item. Doing so on fresh view hints must not create an attribute set as a side effect.
TEST_F(ModelTest, ViewHintsItemsAndTheirAbsentValues) {
  D3ViewHints viewHints(Q3ViewHints_New(nullptr));
  EXPECT_EQ(viewHints.GetID(), -1);
  EXPECT_EQ(viewHints.GetState(), 0);
  EXPECT_FALSE(viewHints.IsSaved());
  EXPECT_FALSE(viewHints.GetCaption().has_value());
  // Asking and removing never make an attribute set.
  viewHints.SetCaption(nullptr);
  viewHints.SetID(-1);
  viewHints.SetState(0);
  D3Object set;
  EXPECT_FALSE(viewHints.GetAttributeSet(&set, true));

  Obj camera = Camera(0), lights = LightGroup({});
  // The camera and the light group have to be in place before the number is set, because SetID
  // passes it on to whichever of them the view hints hold at that moment. Setting -1 takes it off
  // both again.
  Q3ViewHints_SetCamera(viewHints.Get(), camera);
  Q3ViewHints_SetLightGroup(viewHints.Get(), lights);
  viewHints.SetID(7);
  EXPECT_EQ(viewHints.GetID(), 7);
  Obj heldCamera, heldLights;
  Q3ViewHints_GetCamera(viewHints.Get(), heldCamera.out());
  Q3ViewHints_GetLightGroup(viewHints.Get(), heldLights.out());
  EXPECT_EQ(D3GetViewNumber(heldCamera), 7);
  EXPECT_EQ(D3GetViewNumber(heldLights), 7);
  viewHints.SetID(-1);
  EXPECT_EQ(D3GetViewNumber(heldCamera), -1);
  EXPECT_EQ(D3GetViewNumber(heldLights), -1);

  // The saved flag is the lowest bit of the state: 6 becomes 7 when it is set and 6 again when it
  // is cleared, with the other bits untouched.
  viewHints.SetState(6);
  viewHints.SetSaved(true);
  EXPECT_EQ(viewHints.GetState(), 7);
  viewHints.SetSaved(false);
  EXPECT_EQ(viewHints.GetState(), 6);
  viewHints.SetCaption("Porch");
  EXPECT_EQ(viewHints.GetCaption().value_or(""), "Porch");
  EXPECT_TRUE(viewHints.GetCaptionObject().Get());
  viewHints.SetCaption(nullptr);
  EXPECT_FALSE(viewHints.GetCaption().has_value());
  EXPECT_EQ(viewHints.HandleClass(), D3HandleClass::ViewHints);
}

// Adding and removing each report the missing group once. Neither makes a group to work on, so the
// view hints still have none afterwards.
TEST_F(ModelTest, ViewHintsWithoutALightGroupReportItAndStayUnchanged) {
  D3Model& model = NewModel();
  Obj point = PointLight({0, 0, 0});
  Obj lights = LightGroup({point.get()});
  model.AddLights(lights);
  D3ViewHints viewHints(Q3ViewHints_New(nullptr));
  viewHints.AddModelLights(model);
  viewHints.RemoveModelLights(model);
  EXPECT_EQ(Messages(), std::vector<std::string>(2, "CODE ERROR: Missing light group."));
  Obj held;
  Q3ViewHints_GetLightGroup(viewHints.Get(), held.out());
  EXPECT_FALSE(held.get());
}

// The recorder is set on the class and serves every model, so it is told which model the frame
// belongs to. Without one, a frame is dropped.
TEST_F(ModelTest, WalkThroughFramesGoToTheRecorderWhileOneIsInstalled) {
  D3Model& model = NewModel();
  Obj camera = Camera(3);
  model.RecordWalkThroughFrame(camera);  // no editor: nothing
  EXPECT_TRUE(model.Movie().IsEmpty());
  D3Model::SetWalkThroughRecorder(
      [](D3Model& m, TQ3CameraObject c) { m.Movie().InsertAfterCurrent(D3KeyFrame(c)); });
  model.RecordWalkThroughFrame(camera);
  model.RecordWalkThroughFrame(camera);
  // Taken out again, since it would otherwise stay installed for the tests that run later in the
  // same process.
  D3Model::SetWalkThroughRecorder(nullptr);
  EXPECT_EQ(model.Movie().Count(), 2u);
  // Each inserted frame becomes the current one, so the second goes in after the first and ends up
  // at index 1, counted from 0.
  EXPECT_EQ(model.Movie().CurrentIndex(), 1);
}

}  // namespace modeltest
