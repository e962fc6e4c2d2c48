// The shadow pass over a site of buildings under a sun 40 degrees high: every building rooms of
// walls with a window on their large faces, floors and flat roofs (as the sorter benchmark builds
// them), all standing on one ground slab. Each iteration collects the faces turned toward the sun
// (a face with a window in triangles, as the objects hand them over), runs the pass with its cuts
// and attaches the lit patches (CShadowCaster::Compute), and, as the baseline in the same run,
// sorts and paints the same buildings' faces turned toward the eye through the depth sorter. The
// counter x_sorter is the pass's processor time over the sorter's, split into collection and the
// rest; sites of 12 and 50 buildings show the growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CShadowCaster.h"
#include "Memory.h"
#include "VLArray.h"
#include "VLDepthBuffer.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr SInt16 kWidth = 800;
constexpr SInt16 kHeight = 600;
constexpr double kDegrees = M_PI / 180;

struct WorldFace {
  std::vector<Vector3d> outline;
  std::vector<Vector3d> window;  // empty, or a hole in the middle third
  Vector3d normal;
};

Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3d Cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3d Unit(const Vector3d& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// Buildings of 2 x 2 rooms on two storeys, 14 apart in rows of ten, on one ground slab.
std::vector<WorldFace> Site(int buildings) {
  std::vector<WorldFace> faces;
  auto box = [&](Vector3d lo, Vector3d hi, bool window) {
    const Vector3d c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int loops[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& loop : loops) {
      WorldFace f;
      for (int k : loop) f.outline.push_back(c[k]);
      const Vector3d a = f.outline[0], b = f.outline[1], d = f.outline[3];
      // The loops turn counter-clockwise seen from outside: the outward normal is (b - a) x (d - a).
      f.normal = Unit(Cross(Minus(b, a), Minus(d, a)));
      const Vector3d u = Minus(b, a), v = Minus(d, a);
      const double area = std::hypot(std::hypot(u.x, u.y), u.z) * std::hypot(std::hypot(v.x, v.y), v.z);
      if (window && area > 4) {
        auto at = [&](double s, double t) {
          return Vector3d{a.x + u.x * s + v.x * t, a.y + u.y * s + v.y * t, a.z + u.z * s + v.z * t};
        };
        f.window = {at(0.35, 0.3), at(0.35, 0.7), at(0.65, 0.7), at(0.65, 0.3)};
      }
      faces.push_back(f);
    }
  };
  const int rows = (buildings + 9) / 10;
  box({-10, -10, -0.2}, {10 * 14.0 + 10, rows * 14.0 + 10, 0}, false);
  for (int b = 0; b < buildings; ++b) {
    const double bx = (b % 10) * 14.0, by = (b / 10) * 14.0;
    for (int storey = 0; storey < 2; ++storey)
      for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
          const double x = bx + column * 4.0, y = by + row * 4.0, z = storey * 3.2;
          box({x, y, z}, {x + 4, y + 0.2, z + 3}, true);
          box({x, y, z}, {x + 0.2, y + 4, z + 3}, true);
          box({x, y, z - 0.2}, {x + 4, y + 4, z}, false);              // floor
          box({x, y, z + 3}, {x + 4, y + 4, z + 3.2}, false);          // roof
        }
  }
  return faces;
}

// The site as the caster's host sees it: one object, whose faces turned toward the sun it hands
// over as the objects do, a face with a window as triangles.
class SiteHost : public ShadowCasterHost {
 public:
  SiteHost(const std::vector<WorldFace>* faces, Vector3d sun) : faces_(faces), sun_(sun) {}
  long ObjectCount() override { return 1; }
  Boolean IsVisible(long) override { return true; }
  void FreeLitPatches(long) override { FreePatches(); }
  void TransformToView(long, const Matrix4d* m, CShadowCaster* caster) override {
    const double start = vlbench::ThreadSeconds();
    Collect(m, caster);
    collectSeconds += vlbench::ThreadSeconds() - start;
  }
  void InsertLitPatch(VLUser3DObject*, Handle patch) override {
    OverlayHeader(patch)->next = patches_;
    patches_ = patch;
    ++patchCount;
  }
  Vector3d SunDirection() override { return sun_; }
  void PreparePane() override {}
  long CountObjectsIn(long, const Rect*) override { return 1; }
  void DrawBackground(VLViewTransform*, const Rect*) override {}
  void GroundColour(RGBColor* colour, Boolean* shown) override {
    *colour = {};
    *shown = false;
  }
  Boolean GroundPlaneOn() override { return false; }
  void DrawGroundShadows(long, VLViewTransform*) override {}
  void DrawObject(long, VLViewTransform*, const Rect*) override {}
  ~SiteHost() override { FreePatches(); }

  // The lit area of each face (by face index), summed over its patches, for comparing the results
  // of two builds.
  std::vector<double> LitAreas() const {
    std::vector<double> areas(faces_->size(), 0.0);
    for (Handle p = patches_; p; p = OverlayHeader(p)->next) {
      const Vector3d* q = OverlayPoints(p);
      const SInt16 n = OverlayHeader(p)->pointCount;
      Vector3d twice{0, 0, 0};
      for (SInt16 k = 0; k < n; ++k) {
        const Vector3d c = Cross(q[k], q[(k + 1) % n]);
        twice = {twice.x + c.x, twice.y + c.y, twice.z + c.z};
      }
      const std::size_t face = std::size_t(UInt16(OverlayHeader(p)->face));
      if (face < areas.size()) areas[face] += std::sqrt(twice.x * twice.x + twice.y * twice.y + twice.z * twice.z) / 2;
    }
    return areas;
  }

  long patchCount = 0;
  // Processor time spent handing the faces over (the collection part of the pass).
  double collectSeconds = 0;

 private:
  // Hands every face turned toward the sun to the caster, as an object does.
  void Collect(const Matrix4d* m, CShadowCaster* caster) {
    for (std::size_t i = 0; i < faces_->size(); ++i) {
      const WorldFace& f = (*faces_)[i];
      Vector3d n;
      TransformPoint3x4(m, &f.normal, &n);
      if (!(n.z > 0)) continue;
      std::vector<Vector3d> outline(f.outline.size()), window(f.window.size());
      for (std::size_t k = 0; k < f.outline.size(); ++k) TransformPoint3x4(m, &f.outline[k], &outline[k]);
      for (std::size_t k = 0; k < f.window.size(); ++k) TransformPoint3x4(m, &f.window[k], &window[k]);
      if (window.empty()) {
        Add(caster, outline, n, SInt16(i));
        continue;
      }
      Handle chain = NewShadowLoop(SInt16(outline.size()));
      std::copy(outline.begin(), outline.end(), ShadowLoopPoints(chain));
      Handle hole = NewShadowLoop(SInt16(window.size()));
      std::copy(window.begin(), window.end(), ShadowLoopPoints(hole));
      ShadowLoopHeader(chain)->next = hole;
      VLArray triangles(long(3 * sizeof(Vector3d)));
      caster->Triangulate(chain, &n, &triangles);
      DisposeShadowLoops(chain);
      for (long t = 1; t <= triangles.GetNumItems(); ++t) {
        std::vector<Vector3d> corners(3);
        triangles.GetItem(corners.data(), t);
        Add(caster, corners, n, SInt16(i));
      }
    }
  }
  static void Add(CShadowCaster* caster, const std::vector<Vector3d>& points, const Vector3d& n, SInt16 face) {
    ShadowPolygonHandle r = NewShadowPolygon();
    (*r)->points = PortAllocHandle(Size(points.size() * sizeof(Vector3d)));
    std::copy(points.begin(), points.end(), reinterpret_cast<Vector3d*>(*(*r)->points));
    (*r)->pointCount = SInt16(points.size());
    (*r)->normal = n;
    (*r)->faceIndex = face;
    (*r)->shade = (n.z + 1) / 2;
    caster->AddPolygon(r);
  }
  void FreePatches() {
    while (patches_) {
      Handle next = OverlayHeader(patches_)->next;
      PortFreeHandle(patches_);
      patches_ = next;
    }
    patchCount = 0;
  }

  const std::vector<WorldFace>* faces_;
  Vector3d sun_;
  Handle patches_ = nullptr;
};

// The baseline's records: the same faces seen from above one corner of the site, those turned
// toward the eye, a window joined to its outline as the objects submit it.
std::vector<std::vector<Vector3d>> PaneFaces(const std::vector<WorldFace>& faces, VLViewTransform* view,
                                             std::vector<Vector3d>* normals) {
  std::vector<std::vector<Vector3d>> out;
  for (const WorldFace& f : faces) {
    std::vector<Vector3d> points;
    for (const Vector3d& p : f.outline) {
      Vector3d q;
      view->ProjectPoint(&p, &q);
      points.push_back(q);
    }
    Vector3d normal;
    if (view->PolygonPlane(points.data(), SInt16(points.size()), &normal)) continue;
    if (!f.window.empty()) {
      const Vector3d last = points.back();
      Vector3d first{};
      for (std::size_t k = 0; k < f.window.size(); ++k) {
        Vector3d q;
        view->ProjectPoint(&f.window[k], &q);
        if (k == 0) first = q;
        points.push_back(q);
      }
      points.push_back(first);
      points.push_back(last);
      points.push_back(last);
    }
    out.push_back(points);
    normals->push_back(normal);
  }
  return out;
}

void BM_ShadowPassOverSite(benchmark::State& state) {
  const std::vector<WorldFace> faces = Site(int(state.range(0)));
  const double h = 40 * kDegrees;
  const Vector3d sun{std::cos(h) / std::sqrt(2.0), std::cos(h) / std::sqrt(2.0), std::sin(h)};

  VLViewTransform view;
  view.IVLViewTransform(kWidth, kHeight);
  const Vector3d eye{-40, -50, 80}, look{70, 40, 0};
  view.lookPoint = look;
  view.upVector = {0, 0, 1};
  view.planeNormal = Unit(Minus(eye, look));
  view.SetReferenceFromEye(&eye);
  view.perspective = 1;
  view.umin = view.vmin = -3;
  view.umax = view.vmax = 3;
  view.RebuildMatrix();
  view.UpdateScreenAxes();
  std::vector<Vector3d> normals;
  const std::vector<std::vector<Vector3d>> paneFaces = PaneFaces(faces, &view, &normals);

  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, kHeight, kWidth};
  PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0);
  PortSetPort(world);
  gShadedMode = 1;
  auto* sorter = new VLDepthBuffer;
  sorter->IVLDepthBuffer();

  double pass = 0, sorted = 0, collected = 0;
  long patches = 0;
  bool dumped = false;
  for (auto _ : state) {
    auto* caster = new CShadowCaster;
    auto host = std::make_unique<SiteHost>(&faces, sun);
    SiteHost* site = host.get();
    caster->IShadowCaster(std::move(host));
    double start = vlbench::ThreadSeconds();
    caster->Compute();
    pass += vlbench::ThreadSeconds() - start;
    patches = site->patchCount;
    collected += site->collectSeconds;
    // VL_SHADOW_LIT_AREAS=folder writes every face's lit area there, one file per site;
    // bench/shadow_lit_areas.py checks them against an independent polygon library.
    if (const char* folder = std::getenv("VL_SHADOW_LIT_AREAS"); folder && !dumped) {
      dumped = true;
      const std::string path = std::string(folder) + "/lit" + std::to_string(state.range(0)) + ".txt";
      if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        const std::vector<double> areas = site->LitAreas();
        for (std::size_t i = 0; i < areas.size(); ++i) std::fprintf(out, "%zu %.17g\n", i, areas[i]);
        std::fclose(out);
      }
    }
    state.PauseTiming();
    caster->Dispose();
    std::vector<DepthPolygonHandle> records;
    for (std::size_t i = 0; i < paneFaces.size(); ++i) {
      const std::vector<Vector3d>& points = paneFaces[i];
      DepthPolygonHandle r = NewListedDepthPolygon(SInt16(points.size()));
      std::copy(points.begin(), points.end(), RecordPoints(*r));
      (*r)->pointCount = SInt16(points.size());
      (*r)->colour = {52000, 48000, 40000};
      (*r)->shade = 0.5;
      (*r)->normal = normals[i];
      (*r)->farDepth = -999.0;
      for (const Vector3d& p : points) (*r)->farDepth = std::max((*r)->farDepth, p.z);
      records.push_back(r);
    }
    state.ResumeTiming();
    start = vlbench::ThreadSeconds();
    for (DepthPolygonHandle r : records) sorter->Insert(r);
    sorter->DrawAll();
    sorted += vlbench::ThreadSeconds() - start;
  }
  state.counters["faces"] = double(faces.size());
  state.counters["lit_patches"] = double(patches);
  state.counters["pass_ms"] = 1000.0 * pass / double(state.iterations());
  state.counters["sorter_ms"] = 1000.0 * sorted / double(state.iterations());
  state.counters["x_sorter"] = pass / sorted;
  // The pass's share that collection takes, and the rest (the walk and the patches attached).
  state.counters["collect_x_sorter"] = collected / sorted;
  state.counters["walk_x_sorter"] = (pass - collected) / sorted;

  sorter->ResetList();
  sorter->Dispose();
  PortSetPort(nullptr);
  PortFreeOffscreen(world);
}
BENCHMARK(BM_ShadowPassOverSite)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
