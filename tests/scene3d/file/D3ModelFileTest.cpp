// The scene model file: what a model keeps through writing and reading, in both forms; settings
// sets, movie groups and view hints built by hand; damaged files and files of other programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "AppResources.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "Resources.h"
#include "elements/D3CustomElements.h"
#include "elements/D3ModelPreferences.h"
#include "elements/D4CustomAttributes.h"
#include "file/D3ModelFile.h"

namespace {

using elementtest::kModes;
using modeltest::ModelFixture;
using q3test::Obj;

// A file object on memory: written from the model, or reading the bytes.
std::string Write(D3Model& model, TQ3FileMode mode, const D3ProgressProc& progress = {},
                  D3TMaterialList* materials = nullptr) {
  // The storage starts empty and grows as the file is written. Its buffer is fetched after the
  // close, when the file is complete.
  Obj storage(Q3MemoryStorage_New(nullptr, 0));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  EXPECT_EQ(Q3File_OpenWrite(file, mode), kQ3Success);
  try {
    D3ModelFile::WriteModel(model, file, materials, progress);
  } catch (...) {
    // Cancelling ends the write on a file that will not be finished, and the exception goes on to
    // the test, which may be expecting it.
    Q3File_Cancel(file);
    throw;
  }
  EXPECT_EQ(Q3File_Close(file), kQ3Success);
  unsigned char* buffer = nullptr;
  TQ3Uns32 size = 0, capacity = 0;
  Q3MemoryStorage_GetBuffer(storage, &buffer, &size, &capacity);
  // The buffer belongs to the storage, which is released on return, so the bytes are copied into
  // the string first.
  return std::string(reinterpret_cast<const char*>(buffer), size);
}

bool Read(D3Model& model, const std::string& bytes, const D3ProgressProc& progress = {}) {
  Obj storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes.data()), TQ3Uns32(bytes.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  TQ3FileMode mode = 0;
  EXPECT_EQ(Q3File_OpenRead(file, &mode), kQ3Success);
  // Closes the file also when ReadModel throws. It is declared after the file object, so it runs
  // before that object is released.
  struct Closing {
    TQ3Object file;
    ~Closing() { Q3File_Close(file); }
  } closing{file};
  return D3ModelFile::ReadModel(model, file, progress);
}

template <class T>
T Pref(D3Model& model, TD3PrefType type, TD3Pref key) {
  // Starts zeroed, so a preference that is not delivered reads as zeros rather than as leftover
  // memory.
  T value{};
  model.GetPref(type, key, &value);
  return value;
}

TQ3Vector3D Vector(D3Model& model, TD3Pref key) { return Pref<TQ3Vector3D>(model, kD3PrefTypeVector, key); }

void ExpectVector(const TQ3Vector3D& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

Obj Triangle(float z) {
  TQ3TriangleData data{};
  data.vertices[0].point = {0, 0, z};
  data.vertices[1].point = {1, 0, z};
  data.vertices[2].point = {0, 1, z};
  return Obj(Q3Triangle_New(&data));
}

// A settings set of the elements given (null: left out).
Obj Settings(const TQ3Vector3D* up, const TQ3Vector3D* north, const TQ3Vector3D* forward,
             std::optional<double> scale = std::nullopt) {
  Obj set(Q3Set_New());
  // The element takes the address of a double, hence the address of the value inside the optional.
  // Leaving out a pointer or the scale leaves that element out of the set, which is how the cases
  // below make incomplete settings.
  if (scale) Q3Set_Add(set, D4AttributeType(kD4ScaleAttribute), &*scale);
  if (up) Q3Set_Add(set, D3UpVectorElement::Type(), up);
  if (north) Q3Set_Add(set, D3NorthVectorElement::Type(), north);
  if (forward) Q3Set_Add(set, D3ForwardDirectionElement::Type(), forward);
  return set;
}

Obj MovieGroup(std::int32_t timeBase, std::int32_t rate, std::initializer_list<float> cameras) {
  Obj group(D3MovieSequenceClass::New());
  // Time base and rate are elements attached to the group itself, while the frames are its
  // members, one camera each. The numbers are stored as given, so a test can put unusable ones in
  // the file.
  Q3Shape_AddElement(group, D3MovieTimeBaseElement::Type(), &timeBase);
  Q3Shape_AddElement(group, D3MovieFPSElement::Type(), &rate);
  for (float x : cameras) {
    Obj camera = modeltest::Camera(x);
    Q3Group_AddObject(group, camera);
  }
  return group;
}

// A view hints with a camera at x, a light group of the lights and the caption.
Obj ViewHints(float x, std::initializer_list<TQ3Object> lights, const char* caption) {
  Obj view(Q3View_New());
  Obj viewHints(Q3ViewHints_New(view));
  Obj camera = modeltest::Camera(x);
  Q3ViewHints_SetCamera(viewHints, camera);
  Obj group = modeltest::LightGroup(lights);
  Q3ViewHints_SetLightGroup(viewHints, group);
  // The handle gets a reference of its own, so viewHints stays owned by the Obj that is returned.
  D3ViewHints handle(Q3Shared_GetReference(viewHints));
  if (caption) handle.SetCaption(caption);
  return viewHints;
}

// The tests give each camera its own x, so a frame can be recognised by that one number and a
// whole movie compared as a list of them.
float FrameX(const D3KeyFrame& frame) { return frame.ViewPlaneData().cameraData.placement.cameraLocation.x; }

std::vector<float> FramesX(const D3MovieSequence& movie) {
  std::vector<float> xs;
  for (const D3KeyFrame& frame : movie.Frames()) xs.push_back(FrameX(frame));
  return xs;
}

struct ViewInfo {
  std::int16_t id;
  std::string caption;
  bool saved;
  bool operator==(const ViewInfo&) const = default;
};

std::vector<ViewInfo> Views(const D3Model& model) {
  std::vector<ViewInfo> views;
  // There is no count to ask for: the walk ends at the first index the model refuses.
  for (std::int32_t i = 0;; ++i) {
    std::int16_t id = 0;
    Str255 caption;
    bool saved = false;
    if (!model.GetViewHintsInfoAt(i, &id, caption, &saved)) break;
    views.push_back({id, PStrToStd(caption), saved});
  }
  return views;
}

class ModelFile : public ModelFixture {};

// ---- Round trips ----

TEST_F(ModelFile, WrittenModelReadsBackWithEverythingSavedAndWritesTheSameBytesAgain) {
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    D3Model& model = NewModel();
    model.SetPref(kD3PrefTypeUnit, kD3PrefModelUnit, &gMeters);
    // Up, north, forward and the metre unit all differ from a new model's y up, north -z, forward
    // +z and feet, so they can be right after reading only if the file brought them.
    model.SetAxes({0, 0, 1}, {0, 1, 0}, {0, -1, 0});
    const TQ3ColorRGB sky{0.25f, 0.5f, 0.75f}, ground{0.125f, 0.375f, 0.625f};
    model.SetPref(kD3PrefTypeColor, kD3PrefSkyColor, &sky);
    model.SetPref(kD3PrefTypeColor, kD3PrefGroundColor, &ground);
    const Boolean off = false;
    for (TD3Pref flag : {kD3PrefGroundPlaneVisible, kD3PrefSkyVisible, kD3PrefGroundVisible})
      model.SetPref(kD3PrefTypeBoolean, flag, &off);
    const Format length({gMeters}, Format::kDecimals, 3), angle({gDegrees}, Format::kDecimals, 1);
    model.SetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &length);
    model.SetPref(kD3PrefTypeFormat, kD3PrefAngleFormat, &angle);
    modeltest::TestScene& scene = AddScene(model);
    model.StoreViewHints(scene, 2, "Entrance");
    model.StoreViewHints(scene, 3, "Garden");
    model.StoreViewHints(scene, 4, nullptr);  // not saved: not written
    Obj back = Triangle(-5);
    // The element, which carries no data, marks the object as part of the backdrop. After reading,
    // it must be in the backdrop's group and not among the objects, hence the counts of 1 and 2
    // below.
    Q3Shape_AddElement(back, D3BackdropElement::Type(), nullptr);
    Q3Group_AddObject(model.Backdrop(), back);
    Obj first = Triangle(1), second = Triangle(2);
    model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(first)));
    model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(second)));

    const std::string bytes = Write(model, mode);
    D3Model& read = NewModel();
    // Reading sets many preferences and adds many objects, yet must count as one change, so that
    // whatever follows the model is told once and not per item.
    const std::uint32_t changes = read.ChangeCount();
    ASSERT_TRUE(Read(read, bytes));
    EXPECT_EQ(read.ChangeCount(), changes + 1) << "one notification";
    EXPECT_DOUBLE_EQ(Pref<UnitBase>(read, kD3PrefTypeUnit, kD3PrefModelUnit).factor, 1.0);
    ExpectVector(Vector(read, kD3PrefUp), 0, 0, 1);
    ExpectVector(Vector(read, kD3PrefNorth), 0, 1, 0);
    ExpectVector(Vector(read, kD3PrefForward), 0, -1, 0);
    const auto readSky = Pref<TQ3ColorRGB>(read, kD3PrefTypeColor, kD3PrefSkyColor);
    const auto readGround = Pref<TQ3ColorRGB>(read, kD3PrefTypeColor, kD3PrefGroundColor);
    EXPECT_FLOAT_EQ(readSky.g, 0.5f);
    EXPECT_FLOAT_EQ(readGround.b, 0.625f);
    for (TD3Pref flag : {kD3PrefGroundPlaneVisible, kD3PrefSkyVisible, kD3PrefGroundVisible})
      EXPECT_FALSE(Pref<Boolean>(read, kD3PrefTypeBoolean, flag)) << flag;
    EXPECT_TRUE(Pref<Format>(read, kD3PrefTypeFormat, kD3PrefLengthFormat) == length);
    EXPECT_TRUE(Pref<Format>(read, kD3PrefTypeFormat, kD3PrefAngleFormat) == angle);
    // The open scene's view first (uncaptioned), then the saved ones; the unsaved one is gone.
    EXPECT_EQ(Views(read), (std::vector<ViewInfo>{{1, "", false}, {2, "Entrance", true}, {3, "Garden", true}}));
    EXPECT_EQ(q3test::CountOf(read.Backdrop()), 1u);
    EXPECT_EQ(q3test::CountOf(read.Objects()), 2u);
    EXPECT_EQ(read.Handles().size(), 2u);
    EXPECT_EQ(gModelBeingRead, nullptr);

    // Written again by the program, read and written once more: the same bytes.
    const std::string again = Write(read, mode);
    D3Model& third = NewModel();
    ASSERT_TRUE(Read(third, again));
    // The comparison starts with the second file, not the first: the first model also held a view
    // that is not saved, and reading renews what the model holds. From there on, reading and
    // writing must change nothing.
    EXPECT_EQ(Write(third, mode), again);
  }
}

TEST_F(ModelFile, ProgramsFileStartsWithTheSettingsSetThenTheMaterials) {
  vlres::InstallApplicationResources();
  Boolean (*saved)() = gQuickDraw3DCheck;
  gQuickDraw3DCheck = []() -> Boolean { return true; };
  // Puts the check back even when an ASSERT leaves the test early. It is declared before the
  // material list, so the list is destroyed first, with the replacement still in place.
  struct Restore {
    Boolean (*saved)();
    ~Restore() { gQuickDraw3DCheck = saved; }
  } restore{saved};
  D3TMaterialList materials;
  materials.AddMaterial(7, new D3TMaterial(&materials, D3TMaterial::kProperties, Str255("Brick")));
  D3Model& model = NewModel();
  bool ok = false;
  // Read with the plain object reader instead of into a model, because the order of the objects in
  // the file is what is being tested. The settings set has to come first so that a reader knows
  // unit and orientation before it meets anything else.
  const std::vector<Obj> objects = elementtest::ReadObjects(Write(model, kQ3FileModeText, {}, &materials), &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(objects.size(), 3u);
  EXPECT_TRUE(Q3Object_IsType(objects[0], kQ3SharedTypeSet));
  EXPECT_TRUE(Q3Set_Contains(objects[0], D3VersionElement::Type()));
  D3Version version;
  ASSERT_EQ(Q3Set_Get(objects[0], D3VersionElement::Type(), &version), kQ3Success);
  EXPECT_EQ(version.major, 1);
  EXPECT_EQ(version.minor, 7);
  EXPECT_TRUE(Q3Object_IsType(objects[1], kQ3SetTypeAttribute)) << "the material's attribute set";
  EXPECT_TRUE(Q3Object_IsType(objects[2], D3MovieSequenceClass::Type()));
}

TEST_F(ModelFile, SettingsSetsAreReadAsFarAsTheyOrientTheModelSoundly) {
  // alongNorth is north times three. Two parallel vectors span no plane, so no sideways axis can
  // be made from them.
  const TQ3Vector3D up{0, 0, 1}, north{0, 1, 0}, forward{0, -1, 0}, zero{0, 0, 0}, alongNorth{0, 3, 0};
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Obj set;
    TQ3Vector3D up, north, forward;
    double factor;
  };
  // The model's defaults: y up, north -z, forward +z, feet.
  const TQ3Vector3D dUp{0, 1, 0}, dNorth{0, 0, -1}, dForward{0, 0, 1};
  std::vector<Case> cases;
  // One horizontal direction is enough, since the other is its opposite: north (0, 1, 0) gives
  // forward (0, -1, 0), and in the next case forward (0, -1, 0) gives north (0, 1, 0). Up alone
  // fixes neither, so it is refused along with the rest.
  cases.push_back({"north only", Settings(&up, &north, nullptr), up, north, {0, -1, 0}, 0.3048});
  cases.push_back({"forward only", Settings(&up, nullptr, &forward), up, {0, 1, 0}, forward, 0.3048});
  cases.push_back({"up alone", Settings(&up, nullptr, nullptr), dUp, dNorth, dForward, 0.3048});
  // A single unusable vector discards the whole orientation, even when the other two are good.
  // Taking the good ones alone would mix the file's axes with the model's defaults.
  cases.push_back({"zero up", Settings(&zero, &north, &forward), dUp, dNorth, dForward, 0.3048});
  cases.push_back({"zero north", Settings(&up, &zero, &forward), dUp, dNorth, dForward, 0.3048});
  cases.push_back({"zero forward", Settings(&up, &north, &zero), dUp, dNorth, dForward, 0.3048});
  cases.push_back({"up along north", Settings(&alongNorth, &north, &forward), dUp, dNorth, dForward, 0.3048});
  // The scale is independent of the orientation: it becomes the unit's factor as it stands, while
  // the axes keep their defaults. Zero, negative, NaN and infinite scales below leave the factor
  // for feet, 0.3048.
  cases.push_back({"scale 2", Settings(nullptr, nullptr, nullptr, 2.0), dUp, dNorth, dForward, 2.0});
  for (double bad : {0.0, -1.0, nan, HUGE_VAL})
    cases.push_back({"bad scale", Settings(nullptr, nullptr, nullptr, bad), dUp, dNorth, dForward, 0.3048});
  for (TQ3FileMode mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
      D3Model& model = NewModel();
      ASSERT_TRUE(Read(model, elementtest::WriteObjects({c.set.get()}, mode)));
      const TQ3Vector3D u = Vector(model, kD3PrefUp), n = Vector(model, kD3PrefNorth),
                        f = Vector(model, kD3PrefForward);
      ExpectVector(u, c.up.x, c.up.y, c.up.z);
      ExpectVector(n, c.north.x, c.north.y, c.north.z);
      ExpectVector(f, c.forward.x, c.forward.y, c.forward.z);
      EXPECT_DOUBLE_EQ(Pref<UnitBase>(model, kD3PrefTypeUnit, kD3PrefModelUnit).factor, c.factor);
      // The matrix is derived from the axes and the unit, so an unsound vector or factor that
      // slipped through would show here as an infinity or a NaN.
      const auto toWorld = Pref<TQ3Matrix4x4>(model, kD3PrefTypeMatrix, kD3PrefWorldToModel);
      for (const auto& row : toWorld.value)
        for (float v : row) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST_F(ModelFile, FileWithoutSettingsKeepsTheDefaultOrientationAndUnit) {
  D3Model& model = NewModel();
  Obj triangle = Triangle(0);
  ASSERT_TRUE(Read(model, elementtest::WriteObjects({triangle.get()}, kQ3FileModeNormal)));
  ExpectVector(Vector(model, kD3PrefUp), 0, 1, 0);
  ExpectVector(Vector(model, kD3PrefNorth), 0, 0, -1);
  // The factor is in metres per unit, so feet give 0.3048.
  EXPECT_DOUBLE_EQ(Pref<UnitBase>(model, kD3PrefTypeUnit, kD3PrefModelUnit).factor, 0.3048);
  EXPECT_EQ(q3test::CountOf(model.Objects()), 1u);
}

// ---- The movie ----

TEST_F(ModelFile, MovieGroupsSettleTheirSettingsAndFollowTheCurrentFrame) {
  struct Case {
    std::int32_t timeBase, rate;
    std::int16_t expectedTimeBase, expectedRate;
  };
  // Time base and rate are settled separately. With 90 and 30 the time base becomes 60 while the
  // rate stays 30; with 30 and 100 the time base stays and the rate becomes 15; with 0 and 100
  // both are replaced.
  for (const Case& c : {Case{0, 100, 60, 15}, Case{90, 30, 60, 30}, Case{30, 100, 30, 15}}) {
    SCOPED_TRACE(testing::Message() << c.timeBase << " " << c.rate);
    Obj group = MovieGroup(c.timeBase, c.rate, {5, 6});
    D3Model& model = NewModel();
    // A model whose movie holds frames: the reader adds the file's after the current one, as
    // the walk-through import does (a reverted document empties its movie first).
    Obj a = modeltest::Camera(1), b = modeltest::Camera(2);
    model.Movie().InsertAfterCurrent(D3KeyFrame(a.get()));
    model.Movie().InsertAfterCurrent(D3KeyFrame(b.get()));
    // Makes the first frame current, so that the file's frames 5 and 6 land between 1 and 2. With
    // the last frame current they would simply be appended, and the order would prove less.
    model.Movie().SetCurrent(0);
    ASSERT_TRUE(Read(model, elementtest::WriteObjects({group.get()}, kQ3FileModeText)));
    EXPECT_EQ(model.Movie().TimeBase(), c.expectedTimeBase);
    EXPECT_EQ(model.Movie().FramesPerSecond(), c.expectedRate);
    EXPECT_EQ(FramesX(model.Movie()), (std::vector<float>{1, 5, 6, 2}));
  }
}

TEST_F(ModelFile, WalkThroughImportTakesOnlyTheFramesAfterTheCurrentOne) {
  // The group's 12 and 24 differ from the new model's 60 and 15, which must still be there at the
  // end: an import brings frames, not the movie's settings.
  Obj group = MovieGroup(12, 24, {5, 6});
  Obj triangle = Triangle(0);
  // The triangle comes before the movie group, so the frame reader has to pass over an object that
  // is no movie.
  const std::string bytes = elementtest::WriteObjects({triangle.get(), group.get()}, kQ3FileModeNormal);
  Obj storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes.data()), TQ3Uns32(bytes.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  TQ3FileMode mode = 0;
  ASSERT_EQ(Q3File_OpenRead(file, &mode), kQ3Success);
  const D3KeyFrameList frames = D3ModelFile::ReadMovieFrames(file);
  Q3File_Close(file);
  D3Model& model = NewModel();
  Obj a = modeltest::Camera(1), b = modeltest::Camera(2);
  model.Movie().InsertAfterCurrent(D3KeyFrame(a.get()));
  model.Movie().InsertAfterCurrent(D3KeyFrame(b.get()));
  model.Movie().SetCurrent(0);
  // The frames were taken into a list and the file closed before the model was made, so the list
  // must stand on its own. Inserting it after frame 1 keeps the list's order: 1, 5, 6, 2.
  model.Movie().InsertListAfterCurrent(frames);
  EXPECT_EQ(FramesX(model.Movie()), (std::vector<float>{1, 5, 6, 2}));
  EXPECT_EQ(model.Movie().TimeBase(), 60);
  EXPECT_EQ(model.Movie().FramesPerSecond(), 15);
}

TEST_F(ModelFile, MovieWrittenAloneReadsBackFrameForFrame) {
  D3Model& model = NewModel();
  Obj a = modeltest::Camera(3), b = modeltest::Camera(4);
  model.Movie().InsertAfterCurrent(D3KeyFrame(a.get()));
  model.Movie().InsertAfterCurrent(D3KeyFrame(b.get()));
  for (TQ3FileMode mode : kModes) {
    Obj storage(Q3MemoryStorage_New(nullptr, 0));
    Obj file(Q3File_New());
    Q3File_SetStorage(file, storage);
    ASSERT_EQ(Q3File_OpenWrite(file, mode), kQ3Success);
    D3ModelFile::WriteMovie(model, file);
    ASSERT_EQ(Q3File_Close(file), kQ3Success);
    // The same file object and storage are used again, now for reading, which is why the write has
    // to be closed first. The open stores the form it found in mode, the loop's own copy.
    ASSERT_EQ(Q3File_OpenRead(file, &mode), kQ3Success);
    const D3KeyFrameList frames = D3ModelFile::ReadMovieFrames(file);
    Q3File_Close(file);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(FrameX(frames.front()), 3);
    EXPECT_EQ(FrameX(frames.back()), 4);
  }
}

// ---- Saved views ----

TEST_F(ModelFile, FirstCaptionedViewHintsBringsAnUncaptionedCopyAndItsPlacedLights) {
  Obj point = modeltest::PointLight({1, 2, 3});
  Obj ambient = modeltest::AmbientLight();
  // The ids follow from the order. The captioned "Hall" comes first, so an uncaptioned copy takes
  // id 1 and "Hall" itself id 2. The uncaptioned second becomes 3 and "Roof" 4, with no further
  // copy, since the model already has an uncaptioned view to open with.
  Obj first = ViewHints(1, {point.get(), ambient.get()}, "Hall");
  Obj second = ViewHints(2, {}, nullptr);
  Obj third = ViewHints(3, {}, "Roof");
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    D3Model& model = NewModel();
    ASSERT_TRUE(Read(model, elementtest::WriteObjects({first.get(), second.get(), third.get()}, mode)));
    EXPECT_EQ(Views(model),
              (std::vector<ViewInfo>{{1, "", false}, {2, "Hall", true}, {3, "", false}, {4, "Roof", true}}));
    // The point light became the model's; every view's light group was completed with the defaults.
    EXPECT_EQ(q3test::CountOf(model.Lights()), 1u);
    // The ambient light in the file is not counted among the model's lights above; it belongs to
    // the view's light group.
    D3ViewHints hall;
    ASSERT_TRUE(model.FindViewHints(2, &hall));
    Obj lights;
    Q3ViewHints_GetLightGroup(hall.Get(), lights.out());
    D3LightGroup group(Q3Shared_GetReference(lights));
    D3Object sun, ambientLight;
    // The file holds no directional light, so the sun found here was added while reading.
    EXPECT_TRUE(group.FindLights(&ambientLight, &sun));
  }
}

TEST_F(ModelFile, ViewHintsOfUnsoundCamerasOrLightsAreMadeSafe) {
  // A camera looking at its own location, and a directional light of no direction.
  TQ3ViewPlaneCameraData data{};
  data.cameraData.placement = {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}};
  data.cameraData.range = {1, 100};
  data.cameraData.viewPort = {{-1, 1}, 2, 2};
  data.viewPlane = 1;
  data.halfWidthAtViewPlane = data.halfHeightAtViewPlane = 1;
  Obj badCamera(Q3ViewPlaneCamera_New(&data));
  Obj blind = ViewHints(1, {}, "Blind");
  // Replaces the sound camera the helper has put in, leaving the caption and the light group as
  // they were.
  Q3ViewHints_SetCamera(blind, badCamera);
  TQ3DirectionalLightData lightData{};
  lightData.lightData.isOn = kQ3True;
  lightData.lightData.brightness = 1;
  lightData.direction = {0, 0, 0};
  Obj dark(Q3DirectionalLight_New(&lightData));
  Obj lit = ViewHints(2, {dark.get()}, nullptr);
  D3Model& model = NewModel();
  ASSERT_TRUE(Read(model, elementtest::WriteObjects({blind.get(), lit.get()}, kQ3FileModeText)));
  EXPECT_EQ(q3test::CountOf(model.OtherViewHints()), 1u) << "the view hints without a usable camera";
  // The view hints with the bad camera are kept aside instead of being dropped, and take no id.
  // The second one therefore gets id 1, although it came second in the file.
  ASSERT_EQ(Views(model).size(), 1u);
  D3ViewHints viewHints;
  ASSERT_TRUE(model.FindViewHints(1, &viewHints));
  Obj lights;
  Q3ViewHints_GetLightGroup(viewHints.Get(), lights.out());
  TQ3Vector3D sun{};
  model.GetPref(kD3PrefTypeVector, kD3PrefDefaultSunDirection, &sun);
  bool found = false;
  for (TQ3Uns32 i = 0; i < q3test::CountOf(lights); ++i) {
    Obj light = q3test::MemberAt(lights, i);
    if (Q3Light_GetType(light) != kQ3LightTypeDirectional) continue;
    TQ3Vector3D d{};
    Q3DirectionalLight_GetDirection(light, &d);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
    // A direction of length one has components whose absolute values add up to at least 1, so 0.5
    // tells it clearly from the zero vector in the file.
    EXPECT_GT(std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z), 0.5f);
    found = true;
  }
  // Without this the test would pass if the bad light had just been removed and none put in its
  // place.
  EXPECT_TRUE(found);
}

// ---- Progress, cancelling and errors ----

TEST_F(ModelFile, ProgressRunsFromZeroToOneAndStoppingCancelsTheWrite) {
  D3Model& model = NewModel();
  Obj a = Triangle(1), b = Triangle(2);
  model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(a)));
  model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(b)));
  std::vector<float> written;
  const std::string bytes = Write(model, kQ3FileModeNormal, [&](float f) {
    written.push_back(f);
    return true;
  });
  ASSERT_FALSE(written.empty());
  // Zero is reported exactly at the start. The end is a computed fraction, so it is compared with
  // a small tolerance.
  EXPECT_EQ(written.front(), 0.0f);
  EXPECT_FLOAT_EQ(written.back(), 1.0f);
  std::vector<float> read;
  D3Model& copy = NewModel();
  ASSERT_TRUE(Read(copy, bytes, [&](float f) {
    read.push_back(f);
    return true;
  }));
  // Reading promises less than writing: the fractions must stay within 0 and 1, but no start, end
  // or order is demanded.
  for (float f : read) {
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
  }
  // A file whose position or length cannot be told is half read.
  Obj closed(Q3File_New());
  EXPECT_EQ(D3ModelFile::ReadFraction(closed), 0.5f);

  int calls = 0;
  try {
    // The first call makes calls 1 and returns true, the second makes it 2 and returns false, so
    // the write is stopped once under way. The exception passes through the helper, which cancels
    // the file.
    Write(model, kQ3FileModeNormal, [&](float) { return ++calls < 2; });
    ADD_FAILURE() << "a write the callback stopped raises";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorUnspecified);
    EXPECT_EQ(PStrToStd(gErrorMessage), "D3ModelFile::WriteModel");
  }
}

TEST_F(ModelFile, UnreadableObjectRaisesAndKeepsWhatCameBeforeIt) {
  Obj triangle = Triangle(0), second = Triangle(1);
  std::string text = elementtest::WriteObjects({triangle.get(), second.get()}, kQ3FileModeText);
  // The second triangle loses its last point.
  const std::size_t last = text.rfind("Triangle");
  ASSERT_NE(last, std::string::npos);
  // Five of the nine numbers a triangle needs remain: the first point and two coordinates of the
  // second. The brackets are closed, so the object itself is at fault and not the end of the file.
  text = text.substr(0, last) + "Triangle ( 0 0 0 1 0 )\n";
  D3Model& model = NewModel();
  try {
    Read(model, text);
    ADD_FAILURE() << "an unreadable object raises";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingModelFile);
    EXPECT_EQ(PStrToStd(gErrorMessage), "D3ModelFile::ReadModel");
  }
  // The first triangle was added before the error and stays. The global must be cleared on this
  // path too, or it would go on pointing to this model after the read.
  EXPECT_EQ(q3test::CountOf(model.Objects()), 1u);
  EXPECT_EQ(gModelBeingRead, nullptr);
}

// ---- Files cut short ----

// Reads bytes that may be cut anywhere: true when the model was read whole; false when reading
// told otherwise (the open refused, the read raised, or it answered that it stopped short).
bool ReadWhole(D3Model& model, const std::string& bytes) {
  Obj storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes.data()), TQ3Uns32(bytes.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  TQ3FileMode mode = 0;
  // Unlike in Read, a refused open is an ordinary answer here, since a cut may fall inside the
  // header.
  if (Q3File_OpenRead(file, &mode) != kQ3Success) return false;
  struct Closing {
    TQ3Object file;
    ~Closing() { Q3File_Close(file); }
  } closing{file};
  try {
    // The return value matters as much as the exception: a read can stop short without raising.
    // Exceptions of another type are not caught and so still fail the test.
    return D3ModelFile::ReadModel(model, file);
  } catch (const DETException&) {
    return false;
  }
}

// The same file as the program wrote it before its files ended with their table of contents,
// when nothing was shared: the header names no table, and there is none.
std::string WithoutTable(const std::string& bytes, TQ3FileMode mode) {
  if (mode == kQ3FileModeText) {
    std::string text = bytes;
    // Seven characters give way to seven. The header's reference to the label becomes NULL, and
    // the text is then cut at the line where the table starts, with its line end put back.
    text.replace(text.find(" toc> )"), 7, " NULL )");
    return text.substr(0, text.rfind("\ntoc: TableOfContents")) + "\n";
  }
  std::string binary = bytes;
  std::size_t table = 0;
  // The table's position is a big-endian number of eight bytes at offset 16 of the header. Bytes
  // ending in 1 and 44, with zeros before, give 1 * 256 + 44 = 300.
  for (int k = 16; k < 24; ++k) table = table << 8 | TQ3Uns8(binary[std::size_t(k)]);
  // Zero in the header means that there is no table. The position has been read out before,
  // because the cut below still needs it; cutting there works because the table is the last thing
  // in the file.
  std::fill(binary.begin() + 16, binary.begin() + 24, '\0');
  return binary.substr(0, table);
}

// A scene the program writes ends with its table of contents, empty when nothing is shared: cut
// anywhere (right after its header, between its objects, inside one or inside the table), the
// reading says so; whole, it reads. A file whose header names no table (another program's, or a
// scene written before its files ended with one) is read as it stands.
TEST_F(ModelFile, EveryCutOfASceneTheProgramWroteIsToldWhereverItFalls) {
  for (const bool shared : {false, true}) {
    for (TQ3FileMode mode : kModes) {
      SCOPED_TRACE(testing::Message() << (shared ? "an object held twice, " : "") << "mode " << mode);
      D3Model& model = NewModel();
      Obj a = modeltest::Camera(1), b = modeltest::Camera(2);
      model.Movie().InsertAfterCurrent(D3KeyFrame(a.get()));
      model.Movie().InsertAfterCurrent(D3KeyFrame(b.get()));
      model.StoreViewHints(AddScene(model), 2, "Hall");
      Obj first = Triangle(1), second = Triangle(2);
      model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(first)));
      // In the shared pass the same triangle is added twice, so the file refers to one object from
      // two places and its table has an entry. Both passes still hold two objects.
      model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(shared ? first : second)));
      const std::string bytes = Write(model, mode);
      // Local models are used in this test, so that each one is released as soon as its cut has
      // been tried, however many bytes the file has.
      D3Model whole(nullptr, nullptr, nullptr);
      ASSERT_TRUE(ReadWhole(whole, bytes));
      EXPECT_EQ(q3test::CountOf(whole.Objects()), 2u);
      EXPECT_EQ(whole.Movie().Frames().size(), 2u);
      int quiet = 0;
      // Only the line end after the text's last object is left out by cuts past it: those are whole.
      const std::size_t end = mode == kQ3FileModeText ? bytes.find_last_not_of(" \t\r\n") + 1 : bytes.size();
      for (std::size_t cut = 0; cut < end; ++cut) {
        D3Model read(nullptr, nullptr, nullptr);
        // A cut that was told is what the test wants. Anything past this line was read quietly as
        // a whole scene and is reported, with what it held.
        if (!ReadWhole(read, bytes.substr(0, cut))) continue;
        ++quiet;
        ADD_FAILURE() << "cut at " << cut << " of " << bytes.size() << " read as a whole scene of "
                      << q3test::CountOf(read.Objects()) << " objects and " << read.Movie().Frames().size()
                      << " frames";
        // Stops after the sixth quiet cut, enough to show a pattern without a failure for every
        // byte.
        if (quiet > 5) break;
      }
      // With a shared object the references depend on the table, so it cannot just be taken away;
      // the comparison below is for files where nothing is shared.
      if (shared) continue;
      // Without the table, as before: the whole file reads as the same scene.
      D3Model older(nullptr, nullptr, nullptr);
      ASSERT_TRUE(ReadWhole(older, WithoutTable(bytes, mode)));
      // Two models are compared by writing both: equal bytes mean that everything the file keeps
      // is equal.
      EXPECT_EQ(Write(older, mode), Write(whole, mode));
    }
  }
}

// ---- Files of other programs ----

TEST_F(ModelFile, FixturesReadIntoTheModelAsThePlainReaderSeesThem) {
  SKIP_WITHOUT_FIXTURES();
  for (const auto& path : q3test::FixtureFiles()) {
    SCOPED_TRACE(path.string());
    const std::vector<TQ3Uns8> bytes = q3test::ReadFile(path);
    std::vector<Obj> plain;
    if (!q3test::ReadObjects(bytes, plain)) continue;  // one the library itself refuses
    // The types of the drawable objects in file order. The model must hold the same ones in that
    // order, and objects that cannot be drawn are not expected among them.
    std::vector<TQ3ObjectType> drawables;
    for (const Obj& o : plain)
      if (Q3Object_IsDrawable(o)) drawables.push_back(Q3Object_GetLeafType(o));
    D3Model& model = NewModel();
    ASSERT_TRUE(Read(model, std::string(bytes.begin(), bytes.end())));
    std::vector<TQ3ObjectType> read;
    for (TQ3Uns32 i = 0; i < q3test::CountOf(model.Objects()); ++i)
      read.push_back(Q3Object_GetLeafType(q3test::MemberAt(model.Objects(), i)));
    EXPECT_EQ(read, drawables);
    // With every attribute: each object writes as the plain reader's does.
    for (TQ3Uns32 i = 0, d = 0; i < plain.size() && d < read.size(); ++i) {
      if (!Q3Object_IsDrawable(plain[i])) continue;
      // d moves on for drawable objects only, while i runs over all of them, so the nth drawable
      // of the plain read is paired with the model's nth object.
      Obj inModel = q3test::MemberAt(model.Objects(), d++);
      EXPECT_EQ(q3test::WriteObjects({inModel.get()}, kQ3FileModeText),
                q3test::WriteObjects({plain[i].get()}, kQ3FileModeText));
    }
    // And through the program's own writer and back, in both forms.
    for (TQ3FileMode mode : kModes) {
      D3Model& copy = NewModel();
      // Counts suffice here, since the content was compared object by object above. This adds that
      // the program's writer can store objects it did not create itself.
      ASSERT_TRUE(Read(copy, Write(model, mode)));
      EXPECT_EQ(q3test::CountOf(copy.Objects()), TQ3Uns32(drawables.size()));
    }
  }
}

}  // namespace
