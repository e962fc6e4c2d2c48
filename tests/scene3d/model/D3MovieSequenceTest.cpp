// The walk-through movie: key frames and their elements, the current frame through inserts,
// removals and set-current, the walk-through error, and the movie group in 3DMF files.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "DETException.h"
#include "elements/D3CustomElements.h"
#include "model/D3MovieSequence.h"

using namespace elementtest;

namespace {

// A key frame told apart by its duration.
D3KeyFrame Frame(std::int32_t id) {
  // The id also becomes the camera's x, so a frame can be recognised by its camera location as
  // well as by its duration. Frame(5), for one, has a camera at x = 5.
  Obj camera = modeltest::Camera(float(id));
  D3KeyFrame frame(camera);
  frame.SetDuration(id);
  return frame;
}

// Gives the order of the frames as a list of durations, which shows the order fully only while the
// durations differ. After a file is read without durations, the frames all show the default.
std::vector<std::int32_t> Ids(const D3MovieSequence& movie) {
  std::vector<std::int32_t> ids;
  for (const D3KeyFrame& frame : movie.Frames()) ids.push_back(frame.Duration());
  return ids;
}

std::string Caption(const D3KeyFrame& frame, std::size_t size = 256) {
  // One byte more than GetCaption is told about, filled with '#'. If that last byte changes, the
  // caption ran past the size given. The text is returned up to its terminator, so GetCaption has
  // to end it within size bytes.
  std::vector<char> buffer(size + 1, '#');
  frame.GetCaption(buffer.data(), size);
  EXPECT_EQ(buffer[size], '#') << "written past the buffer";
  return buffer.data();
}

// Five frames with ids 0 to 4, the last current.
void FillFive(D3MovieSequence* movie) {
  // Each insert goes after the current frame and becomes current itself, so the ids end up in
  // rising order, index equals id, and index 4 is current.
  for (int i = 0; i < 5; ++i) movie->InsertAfterCurrent(Frame(i));
}

// Registers the movie group class on top of the element set-up, and takes it away before the base
// tears down. The default frame duration is a global that a test may change, so it is set to 60 on
// both sides of each test.
class MovieSequence : public Elements {
 protected:
  void SetUp() override {
    Elements::SetUp();
    D3MovieSequenceClass::Register();
    gDefaultFrameDuration = 60;
  }
  void TearDown() override {
    D3MovieSequenceClass::Unregister();
    gDefaultFrameDuration = 60;
    Elements::TearDown();
  }
};

}  // namespace

TEST_F(MovieSequence, NewSequenceIsEmptyWithTheDefaultSettings) {
  D3MovieSequence movie;
  EXPECT_TRUE(movie.IsEmpty());
  EXPECT_EQ(movie.Count(), 0u);
  EXPECT_EQ(movie.CurrentIndex(), -1);
  EXPECT_EQ(movie.FramesPerSecond(), 15);
  EXPECT_EQ(movie.TimeBase(), 60);
  EXPECT_EQ(movie.Compressor(), Q3FourCC("rpza"));
}

TEST_F(MovieSequence, InsertsFollowTheCurrentFrameAndBecomeCurrent) {
  D3MovieSequence movie;
  movie.InsertAfterCurrent(Frame(1));
  EXPECT_EQ(movie.Count(), 1u);
  EXPECT_EQ(movie.CurrentIndex(), 0);
  movie.InsertAfterCurrent(Frame(2));
  // Going back to frame 0 makes the next insert land in the middle: 1, 2 becomes 1, 3, 2, with 3
  // current at index 1.
  movie.SetCurrent(0);
  movie.InsertAfterCurrent(Frame(3));
  EXPECT_EQ(Ids(movie), (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(movie.CurrentIndex(), 1);
  EXPECT_EQ(movie.Current()->Duration(), 3);

  // A list goes after the current frame, which stays current.
  D3KeyFrameList list;
  list.push_back(Frame(7));
  list.push_back(Frame(8));
  movie.InsertListAfterCurrent(list);
  EXPECT_EQ(Ids(movie), (std::vector<std::int32_t>{1, 3, 7, 8, 2}));
  EXPECT_EQ(movie.CurrentIndex(), 1);
  EXPECT_EQ(movie.Current()->Duration(), 3);
  // Copies were inserted: the caller's list is untouched.
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(MovieSequence, ListIntoAnEmptySequenceMakesItsFirstFrameCurrent) {
  D3MovieSequence movie;
  D3KeyFrameList list;
  list.push_back(Frame(4));
  list.push_back(Frame(5));
  // With no current frame to stay current, the first frame of the list takes that place. The index
  // is 0 here, not the 1 that two single inserts would leave.
  movie.InsertListAfterCurrent(list);
  EXPECT_EQ(Ids(movie), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(movie.CurrentIndex(), 0);
  EXPECT_EQ(movie.Current()->Duration(), 4);
}

TEST_F(MovieSequence, SetCurrentWrapsOutOfRangeIndexes) {
  struct Case {
    std::int32_t index, expected;
  };
  // The wrap is not a modulo. Any index below zero goes to the last frame and any index past the
  // end goes to the first: -9 gives 4, where modulo five would give 1, and 7 gives 0, not 2.
  const Case cases[] = {{-1, 4}, {-9, 4}, {7, 0}, {5, 0}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    D3MovieSequence movie;
    FillFive(&movie);
    movie.SetCurrent(c.index);
    EXPECT_EQ(movie.CurrentIndex(), c.expected);
    EXPECT_EQ(movie.Current()->Duration(), c.expected);
  }
  // An empty sequence keeps no current frame, and the next insert is frame 0.
  D3MovieSequence empty;
  empty.SetCurrent(3);
  EXPECT_EQ(empty.CurrentIndex(), -1);
  empty.InsertAfterCurrent(Frame(9));
  EXPECT_EQ(empty.CurrentIndex(), 0);
}

TEST_F(MovieSequence, RemovingMovesTheCurrentFrameAsItMust) {
  struct Case {
    std::int32_t current, removed;
    std::vector<std::int32_t> left;
    std::int32_t index, currentId;
  };
  // The index and the id are checked apart because a removal can shift one and not the other. With
  // 3 current and 1 removed, the frames are 0, 2, 3, 4: the same frame is still current, but its
  // index drops to 2.
  const Case cases[] = {
      {0, 0, {1, 2, 3, 4}, 0, 1},  // current and first: the next, same index
      {3, 3, {0, 1, 2, 4}, 2, 2},  // current, not first: the previous
      {3, 1, {0, 2, 3, 4}, 2, 3},  // before the current one
      {1, 3, {0, 1, 2, 4}, 1, 1},  // after the current one
      {2, 5, {0, 1, 2, 3, 4}, 2, 2},  // past the end: nothing
      {2, -1, {0, 1, 2, 3, 4}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.removed);
    D3MovieSequence movie;
    FillFive(&movie);
    movie.SetCurrent(c.current);
    movie.Remove(c.removed);
    EXPECT_EQ(Ids(movie), c.left);
    EXPECT_EQ(movie.CurrentIndex(), c.index);
    EXPECT_EQ(movie.Current()->Duration(), c.currentId);
  }
  D3MovieSequence single;
  single.InsertAfterCurrent(Frame(1));
  single.Remove(0);
  EXPECT_TRUE(single.IsEmpty());
  EXPECT_EQ(single.CurrentIndex(), -1);
  // With no frames left, both positions are equal and neither refers to a frame, so they are
  // compared here and not dereferenced.
  EXPECT_TRUE(single.Current() == single.FramePositionAt(0));
}

TEST_F(MovieSequence, TheListenerHearsEachChangeAFileKeepsAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(D3MovieSequence&)> change;
    int told;
  };
  D3KeyFrameList two;
  two.push_back(Frame(7));
  two.push_back(Frame(8));
  const Case cases[] = {
      {"insert", [](D3MovieSequence& m) { m.InsertAfterCurrent(Frame(9)); }, 1},
      {"insert a list", [&two](D3MovieSequence& m) { m.InsertListAfterCurrent(two); }, 1},
      {"insert an empty list", [](D3MovieSequence& m) { m.InsertListAfterCurrent({}); }, 0},
      {"remove", [](D3MovieSequence& m) { m.Remove(2); }, 1},
      {"remove the current first frame", [](D3MovieSequence& m) {
         // Moving the current frame tells the listener nothing, so the single call expected comes
         // from the removal.
         m.SetCurrent(0);
         m.Remove(0);
       }, 1},
      {"remove past the end", [](D3MovieSequence& m) { m.Remove(5); }, 0},
      {"clear", [](D3MovieSequence& m) { m.Clear(); }, 1},
      {"reset", [](D3MovieSequence& m) {
         // One of the three calls belongs to the new time base; Reset makes the other two.
         m.SetTimeBase(30);
         m.Reset();
       }, 3},
      {"another frame",
       [](D3MovieSequence& m) { modeltest::ChangeFrame(m, 1, [](D3KeyFrame& f) { f.SetCaption("Hall"); }); }, 1},
      {"the same frame", [](D3MovieSequence& m) { m.SetFrameAt(1, m.FrameAt(1)); }, 0},
      {"another time base and rate", [](D3MovieSequence& m) {
         // Both values differ from the starting 60 and 15, and each setter tells the listener
         // once.
         m.SetTimeBase(24);
         m.SetFramesPerSecond(30);
       }, 2},
      {"the same time base and rate", [](D3MovieSequence& m) {
         // These are the values a new sequence starts with, so nothing changes and nothing is
         // told.
         m.SetTimeBase(60);
         m.SetFramesPerSecond(15);
       }, 0},
      {"the current frame", [](D3MovieSequence& m) {
         // Which frame is current is not kept in a file, so moving it does not count as a change.
         // The same holds for the compressor in the next case.
         m.SetCurrent(1);
         m.SetCurrent(-1);
       }, 0},
      {"the compressor", [](D3MovieSequence& m) { m.SetCompressor(Q3FourCC("cvid")); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D3MovieSequence movie;
    FillFive(&movie);
    int told = 0;
    // The listener is set after the five frames are in, so that filling the sequence is not
    // counted.
    movie.SetChangeListener([&told] { ++told; });
    c.change(movie);
    EXPECT_EQ(told, c.told);
  }
  // Each frame edit the dialogs make is one of these changes.
  D3MovieSequence movie;
  FillFive(&movie);
  int told = 0;
  movie.SetChangeListener([&told] { ++told; });
  const std::function<void(D3KeyFrame&)> edits[] = {
      [](D3KeyFrame& f) { f.SetDuration(99); },
      [](D3KeyFrame& f) { f.SetInterpolation(2); },
      [](D3KeyFrame& f) {
        TQ3ViewPlaneCameraData data = f.ViewPlaneData();
        data.cameraData.placement.pointOfInterest.y += 1;
        f.SetViewPlaneData(data);
      },
  };
  // The edits build up on the same frame, and each must alter it, since storing an equal frame is
  // silent. Frame 3 goes from duration 3 to 99, from interpolation 0 to 2, and then its point of
  // interest moves up by 1.
  for (const auto& edit : edits) modeltest::ChangeFrame(movie, 3, edit);
  EXPECT_EQ(told, 3);
  EXPECT_THROW(movie.SetFrameAt(5, Frame(1)), walkthrough::error);
}

TEST_F(MovieSequence, FrameAtPastTheLastFrameThrowsTheWalkThroughError) {
  D3MovieSequence movie;
  FillFive(&movie);
  EXPECT_EQ(movie.FrameAt(4).Duration(), 4);
  for (std::int32_t index : {5, 6, -1}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(movie.FrameAt(index), walkthrough::error);
    // The duration of 99 belongs to none of the five frames, so finding it again after the throw
    // proves that a failed copy leaves its target as it was.
    D3KeyFrame into = Frame(99);
    EXPECT_THROW(movie.CopyFrameAt(index, &into), walkthrough::error);
    EXPECT_EQ(into.Duration(), 99);
  }
  D3KeyFrame copy = Frame(99);
  movie.CopyFrameAt(3, &copy);
  EXPECT_EQ(copy.Duration(), 3);
  EXPECT_EQ(movie.FramePositionAt(2)->Duration(), 2);
  // Unlike FrameAt, a position past the end does not throw but goes to the first frame, whose
  // duration is 0.
  EXPECT_EQ(movie.FramePositionAt(5)->Duration(), 0);
}

TEST_F(MovieSequence, KeyFrameTakesTheDefaultDurationAndKeepsWhatTheCameraCarries) {
  Obj bare = modeltest::Camera(0);
  EXPECT_EQ(D3KeyFrame(bare).Duration(), 60);
  EXPECT_EQ(D3KeyFrame(bare).Interpolation(), 0);
  // The default is read when a key frame is made, so the same bare camera now gives 30.
  gDefaultFrameDuration = 30;
  EXPECT_EQ(D3KeyFrame(bare).Duration(), 30);
  // The camera given is duplicated, not changed.
  EXPECT_FALSE(Q3Shape_ContainsElement(bare, D3FrameDurationElement::Type()));

  // Elements already on the camera win over the defaults: the duration stays 12 although the
  // default is 30 by now.
  std::int32_t duration = 12, interpolation = 2;
  Q3Shape_AddElement(bare, D3FrameDurationElement::Type(), &duration);
  Q3Shape_AddElement(bare, D3FrameInterpolationElement::Type(), &interpolation);
  const D3KeyFrame carried(bare);
  EXPECT_EQ(carried.Duration(), 12);
  EXPECT_EQ(carried.Interpolation(), 2);
  EXPECT_EQ(carried.ViewPlaneData().cameraData.placement.cameraLocation.z, 2);

  // Only view-plane cameras make key frames.
  TQ3OrthographicCameraData ortho{};
  Obj orthographic(Q3OrthographicCamera_New(&ortho));
  // CanHold answers false where the constructor throws, so a caller can ask about a camera before
  // making a frame from it.
  EXPECT_FALSE(D3KeyFrame::CanHold(orthographic));
  EXPECT_THROW(D3KeyFrame{orthographic}, DETException);
}

TEST_F(MovieSequence, CopiesAreIndependentAndThePlainCameraCarriesNoFrameElements) {
  D3KeyFrame frame = Frame(5);
  frame.SetCaption("Entrance");
  frame.SetInterpolation(2);
  D3KeyFrame copy = frame;
  copy.SetCaption("Hall");
  TQ3ViewPlaneCameraData data = copy.ViewPlaneData();
  // Frame(5) put the camera at x = 5. If the two frames shared one camera object, the 40 would
  // show up in the first frame too.
  data.cameraData.placement.cameraLocation.x = 40;
  copy.SetViewPlaneData(data);
  EXPECT_EQ(Caption(frame), "Entrance");
  EXPECT_EQ(Caption(copy), "Hall");
  EXPECT_EQ(frame.ViewPlaneData().cameraData.placement.cameraLocation.x, 5);
  EXPECT_EQ(copy.ViewPlaneData().cameraData.placement.cameraLocation.x, 40);

  Obj plain(frame.PlainCamera());
  ASSERT_TRUE(plain.get());
  for (TQ3ElementType type : {D3FrameCaptionElement::Type(), D3FrameDurationElement::Type(),
                              D3FrameInterpolationElement::Type()})
    EXPECT_FALSE(Q3Shape_ContainsElement(plain, type));
  // Leaving the frame elements off the plain camera must not take them off the frame's own camera.
  EXPECT_EQ(frame.Interpolation(), 2);

  // A null caption removes the element instead of storing an empty text, and reading a frame
  // without one gives an empty string.
  frame.SetCaption(nullptr);
  EXPECT_EQ(Caption(frame), "");
  EXPECT_FALSE(Q3Shape_ContainsElement(frame.Camera(), D3FrameCaptionElement::Type()));
}

TEST_F(MovieSequence, LongCaptionIsCutAtTheCallersBuffer) {
  D3KeyFrame frame = Frame(1);
  const std::string longText(300, 'c');
  frame.SetCaption(longText.c_str());
  // The size counts the terminator: 256 bytes hold 255 characters, and 1 byte holds none. The last
  // read, with 400 bytes, returns all 300 characters, so the cut happens on reading and the stored
  // caption stays whole.
  EXPECT_EQ(Caption(frame, 256), std::string(255, 'c'));
  EXPECT_EQ(Caption(frame, 1), "");
  EXPECT_EQ(Caption(frame, 400), longText);
}

namespace {

// Writes the movie into a memory storage and returns the bytes. Submit has to run between
// StartWriting and EndWriting, and the file is closed before the buffer is fetched. One pass must
// be enough, as any status but done fails the check.
std::string WriteMovie(const D3MovieSequence& movie, TQ3FileMode mode) {
  Obj storage(Q3MemoryStorage_New(nullptr, 0));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  EXPECT_EQ(Q3File_OpenWrite(file, mode), kQ3Success);
  Obj view(Q3View_New());
  EXPECT_EQ(Q3View_StartWriting(view, file), kQ3Success);
  EXPECT_EQ(movie.Submit(view), kQ3Success);
  EXPECT_EQ(Q3View_EndWriting(view), kQ3ViewStatusDone);
  EXPECT_EQ(Q3File_Close(file), kQ3Success);
  unsigned char* buffer = nullptr;
  TQ3Uns32 size = 0;
  // The buffer belongs to the storage, so its bytes are copied into the string before the storage
  // is released on return.
  Q3MemoryStorage_GetBuffer(storage, &buffer, &size, nullptr);
  return std::string(buffer, buffer + size);
}

// The one movie group a file holds.
Obj ReadMovieGroup(const std::string& bytes) {
  bool ok = false;
  std::vector<Obj> objects = ReadObjects(bytes, &ok);
  // A function that returns a value cannot use the ASSERT macros, so a failure is noted here and
  // an empty Obj returned, on which the caller's own ASSERT stops the test.
  EXPECT_TRUE(ok);
  EXPECT_EQ(objects.size(), 1u);
  if (objects.size() != 1 || !Q3Object_IsType(objects[0], D3MovieSequenceClass::Type())) return Obj();
  return std::move(objects[0]);
}

}  // namespace

TEST_F(MovieSequence, WrittenAndReadBackKeepsFramesAndSettings) {
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    D3MovieSequence movie;
    FillFive(&movie);
    modeltest::ChangeFrame(movie, 1, [](D3KeyFrame& frame) { frame.SetCaption("Stair"); });
    modeltest::ChangeFrame(movie, 3, [](D3KeyFrame& frame) { frame.SetInterpolation(2); });
    modeltest::ChangeFrame(movie, 4, [](D3KeyFrame& frame) { frame.SetInterpolation(4); });
    movie.SetTimeBase(30);
    movie.SetFramesPerSecond(24);
    movie.SetCompressor(Q3FourCC("cvid"));
    movie.SetCurrent(1);

    Obj group = ReadMovieGroup(WriteMovie(movie, mode));
    ASSERT_TRUE(group.get());
    EXPECT_FALSE(Q3Object_IsDrawable(group));
    D3MovieSequence back;
    back.ReadGroup(group);
    EXPECT_EQ(Ids(back), Ids(movie));
    EXPECT_EQ(back.TimeBase(), 30);
    EXPECT_EQ(back.FramesPerSecond(), 24);
    // Neither the compressor nor the current frame travels with the file. The starting compressor
    // is found although another was set, and the last frame read is current although frame 1 was
    // when writing.
    EXPECT_EQ(back.Compressor(), Q3FourCC("rpza"));
    EXPECT_EQ(back.CurrentIndex(), 4);
    std::vector<std::string> captions;
    std::vector<std::int32_t> interpolations;
    for (const D3KeyFrame& frame : back.Frames()) {
      captions.push_back(Caption(frame));
      interpolations.push_back(frame.Interpolation());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"", "Stair", "", "", ""}));
    EXPECT_EQ(interpolations, (std::vector<std::int32_t>{0, 0, 0, 2, 4}));
    EXPECT_EQ(back.FrameAt(2).ViewPlaneData().cameraData.placement.cameraLocation.x, 2);
  }
}

TEST_F(MovieSequence, ReadingSettlesOutOfRangeSettingsAndSkipsWhatIsNotAViewPlaneCamera) {
  struct Case {
    std::int32_t timeBase, rate;
    std::int16_t expectedTimeBase, expectedRate;
  };
  // Values from 1 to 60 are kept, as the third case shows at both ends. Others give way to the
  // default and are not clamped to the nearest limit: a rate of 61 becomes 15, not 60.
  const Case cases[] = {{0, 100, 60, 15}, {90, 0, 60, 15}, {1, 60, 1, 60}, {-5, 61, 60, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timeBase << " " << c.rate);
    Obj group(D3MovieSequenceClass::New());
    ASSERT_TRUE(group.get());
    // The settings go onto the group directly as elements, so values outside the range reach the
    // file without passing through the sequence's setters.
    Q3Shape_AddElement(group, D3MovieTimeBaseElement::Type(), &c.timeBase);
    Q3Shape_AddElement(group, D3MovieFPSElement::Type(), &c.rate);
    Obj first = modeltest::Camera(1), second = modeltest::Camera(2);
    TQ3OrthographicCameraData ortho{};
    Obj orthographic(Q3OrthographicCamera_New(&ortho));
    TQ3PointLightData lightData{};
    Obj light(Q3PointLight_New(&lightData));
    Obj mesh(Q3Mesh_New());
    // The members to be skipped stand between the two cameras, so the test also shows that
    // skipping them neither ends the reading nor upsets the order.
    for (TQ3Object member : {first.get(), mesh.get(), orthographic.get(), light.get(), second.get()})
      Q3Group_AddObject(group, member);

    Obj read = ReadMovieGroup(WriteObjects({group}, kQ3FileModeText));
    ASSERT_TRUE(read.get());
    D3MovieSequence movie;
    // A frame is present beforehand to show that ReadGroup adds to the sequence and does not
    // replace it.
    movie.InsertAfterCurrent(Frame(7));
    movie.ReadGroup(read);
    EXPECT_EQ(movie.TimeBase(), c.expectedTimeBase);
    EXPECT_EQ(movie.FramesPerSecond(), c.expectedRate);
    // After the frame that was current, in their order, each with the default duration.
    EXPECT_EQ(Ids(movie), (std::vector<std::int32_t>{7, 60, 60}));
    EXPECT_EQ(movie.FrameAt(1).ViewPlaneData().cameraData.placement.cameraLocation.x, 1);
    EXPECT_EQ(movie.FrameAt(2).ViewPlaneData().cameraData.placement.cameraLocation.x, 2);
    // The last frame read becomes current, whereas InsertListAfterCurrent leaves the earlier frame
    // current.
    EXPECT_EQ(movie.CurrentIndex(), 2);
  }
}

TEST_F(MovieSequence, ClassRegistersOnceAndIsForgottenWhenUnregistered) {
  const TQ3ObjectType type = D3MovieSequenceClass::Type();
  ASSERT_NE(type, 0u);
  ASSERT_TRUE(D3MovieSequenceClass::Class());
  D3MovieSequenceClass::Register();
  EXPECT_EQ(D3MovieSequenceClass::Type(), type);
  {
    // The inner scope releases the group before its class is unregistered below.
    Obj group(D3MovieSequenceClass::New());
    EXPECT_TRUE(Q3Object_IsType(group, kQ3ShapeTypeGroup));
    EXPECT_FALSE(Q3Object_IsDrawable(group));
  }
  D3MovieSequenceClass::Unregister();
  EXPECT_EQ(D3MovieSequenceClass::Type(), 0u);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered(D3MovieSequenceClass::kName));
  D3MovieSequence movie;
  // Without the class a sequence can still be constructed; only making a group gives null.
  EXPECT_EQ(D3MovieSequenceClass::New(), nullptr);
  // A class that was unregistered can be registered again, which also leaves one in place for
  // TearDown to unregister.
  D3MovieSequenceClass::Register();
  EXPECT_NE(D3MovieSequenceClass::Type(), 0u);
}
