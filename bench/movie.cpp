// Encoding a walkthrough movie: 100 frames of a model of about 2,000 faces (boxes in rows, shaded
// in perspective through the depth sorter), seen from a camera going round it, are rendered once
// into 400 x 300 worlds; the benchmark then writes them as an 'rpza' movie through the movie
// layer (compressing and adding each frame, writing the movie), rendering left out. In the same
// run the frames are written as PNG files and ffmpeg encodes them with the same codec, size and
// time scale. Reported: fps (ours), ffmpeg_fps, and x_ffmpeg, our rate over ffmpeg's (the goal is
// 0.5 or more); the comparison is skipped when ffmpeg is missing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CViewInfo.h"
#include "FilePaths.h"
#include "Golden.h"
#include "Memory.h"
#include "Movies.h"
#include "PhaseRecord.h"
#include "VLDepthBuffer.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr SInt16 kWidth = 400;
constexpr SInt16 kHeight = 300;
constexpr int kFrames = 100;
constexpr int kBoxes = 334;  // six faces each

// The text record of a box from (x, y, 0) to (x + w, y + d, h).
std::string BoxText(double x, double y, double w, double d, double h) {
  std::ostringstream text;
  text.precision(17);
  text << "Phase: 1\nMat: 0\nName:\nColor: 50000 " << 20000 + int(x * 300) % 30000 << " 25000\nnumVerts: 8\n";
  for (int level = 0; level < 2; ++level)
    for (const auto& [px, py] : {std::pair{x, y}, {x, y + d}, {x + w, y + d}, {x + w, y}})
      text << px << " " << py << " " << level * h << " 1\n";
  text << "numEdges: 12\n";
  for (int i = 0; i < 4; ++i) text << i << " " << (i + 1) % 4 << "\n" << 4 + i << " " << 4 + (i + 1) % 4 << "\n";
  for (int i = 0; i < 4; ++i) text << i << " " << 4 + i << "\n";
  text << "numFaces: 6\n";
  for (int i = 0; i < 4; ++i)
    text << "numVerts: 4\n" << i << "\n" << 4 + i << "\n" << 4 + (i + 1) % 4 << "\n" << (i + 1) % 4 << "\n";
  text << "numVerts: 4\n4\n5\n6\n7\nnumVerts: 4\n3\n2\n1\n0\n";
  return text.str();
}

// The frames, rendered once.
class Frames {
 public:
  Frames() : phases_(long(sizeof(PhaseRecord))) {
    const PhaseRecord shown{1, 1, {}};
    phases_.Append(&shown, 1);
    gCurrentPhases = &phases_;
    view_.IVLViewTransform(kWidth, kHeight);
    const Vector3d min{0, 0, 0}, max{60, 40, 8};
    view_.InitViewsForBox(&min, &max);
    std::vector<VLUser3DObject*> objects;
    for (int i = 0; i < kBoxes; ++i) {
      auto* object = new VLUser3DObject;
      std::istringstream in(BoxText((i % 26) * 2.3, (i / 26) * 3.0, 1.5, 2.0, 1 + (i % 5) * 1.2));
      object->ReadText(in, 1.0, '\n');
      object->OrientFaces();
      objects.push_back(object);
    }
    const Rect bounds{0, 0, kHeight, kWidth};
    gDepthBuffer = new VLDepthBuffer;
    gDepthBuffer->IVLDepthBuffer();
    gDirectDrawing = 0;
    gShadedMode = gHiddenLineMode = 1;
    CViewInfo start;
    view_.SaveView(&start);
    for (int k = 0; k < kFrames; ++k) {
      GWorldPtr world = nullptr;
      PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0);
      PortSetPort(world);
      CViewInfo turned(start);
      const double a = 2 * M_PI * k / kFrames, c = std::cos(a), s = std::sin(a);
      const Vector3d arm{start.centre.x - start.lookPoint.x, start.centre.y - start.lookPoint.y,
                         start.centre.z - start.lookPoint.z};
      turned.centre = {start.lookPoint.x + c * arm.x - s * arm.y, start.lookPoint.y + s * arm.x + c * arm.y,
                       start.centre.z};
      turned.direction = {c * start.direction.x - s * start.direction.y, s * start.direction.x + c * start.direction.y,
                          start.direction.z};
      view_.RestoreView(&turned);
      gDepthBuffer->SetActiveView(&view_, 1);
      PortEraseRect(&bounds);
      gDepthBuffer->ResetList();
      for (VLUser3DObject* object : objects) {
        object->MarkChanged();
        object->Draw(&view_, nullptr);
      }
      gDepthBuffer->DrawAll();
      gDepthBuffer->ResetList();
      worlds.push_back(world);
    }
    PortSetPort(nullptr);
    for (VLUser3DObject* object : objects) object->Dispose();
    gDepthBuffer->Dispose();
    gDepthBuffer = nullptr;
    gCurrentPhases = nullptr;
    gShadedMode = gHiddenLineMode = 0;
    gDirectDrawing = 1;
  }
  ~Frames() {
    for (GWorldPtr world : worlds) PortFreeOffscreen(world);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  std::vector<GWorldPtr> worlds;

 private:
  VLIndexedCluster phases_;
  VLViewTransform view_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The frames through the movie layer, as the walkthrough writes them; false on any error.
bool WriteMovie(const Frames& frames, const std::string& path) {
  FSSpec spec;
  if (!vlfiles::SpecFromPath(path, &spec)) return false;
  SInt16 ref = 0;
  Movie movie = nullptr;
  if (PortCreateMovieFile(&spec, FourCC("TVOD"), 0, createMovieFileDeleteCurFile, &ref, &movie) != noErr) return false;
  const Rect frame{0, 0, kHeight, kWidth};
  Track track = PortNewMovieTrack(movie, IntToFixed(kWidth), IntToFixed(kHeight), 0);
  Media media = track ? PortNewTrackMedia(track, kVideoMediaType, 1, nullptr, 0) : nullptr;
  long maxSize = 0;
  bool ok = media && PortBeginMediaEdits(media) == noErr &&
            PortGetMaxCompressionSize(PortOffscreenPixMap(frames.worlds[0]), &frame, 32, codecNormalQuality,
                                      kRoadPizzaCodecType, nullptr, &maxSize) == noErr;
  Handle description = PortAllocHandle(4);
  Handle data = ok ? PortAllocHandle(maxSize) : nullptr;
  for (GWorldPtr world : frames.worlds) {
    if (!ok) break;
    ok = PortCompressImage(PortOffscreenPixMap(world), &frame, codecNormalQuality, kRoadPizzaCodecType, description,
                           *data) == noErr &&
         PortAddMediaSample(media, data, 0, UInt32(reinterpret_cast<ImageDescription*>(*description)->dataSize), 1,
                            description, 1, 0, nullptr) == noErr;
  }
  ok = ok && PortEndMediaEdits(media) == noErr &&
       PortInsertMediaIntoTrack(track, 0, 0, PortGetMediaDuration(media), IntToFixed(1)) == noErr &&
       PortAddMovieResource(movie, ref, nullptr, nullptr) == noErr && PortCloseMovieFile(ref) == noErr;
  PortDisposeMovie(movie);
  PortFreeHandle(data);
  PortFreeHandle(description);
  return ok;
}

void BM_EncodeWalkthroughMovie(benchmark::State& state) {
  if (PortStartMovies() != noErr) {
    state.SkipWithError("the movie layer has no rpza encoder");
    return;
  }
  const Frames frames;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vl-bench-movie-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string movie = (folder / "ours.mov").string();
  std::chrono::steady_clock::duration ours{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!WriteMovie(frames, movie)) {
      state.SkipWithError("the movie could not be written");
      break;
    }
    ours += std::chrono::steady_clock::now() - start;
  }
  const double ourRate = double(state.iterations()) * kFrames / Seconds(ours);
  state.counters["fps"] = ourRate;

  // The same frames through ffmpeg, from PNG files (reading them is part of its work). Debian
  // 12's ffmpeg 5.1 aborts with a corrupted heap while converting some PNG frames (400 x 300
  // among them) for rpza on SIMD machines; the frames then go to it as raw rgb555le, which spares
  // it decoding and converting: a stricter baseline, said in the label.
  if (std::system("command -v ffmpeg > /dev/null 2>&1") == 0) {
    const std::string out = " -c:v rpza -video_track_timescale 1 '" + (folder / "theirs.mov").string() + "'";
    const auto timed = [](const std::string& command, double* seconds) {
      const auto start = std::chrono::steady_clock::now();
      const int status = std::system(command.c_str());
      *seconds = Seconds(std::chrono::steady_clock::now() - start);
      return status == 0;
    };
    for (int k = 0; k < kFrames; ++k) {
      const PixMap& pm = **PortOffscreenPixMap(frames.worlds[std::size_t(k)]);
      char name[32];
      std::snprintf(name, sizeof name, "frame%03d.png", k);
      std::string error;
      vlui::WritePngPicture(vlui::PictureOf(pm, pm.bounds), (folder / name).string(), &error);
    }
    double theirs = 0;
    bool made = timed("ffmpeg -v quiet -y -framerate 1 -i '" + (folder / "frame%03d.png").string() + "'" + out +
                          " 2> /dev/null",
                      &theirs);
    if (!made) {
      std::string raw;
      raw.reserve(std::size_t(kFrames) * kWidth * kHeight * 2);
      for (GWorldPtr world : frames.worlds) {
        const PixMap& pm = **PortOffscreenPixMap(world);
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            const UInt32 p = reinterpret_cast<const UInt32*>(pm.baseAddr + std::ptrdiff_t(y) * pm.rowBytes)[x];
            const unsigned v = ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F);
            raw.push_back(char(v & 0xFF));
            raw.push_back(char(v >> 8));
          }
      }
      std::FILE* file = std::fopen((folder / "frames.raw").string().c_str(), "wb");
      const bool written = file && std::fwrite(raw.data(), 1, raw.size(), file) == raw.size();
      if (file) std::fclose(file);
      made = written && timed("ffmpeg -v error -y -f rawvideo -pix_fmt rgb555le -s " + std::to_string(kWidth) + "x" +
                                  std::to_string(kHeight) + " -framerate 1 -i '" + (folder / "frames.raw").string() +
                                  "'" + out,
                              &theirs);
      state.SetLabel("ffmpeg from raw rgb555le: its PNG path failed");
    }
    if (made) {
      state.counters["ffmpeg_fps"] = kFrames / theirs;
      state.counters["x_ffmpeg"] = ourRate / (kFrames / theirs);
    } else {
      state.SetLabel("ffmpeg failed: no comparison");
    }
  } else {
    state.SetLabel("ffmpeg missing: no comparison");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EncodeWalkthroughMovie)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
