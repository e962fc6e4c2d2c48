// Movies written through the movie layer and read back by ffprobe and ffmpeg; every step made to
// fail in turn, with the file of the chosen name left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "FilePaths.h"
#include "FileTypes.h"
#include "KilledSaves.h"
#include "Memory.h"
#include "Movies.h"
#include "TemporaryFile.h"
#include "PeerTools.h"
#include "SaveTarget.h"
#include "SmallDisk.h"
#include "QuickDraw.h"
#include "TempFolder.h"
#include "UmaskScope.h"

namespace {

using vlmedia::Step;

// An offscreen world of 32-bit pixels filled by a function of the pixel.
class Frame {
 public:
  // The fill answers 0xRRGGBB. Depth 32 stores it as it is; another depth takes the 16-bit path.
  template <class Fill>
  Frame(SInt16 width, SInt16 height, SInt16 depth, Fill fill) : bounds_{0, 0, height, width} {
    EXPECT_EQ(PortNewOffscreen(&world_, depth, &bounds_, nullptr, nullptr, 0), noErr);
    PixMap& pm = **PortOffscreenPixMap(world_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t rgb = fill(x, y);
        // Rows are found by rowBytes, not by width times pixel size, so padding at the end of a
        // row does no harm.
        auto* row = reinterpret_cast<UInt8*>(pm.baseAddr) + std::ptrdiff_t(y) * pm.rowBytes;
        // Sixteen-bit pixels keep the top 5 bits of each channel as 0RRRRRGGGGGBBBBB: 0xFF8040
        // gives 0x7C00 | 0x0200 | 0x0008 = 0x7E08.
        if (depth == 32)
          reinterpret_cast<UInt32*>(row)[x] = rgb;
        else
          reinterpret_cast<UInt16*>(row)[x] =
              UInt16(((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F));
      }
  }
  ~Frame() { PortFreeOffscreen(world_); }
  // The destructor frees world_, so a copy would free the same world twice.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  PixMapHandle Pixels() const { return PortOffscreenPixMap(world_); }
  const Rect& Bounds() const { return bounds_; }
  // The frame as 8-bit triples, each channel cut to its 5 high bits as the codec keeps them.
  vltest::RgbImage Quantised() const { return Image(true); }
  vltest::RgbImage Exact() const { return Image(false); }

 private:
  // Reads each pixel as 32 bits, so it may be called only on a frame built with depth 32. The
  // 16-bit frame below is checked against the 32-bit frame of the same picture instead.
  vltest::RgbImage Image(bool quantise) const {
    const PixMap& pm = **PortOffscreenPixMap(world_);
    vltest::RgbImage image{bounds_.right, bounds_.bottom, {}};
    for (int y = 0; y < bounds_.bottom; ++y)
      for (int x = 0; x < bounds_.right; ++x) {
        const auto* row = reinterpret_cast<const UInt8*>(pm.baseAddr) + std::ptrdiff_t(y) * pm.rowBytes;
        const UInt32 p = reinterpret_cast<const UInt32*>(row)[x];
        // Red, green, then blue, the order of the decoded frames this is compared with; the top
        // byte of the pixel is dropped.
        for (int shift : {16, 8, 0}) {
          const auto c = std::uint8_t((p >> shift) & 0xFF);
          image.rgb.push_back(quantise ? std::uint8_t(c & 0xF8) : c);
        }
      }
    return image;
  }

  Rect bounds_;
  GWorldPtr world_ = nullptr;
};

// The writer's steps as the walkthrough makes them: create, track, media, edits, then each frame
// compressed and added with a duration of 1, then the media into the track, the movie written and
// the file closed. The first error is answered; the movie is always disposed of.
// Given a folder resolved already, the file of the path's name is made in it.
OSErr WriteMovie(const std::string& path, const std::vector<const Frame*>& frames,
                 const vlfiles::SaveFolder* folder = nullptr) {
  // The path must resolve even when a folder is given, though the spec is then unused and only the
  // leaf name counts.
  FSSpec spec;
  if (!vlfiles::SpecFromPath(path, &spec)) return bdNamErr;
  SInt16 ref = 0;
  Movie movie = nullptr;
  OSErr err = folder ? PortCreateMovieFileIn(*folder, vlfiles::LeafName(path), FourCC("TVOD"), 0,
                                             createMovieFileDeleteCurFile, &ref, &movie)
                     : PortCreateMovieFile(&spec, FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie);
  // Neither the movie nor the handles exist yet, so there is nothing to clean up on this return.
  if (err != noErr) return err;
  // The first frame's bounds serve for the track, the buffer and each compression, so frames must
  // not be empty and all must share one size.
  const Rect& r = frames.front()->Bounds();
  // The four bytes are a placeholder: PortCompressImage fills the handle, which is then read as an
  // ImageDescription.
  Handle description = PortAllocHandle(4);
  Handle data = nullptr;
  // The steps run in a lambda so that each early return still reaches the disposal below, with
  // err, captured by reference, holding the first failure.
  [&] {
    Track track = PortNewMovieTrack(movie, IntToFixed(r.right), IntToFixed(r.bottom), 0);
    // PortNewMovieTrack and PortNewTrackMedia answer objects rather than codes, so their error is
    // fetched straight after each call.
    if ((err = PortGetMoviesError()) != noErr) return;
    Media media = PortNewTrackMedia(track, kVideoMediaType, 1, nullptr, 0);
    if ((err = PortGetMoviesError()) != noErr) return;
    if ((err = PortBeginMediaEdits(media)) != noErr) return;
    long maxSize = 0;
    // Asked once, for the worst case at this size; the one buffer is then reused for all the
    // frames.
    if ((err = PortGetMaxCompressionSize(frames.front()->Pixels(), &r, 32, codecNormalQuality, kRoadPizzaCodecType,
                                         nullptr, &maxSize)) != noErr)
      return;
    data = PortAllocHandle(maxSize);
    for (const Frame* frame : frames) {
      if ((err = PortCompressImage(frame->Pixels(), &r, codecNormalQuality, kRoadPizzaCodecType, description,
                                   *data)) != noErr)
        return;
      // Compressed lengths differ from frame to frame, so the size is read again each time and
      // only that much of the buffer is added.
      const auto size = UInt32(reinterpret_cast<ImageDescription*>(*description)->dataSize);
      // The media was made with a time scale of 1, so a duration of 1 is one second: three frames
      // make a movie of three seconds.
      if ((err = PortAddMediaSample(media, data, 0, size, 1, description, 1, 0, nullptr)) != noErr) return;
    }
    if ((err = PortEndMediaEdits(media)) != noErr) return;
    // Puts the whole media at the start of the track at normal speed. It comes after the samples,
    // since the duration is what they add up to.
    if ((err = PortInsertMediaIntoTrack(track, 0, 0, PortGetMediaDuration(media), IntToFixed(1))) != noErr) return;
    if ((err = PortAddMovieResource(movie, ref, nullptr, nullptr)) != noErr) return;
    // The close can fail too, and its error is the result; a caller may not take the movie as
    // saved before this succeeds.
    err = PortCloseMovieFile(ref);
  }();
  // Needed after a failure as well as after success: disposing of an unfinished movie is what
  // removes its temporary file.
  PortDisposeMovie(movie);
  PortFreeHandle(data);
  PortFreeHandle(description);
  return err;
}

class MoviesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PortStartMovies(), noErr);
    // Failures are armed outside the fixture, so one left over from an earlier test would hit the
    // wrong step here.
    vlmedia::ClearFailures();
  }
  void TearDown() override {
    vlmedia::ClearFailures();
    EXPECT_EQ(vlmedia::OpenMovieFileCount(), 0) << "no movie file is left open";
  }
  vltest::TempFolder temp;
};

// Black and white only, so no block holds more than two colours and the codec's cut to 5 bits is
// the sole loss.
std::uint32_t Lines(int x, int y) { return (x % 37 == 0 || y % 23 == 0 || x == y) ? 0x000000 : 0xFFFFFF; }
// Scaled for 400 by 300: the last pixel (399, 299) gives red 255, green 255 and blue 698 % 256 =
// 186. A much larger frame would spill one channel into the next.
std::uint32_t Gradient(int x, int y) {
  return (std::uint32_t(x * 255 / 399) << 16) | (std::uint32_t(y * 255 / 299) << 8) | std::uint32_t((x + y) % 256);
}

}  // namespace

TEST_F(MoviesTest, FramesBecomeOneRpzaTrackOfOneSecondSamplesThatDecodeToThePixels) {
  if (!vltest::HavePeer("ffprobe") || !vltest::HavePeer("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are missing";
  const Frame lines(400, 300, 32, Lines);
  const Frame shaded(400, 300, 32, Gradient);
  // The same picture as lines, so the third decoded frame also proves the 16-bit input path.
  const Frame fromSixteenBits(400, 300, 16, Lines);
  const std::string path = temp.Path("walk.mov");
  ASSERT_EQ(WriteMovie(path, {&lines, &shaded, &fromSixteenBits}), noErr);

  vltest::MovieProbe probe;
  ASSERT_TRUE(vltest::ProbeMovie(path, &probe));
  EXPECT_EQ(probe.videoStreams, 1);
  EXPECT_EQ(probe.codec, "rpza");
  EXPECT_EQ(probe.width, 400);
  EXPECT_EQ(probe.height, 300);
  EXPECT_EQ(probe.frameSeconds, (std::vector<double>{1.0, 1.0, 1.0}));
  OSType type = 0, creator = 0;
  vlfiles::GetTypeAndCreator(path, &type, &creator);
  EXPECT_EQ(vlfiles::TypeToText(type), "MooV");

  std::vector<vltest::RgbImage> decoded;
  ASSERT_TRUE(vltest::DecodeMovieFrames(path, 400, 300, &decoded));
  ASSERT_EQ(decoded.size(), 3u);
  // Two colours a block are kept exactly, to the codec's 5 bits a channel.
  for (int i : {0, 2}) {
    // Masks the low 3 bits, which a decoder may fill when it widens 5 bits to 8; white becomes
    // 0xF8 on both sides.
    for (auto& c : decoded[std::size_t(i)].rgb) c &= 0xF8;
    EXPECT_EQ(decoded[std::size_t(i)].rgb, lines.Quantised().rgb) << "frame " << i;
  }
  // The gradient has more colours in a block than the codec can keep, so closeness is asked for,
  // not equality.
  EXPECT_GE(vltest::Psnr(shaded.Exact(), decoded[1]), 30.0);
}

TEST_F(MoviesTest, OddSizesAndOneFrameMakeAPlayableMovie) {
  if (!vltest::HavePeer("ffprobe")) GTEST_SKIP() << "ffprobe is missing";
  // Neither side is a multiple of the codec's 4-pixel block: 13 by 7 needs 4 by 2 blocks, yet the
  // movie must still report 13 by 7.
  const Frame small(13, 7, 32, Lines);
  const std::string path = temp.Path("small.mov");
  ASSERT_EQ(WriteMovie(path, {&small}), noErr);
  vltest::MovieProbe probe;
  ASSERT_TRUE(vltest::ProbeMovie(path, &probe));
  EXPECT_EQ(probe.width, 13);
  EXPECT_EQ(probe.height, 7);
  EXPECT_EQ(probe.frameSeconds.size(), 1u);
}

TEST_F(MoviesTest, AFailureAtAnyStepLeavesTheFileOfThatNameAsItWas) {
  const Frame lines(40, 30, 32, Lines);
  const std::string path = temp.Path("walk.mov");
  // Each step with the code injected there, and whether PortMovieFileError must report an error
  // too.
  const struct {
    Step step;
    OSErr err;
    bool fileError;
  } cases[] = {
      {Step::kCreateFile, couldNotCreateMovieErr, false}, {Step::kNewTrack, memFullErr, false},
      {Step::kNewMedia, memFullErr, false},               {Step::kBeginEdits, invalidMedia, false},
      {Step::kMaxCompressionSize, noCodecErr, false},     {Step::kCompress, codecErr, false},
      {Step::kAddSample, memFullErr, false},              {Step::kEndEdits, invalidMedia, false},
      {Step::kInsertMedia, invalidTrack, false},          {Step::kAddMovieResource, memFullErr, false},
      {Step::kWriteMovieResource, dskFulErr, true},       {Step::kCloseFile, ioErr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.step));
    temp.Write("walk.mov", "the old movie");
    // Counted after the frame is built, so its own handles are in both counts and a difference is
    // a leak by the failed write.
    const long handles = PortLiveHandleCount();
    vlmedia::FailNext(c.step, c.err);
    EXPECT_EQ(WriteMovie(path, {&lines, &lines}), c.err);
    EXPECT_EQ(PortMovieFileError() != noErr, c.fileError);
    EXPECT_EQ(vltest::TempFolder::Read(path), "the old movie");
    // The exact list also shows that no temporary file stays beside the old movie.
    EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"walk.mov"});
    EXPECT_EQ(vlmedia::OpenMovieFileCount(), 0);
    EXPECT_EQ(PortLiveHandleCount(), handles);
  }
  // Nothing armed: the old file is replaced.
  ASSERT_EQ(WriteMovie(path, {&lines}), noErr);
  EXPECT_NE(vltest::TempFolder::Read(path), "the old movie");
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"walk.mov"});
}

// A disk that fills while the movie is written, at its first page or at its last (its frames are
// kept in the writer's buffer until then), is told as a full disk, by the step that met it and as
// the movie file's error, and nothing of the movie is left on it.
TEST_F(MoviesTest, ADiskThatFillsIsToldAsAFullDisk) {
  const Frame gradient(200, 150, 32, Gradient);
  // The bytes left free: none fails the first page, 4096 lets one page through before the disk is
  // full.
  for (const std::size_t left : {std::size_t(0), std::size_t(4096)}) {
    SCOPED_TRACE(left);
    const std::string folder = temp.Path("full-" + std::to_string(left));
    std::filesystem::create_directory(folder);
    vltest::SmallDisk disk(folder, vltest::SmallDisk::State::kFull, {}, left);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(WriteMovie(folder + "/walk.mov", {&gradient, &gradient, &gradient}), dskFulErr);
    EXPECT_EQ(PortMovieFileError(), dskFulErr);
    // The filler that uses up the disk is all that may remain.
    EXPECT_EQ(vltest::TempFolder::Names(folder), std::vector<std::string>{vltest::SmallDisk::kFiller});
  }
}

TEST_F(MoviesTest, TheMovieIsWrittenBesideItsFileLockedAndWhatAKilledWritingLeftGoes) {
  const std::string path = temp.Path("walk.mov");
  // A temporary name is the hidden target name, the machine's tag, the process id and a last
  // number.
  const std::string stem = ".walk.mov.tmp-" + vlfiles::MachineTag() + "-";
  // The leftover carries the id of a process that has ended and is dated ten minutes back, so it
  // looks abandoned, not in use.
  const std::string left = temp.Write(stem + std::to_string(vltest::EndedProcess()) + "-3", "half a movie");
  vltest::WrittenAgo(left, std::chrono::minutes(10));
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(path, &spec));
  SInt16 ref = 0;
  Movie movie = nullptr;
  ASSERT_EQ(PortCreateMovieFile(&spec, FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie), noErr);
  const std::vector<std::string> names = vltest::TempFolder::Names(temp.Root().string());
  ASSERT_EQ(names.size(), 1u) << "the killed writing's file stays beside the new one";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // last number is left open.
  EXPECT_EQ(names[0].rfind(stem + std::to_string(getpid()) + "-", 0), 0u) << names[0];
  // Another writing's look for stale files cannot take its lock.
  const int look = open(temp.Path(names[0]).c_str(), O_RDONLY);
  ASSERT_GE(look, 0);
  // This open has its own file description, so flock conflicts with the writer's lock even within
  // one process. LOCK_NB makes it fail at once instead of hanging the test.
  EXPECT_NE(flock(look, LOCK_EX | LOCK_NB), 0);
  close(look);
  // The movie was not closed, so disposing of it must take the temporary file away and create no
  // walk.mov.
  PortDisposeMovie(movie);
  EXPECT_TRUE(vltest::TempFolder::Names(temp.Root().string()).empty());
}

// A movie written with other files as one set is made in their folder as it was resolved once,
// whatever the folder's path leads to when the movie is made.
TEST_F(MoviesTest, AMovieOfASetIsMadeInItsFolderAsResolvedOnce) {
  std::filesystem::create_directory(temp.Path("work"));
  temp.Write("work/walk.mov", "the old movie");
  vlfiles::SaveFolder folder;
  // Must come before the rename: afterwards the same path leads to a new, empty folder, and the
  // resolved one is called "moved".
  ASSERT_EQ(folder.Resolve(temp.Path("work")), noErr);
  std::filesystem::rename(temp.Path("work"), temp.Path("moved"));
  std::filesystem::create_directory(temp.Path("work"));
  SInt16 ref = 0;
  Movie movie = nullptr;
  // Without the delete flag an existing file is refused. The new "work" is empty, so dupFNErr can
  // come only from the old movie in the resolved folder.
  EXPECT_EQ(PortCreateMovieFileIn(folder, "walk.mov", FourCC("TVOD"), 0, 0, &ref, &movie), dupFNErr);
  EXPECT_EQ(movie, nullptr);
  const Frame lines(40, 30, 32, Lines);
  ASSERT_EQ(WriteMovie(temp.Path("work/walk.mov"), {&lines}, &folder), noErr);
  EXPECT_NE(vltest::TempFolder::Read(temp.Path("moved/walk.mov")), "the old movie");
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("moved")), std::vector<std::string>{"walk.mov"});
  EXPECT_TRUE(vltest::TempFolder::Names(temp.Path("work")).empty());
  // A folder that was not resolved is refused, not taken as some default place.
  const vlfiles::SaveFolder none;
  EXPECT_EQ(PortCreateMovieFileIn(none, "walk.mov", FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie),
            paramErr);
}

// Nobody else reads a movie while it is written: its file is private until it takes the place,
// and the mode, of the one it replaces.
TEST_F(MoviesTest, TheMovieIsPrivateWhileItIsWrittenAndTakesTheReplacedFilesMode) {
  // With no umask the modes seen below come from the writer itself; a strict umask could make a
  // file private by chance.
  const vltest::UmaskScope anyone(0);
  const std::string path = temp.Write("walk.mov", "the old movie");
  // 0640 differs from the private 0600, so keeping the temporary file's mode would show at the
  // end.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(path, &spec));
  SInt16 ref = 0;
  Movie movie = nullptr;
  ASSERT_EQ(PortCreateMovieFile(&spec, FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie), noErr);
  struct stat st;
  // The temporary name is not predicted, so whatever is not walk.mov is checked. A failed stat
  // counts as mode 0 and fails the comparison.
  for (const std::string& name : vltest::TempFolder::Names(temp.Root().string()))
    if (name != "walk.mov") EXPECT_EQ(stat(temp.Path(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0, 0600u) << name;
  PortDisposeMovie(movie);
  const Frame lines(40, 30, 32, Lines);
  ASSERT_EQ(WriteMovie(path, {&lines}), noErr);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(MoviesTest, MisuseIsRefusedWithTheToolboxCodes) {
  const std::string path = temp.Write("kept.mov", "kept");
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(path, &spec));
  SInt16 ref = 0;
  Movie movie = nullptr;
  // No delete flag, so the existing file blocks the creation and movie stays null.
  EXPECT_EQ(PortCreateMovieFile(&spec, FourCC("TVOD"), 0, 0, &ref, &movie), dupFNErr);
  EXPECT_EQ(movie, nullptr);
  ASSERT_EQ(PortCreateMovieFile(&spec, FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie), noErr);
  EXPECT_EQ(PortNewMovieTrack(movie, IntToFixed(0), IntToFixed(10), 0), nullptr);
  EXPECT_EQ(PortGetMoviesError(), invalidTrack);
  Track track = PortNewMovieTrack(movie, IntToFixed(8), IntToFixed(8), 0);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(PortNewMovieTrack(movie, IntToFixed(8), IntToFixed(8), 0), nullptr) << "one track a movie";
  EXPECT_EQ(PortNewTrackMedia(track, FourCC("soun"), 1, nullptr, 0), nullptr);
  Media media = PortNewTrackMedia(track, kVideoMediaType, 1, nullptr, 0);
  ASSERT_NE(media, nullptr);
  Handle data = PortAllocHandle(16);
  Handle description = PortAllocHandle(4);
  // The media is not open for edits yet, and that is answered before the short description is.
  EXPECT_EQ(PortAddMediaSample(media, data, 0, 16, 1, description, 1, 0, nullptr), notAllowedToEditErr);
  ASSERT_EQ(PortBeginMediaEdits(media), noErr);
  // One byte more than the 16 the handle holds.
  EXPECT_EQ(PortAddMediaSample(media, data, 0, 17, 1, description, 1, 0, nullptr), paramErr);
  // The data now fits, so the refusal is for the description: 4 bytes cannot hold an
  // ImageDescription.
  EXPECT_EQ(PortAddMediaSample(media, data, 0, 16, 1, description, 1, 0, nullptr), badImageDescription);
  // The samples above were all refused, so the media is empty and a duration of 5 reaches past its
  // end.
  EXPECT_EQ(PortInsertMediaIntoTrack(track, 0, 0, 5, IntToFixed(1)), paramErr);
  // An unfinished movie disposed of: its file goes, the old one stays.
  PortDisposeMovie(movie);
  EXPECT_EQ(vltest::TempFolder::Read(path), "kept");
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), std::vector<std::string>{"kept.mov"});
  EXPECT_EQ(PortBeginMediaEdits(media), invalidMedia) << "a disposed movie's media is no media";
  // The file reference ends with its movie, so a late close is answered as an unknown reference.
  EXPECT_EQ(PortCloseMovieFile(ref), rfNumErr);
  // The refused calls took no ownership; both handles are still the test's to free.
  PortFreeHandle(data);
  PortFreeHandle(description);
  SInt32 version = 0;
  EXPECT_EQ(PortQueryAttribute(FourCC("qtim"), &version), noErr);
  EXPECT_NE(version, 0);
  EXPECT_EQ(PortQueryAttribute(FourCC("xxxx"), &version), gestaltUndefSelectorErr);
}
