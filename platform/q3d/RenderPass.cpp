// The rendering passes of the interactive and wireframe renderers: what geometry submits is drawn
// with OpenGL into a framebuffer of the pane's size as it comes (transparent surfaces at the end),
// and the picture is read back into the draw context when the pass ends.
//
// Sections: the pass's lights and textures; what passes keep; the pass; drawing; the end; starting
// and ending.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "PixelReduction.h"
#include "Refusal.h"
#include "internal/GL.h"
#include "internal/Pixels.h"
#include "internal/Render.h"
#include "internal/Shading.h"

namespace q3d {
namespace {

// ---- Lights and textures ----

// The lights of a pass, in world coordinates, as the shaders take them: directional lights, then
// point lights, then spot lights.
struct Lights {
  int counts[3] = {0, 0, 0};
  float color[gl::kMaxLights][4] = {};
  float place[gl::kMaxLights][4] = {};
  float aim[gl::kMaxLights][4] = {};
  float cone[gl::kMaxLights][4] = {};
  float ambient[3] = {0, 0, 0};
  float eye[4] = {0, 0, 1, 0};
};

bool Finite(const TQ3Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TQ3Vector3D Unit(const TQ3Vector3D& v) {
  TQ3Vector3D u;
  Q3Vector3D_Normalize(&v, &u);
  return u;
}

// One light as the shaders take it: colour x brightness, place and kind, aim and attenuation,
// hot and outer angle and fall-off.
struct ShaderLight {
  float values[4][4];
};

// Adds the light to the ambient light or to the list of its kind (0 directional, 1 point, 2 spot).
void AddLight(Lights& lights, std::vector<ShaderLight> (&kinds)[3], TQ3Object light) {
  TQ3LightData data;
  if (Q3Light_GetData(light, &data) != kQ3Success || !data.isOn) return;
  TQ3ColorRGB c;
  Q3ColorRGB_Scale(&data.color, data.brightness, &c);
  if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b)) return;
  TQ3ObjectType type = Q3Light_GetType(light);
  if (type == kQ3LightTypeAmbient) {
    lights.ambient[0] += c.r;
    lights.ambient[1] += c.g;
    lights.ambient[2] += c.b;
    return;
  }
  TQ3Point3D place{0, 0, 0};
  TQ3Vector3D aim{0, 0, -1};
  int kind = 0;
  float attenuation = 0, hot = 0, outer = 0, fallOff = 0;
  if (type == kQ3LightTypeDirectional) {
    TQ3DirectionalLightData d;
    Q3DirectionalLight_GetData(light, &d);
    aim = d.direction;
  } else if (type == kQ3LightTypePoint) {
    TQ3PointLightData d;
    Q3PointLight_GetData(light, &d);
    kind = 1;
    place = d.location;
    attenuation = float(d.attenuation);
  } else if (type == kQ3LightTypeSpot) {
    TQ3SpotLightData d;
    Q3SpotLight_GetData(light, &d);
    kind = 2;
    place = d.location;
    aim = d.direction;
    attenuation = float(d.attenuation);
    hot = d.hotAngle;
    outer = d.outerAngle;
    fallOff = float(d.fallOff);
    if (!std::isfinite(hot) || !std::isfinite(outer)) return;
  } else {
    return;
  }
  aim = Unit(aim);
  if (!FinitePoint(place) || !Finite(aim) || (kind != 1 && aim.x == 0 && aim.y == 0 && aim.z == 0)) return;
  kinds[kind].push_back(ShaderLight{{{c.r, c.g, c.b, 1},
                                     {place.x, place.y, place.z, float(kind)},
                                     {aim.x, aim.y, aim.z, attenuation},
                                     {hot, std::max(hot, outer), fallOff, 0}}});
}

// The lights of the group, at most kMaxLights of them besides the ambient ones, in kind order.
void GatherLights(Lights& lights, TQ3Object lightGroup) {
  std::vector<ShaderLight> kinds[3];
  if (lightGroup) static_cast<const Group*>(lightGroup)->ForEach([&](TQ3Object light) { AddLight(lights, kinds, light); });
  int n = 0;
  for (int k = 0; k < 3; ++k)
    for (const ShaderLight& l : kinds[k]) {
      if (n >= gl::kMaxLights) break;
      float* row[4] = {lights.color[n], lights.place[n], lights.aim[n], lights.cone[n]};
      for (int r = 0; r < 4; ++r) std::memcpy(row[r], l.values[r], sizeof l.values[r]);
      ++lights.counts[k];
      ++n;
    }
}

// A texture of the pass, made from a texture shader's pixmap on first use.
struct Texture {
  Ref shader;  // held so that its address names no other shader during the pass
  GLuint id = 0;
  bool alpha = false;
  TQ3Matrix3x3 uv;
};

// The shader's pixmap as red, green, blue and alpha bytes; false when it has none that fits.
bool PixmapPixels(TQ3Object shader, TQ3StoragePixmap& pm, std::vector<TQ3Uns8>& rgba, bool& alpha) {
  TQ3TextureObject texture = nullptr;
  if (Q3TextureShader_GetTexture(shader, &texture) != kQ3Success || !texture) return false;
  Ref hold(texture);
  if (!texture->IsType(kQ3TextureTypePixmap) || Q3PixmapTexture_GetPixmap(texture, &pm) != kQ3Success) return false;
  Ref image(pm.image);
  if (!DecodePixmap(pm, rgba)) return false;
  alpha = false;
  if (PixelHasAlpha(pm.pixelType))
    for (size_t i = 3; i < rgba.size() && !alpha; i += 4) alpha = rgba[i] < 255;
  return true;
}

// The pixels reduced to the largest texture the renderer takes (and OpenGL too): what is drawn of a
// texture takes no more memory than that.
void FitTexture(TQ3Uns32& width, TQ3Uns32& height, std::vector<TQ3Uns8>& rgba) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  TQ3Uns32 side = kQ3TextureMaximumSide;
  if (largest > 0) side = std::min(side, TQ3Uns32(largest));
  vlcore::ReduceToFit(&rgba, &width, &height, 4, side);
}

Texture MakeTexture(TQ3Object shader) {
  Texture t;
  t.shader = Ref::Share(shader);
  Q3Matrix3x3_SetIdentity(&t.uv);
  TQ3StoragePixmap pm;
  std::vector<TQ3Uns8> rgba;
  if (!shader->IsType(kQ3SurfaceShaderTypeTexture) || !PixmapPixels(shader, pm, rgba, t.alpha)) return t;
  FitTexture(pm.width, pm.height, rgba);
  Q3Shader_GetUVTransform(shader, &t.uv);
  TQ3ShaderUVBoundary u = kQ3ShaderUVBoundaryWrap, v = kQ3ShaderUVBoundaryWrap;
  Q3Shader_GetUBoundary(shader, &u);
  Q3Shader_GetVBoundary(shader, &v);
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(pm.width), GLsizei(pm.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  auto wrap = [](TQ3ShaderUVBoundary b) { return b == kQ3ShaderUVBoundaryClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(u));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(v));
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// Frustum coordinates (z from 0 at hither to -1 at yon) to OpenGL's clip coordinates.
TQ3Matrix4x4 FrustumToClip() {
  TQ3Matrix4x4 m;
  Q3Matrix4x4_SetIdentity(&m);
  m.value[2][2] = -2;
  m.value[3][2] = -1;
  return m;
}

// The cofactors of the linear part; returns its determinant (negative for a mirroring transform).
float Cofactors(const TQ3Matrix4x4& m, float c[9]) {
  auto a = [&](int r, int col) { return m.value[r][col]; };
  const float made[9] = {a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), -(a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)),
                         a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0), -(a(0, 1) * a(2, 2) - a(0, 2) * a(2, 1)),
                         a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0), -(a(0, 0) * a(2, 1) - a(0, 1) * a(2, 0)),
                         a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1), -(a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0)),
                         a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)};
  std::copy(made, made + 9, c);
  return a(0, 0) * c[0] + a(0, 1) * c[1] + a(0, 2) * c[2];
}

// The matrix that takes normals along with points: the cofactors of the linear part, with the
// sign of its determinant (the shader normalises).
void NormalMatrix(const TQ3Matrix4x4& m, float out[9]) {
  const float sign = Cofactors(m, out) < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 9; ++i) out[i] *= sign;
}

float Determinant3(const TQ3Matrix4x4& m) {
  float c[9];
  return Cofactors(m, c);
}

// ---- What passes keep ----

// A buffer that the columns or indices of a pass's primitives go through, one draw after another:
// its storage is kept for the next draw and the next pass, and grows when the data does not fit.
// Writing over what an earlier draw used is OpenGL's to order (llvmpipe has read the vertices by
// the time the draw call returns).
struct KeptBuffer {
  GLuint id = 0;
  size_t capacity = 0;
  // Puts the data at the start of the buffer, which is bound to the target.
  void Put(GLenum target, const void* data, size_t bytes) {
    glBindBuffer(target, id);
    if (bytes > capacity) {
      capacity = std::max({bytes, capacity * 2, kMinBytes});
      glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(target, 0, GLsizeiptr(bytes), data);
  }
  static constexpr size_t kMinBytes = size_t(1) << 16;
};

// A pass's vertex array, its buffers (one a column, the last for indices), the lists of the
// paired columns and its batch's lists (emptied), kept from one pass to the next: a large scene
// would otherwise allocate, fault in and free all of them again on every pass. They belong to the
// context they were made in.
struct Kept {
  unsigned generation = 0;
  GLuint vao = 0;
  KeptBuffer buffers[8];
  std::vector<std::array<float, 4>> paired[2];
  Primitives batch;
};

// Buffers larger than this are let go at the end of a pass, as large framebuffers are.
constexpr size_t kKeptBufferBytes = size_t(64) << 20;

Kept& KeptFor(unsigned generation) {
  static Kept* kept = new Kept;  // kept for the process, as the context is
  if (kept->generation != generation) {
    // Made in an earlier context, the objects are gone with it.
    *kept = Kept();
    kept->generation = generation;
    glGenVertexArrays(1, &kept->vao);
    for (KeptBuffer& b : kept->buffers) glGenBuffers(1, &b.id);
  }
  return *kept;
}

void DropLargeBuffers(Kept& kept) {
  for (KeptBuffer& b : kept.buffers) {
    if (b.capacity <= kKeptBufferBytes) continue;
    glBindBuffer(GL_ARRAY_BUFFER, b.id);
    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    b.capacity = 0;
  }
  for (auto& list : kept.paired)
    if (list.capacity() * sizeof(list[0]) > kKeptBufferBytes) std::vector<std::array<float, 4>>().swap(list);
  const Primitives& b = kept.batch;
  const auto room = [](const auto& list) {
    return list.capacity() * sizeof(typename std::decay_t<decltype(list)>::value_type);
  };
  const size_t batchBytes = room(b.points) + room(b.normals) + room(b.uvs) + room(b.diffuse) + room(b.specular) +
                            room(b.transparency) + room(b.emissive) + room(b.ambient) + room(b.specularControl) +
                            room(b.triangles) + room(b.edges) + room(b.lines) + room(b.dots);
  if (batchBytes > kKeptBufferBytes) kept.batch = Primitives();
}

// ---- The pass ----

// Triangles that let what lies behind show, drawn after everything opaque.
struct Deferred {
  Primitives primitives;
  PassState state;
  Ref shader;
};

// What a drawing takes, a pass's own lists or a mesh's: a column left empty stands for the base's
// value at every vertex.
struct DrawnLists {
  // Not explicit: the pass's own lists are drawn as they stand wherever a drawing takes them.
  DrawnLists(const Primitives& p)
      : points(p.points),
        normals(p.normals),
        uvs(p.uvs),
        diffuse(p.diffuse),
        specular(p.specular),
        transparency(p.transparency),
        emissive(p.emissive),
        ambient(p.ambient),
        specularControl(p.specularControl),
        triangles(p.triangles),
        base(p.base) {}
  DrawnLists(const Surface& base, std::span<const TQ3Point3D> points, std::span<const TQ3Vector3D> normals,
             std::span<const TQ3Uns32> triangles)
      : points(points), normals(normals), triangles(triangles), base(base) {}
  std::span<const TQ3Point3D> points;
  std::span<const TQ3Vector3D> normals;
  std::span<const TQ3Param2D> uvs;
  std::span<const TQ3ColorRGB> diffuse, specular, transparency, emissive;
  std::span<const float> ambient, specularControl;
  std::span<const TQ3Uns32> triangles;
  const Surface& base;
};

unsigned gPassStamp = 0;
std::uint64_t gLitDraws = 0;
bool gCullBackFaces = true;

class GLPass : public Pass {
 public:
  GLPass(TQ3ViewObject view, const ElementSet* defaults, bool wire, TQ3Object camera, TQ3Object lightGroup,
         DrawContextObj* context, const Frame& frame);
  ~GLPass() override { Release(); }

  bool Draws() const override { return drawing_; }
  bool WantsEdges() const override { return wire_ || State().styles.fill == kQ3FillStyleEdges; }
  bool CullsBackFaces(TQ3RationalPoint4D& viewer) const override;
  void Draw(Primitives& p) override;
  void DrawMarker(const MarkerImage& marker) override;
  Primitives* BeginPlainTriangles(const Surface& base, size_t most) override;
  void EndPlainTriangles() override;
  bool DrawMesh(const Surface& base, std::span<const TQ3Point3D> points, std::span<const TQ3Vector3D> normals,
                std::span<const TQ3Uns32> triangles) override;
  // The view's idle method runs next: it may make another context current.
  void Settle() override {
    DrawBatch();
    current_ = false;
  }
  // Draws what was kept back and, unless the pass was cancelled or drawing failed, puts the
  // picture into the draw context.
  TQ3ViewStatus End();
  // Ends the pass leaving the draw context as it was.
  void Drop() { Release(); }
  const Frame& GetFrame() const { return frame_; }

 private:
  struct Matrices {
    TQ3Matrix4x4 localToWorld, localToClip;
  };
  Matrices MatricesOf(const TQ3Matrix4x4& localToWorld) const;
  // Where the eye stands in the coordinates under m, when m keeps angles and does not mirror.
  bool ViewerUnder(const TQ3Matrix4x4& m, TQ3RationalPoint4D& viewer) const;
  void DrawLit(const DrawnLists& p, const PassState& s, bool transparent);
  // Opaque triangles, plain (no lines, points or texture coordinates): joined to the batch when
  // they differ from it in nothing but their vertices, else begin it after it is drawn.
  void Batch(const Primitives& p, const PassState& s);
  // Whether geometry of the base, adding points, with columns that are the batch's, joins it.
  bool Joins(const Surface& base, size_t points, bool sameColumns, const PassState& s) const;
  // Draws the batch and empties it.
  void DrawBatch();
  // A draw counted toward the next flush.
  void CountDraw();
  // Whether triangles under the state are drawn filled.
  bool Fills(const PassState& s) const;
  void DrawUnlit(const Primitives& p, const Matrices& m, GLenum mode, const std::vector<TQ3Uns32>* indices,
                 bool depthTest);
  // The program of the key for the pass's lights, made current with the pass's uniforms.
  gl::Program* Use(gl::ProgramKey key, const Matrices& m);
  void Upload(const DrawnLists& p, bool lit);
  template <class List>
  void Column(GLuint location, int components, const List& column, const float constant[4]);
  void Indices(std::span<const TQ3Uns32> indices);
  Texture* TextureOf(TQ3Object shader);
  bool Transparent(const DrawnLists& p);
  // Whether the pass's context is still current (what runs between objects, the view's idle
  // method, may have made another current); when it cannot be made current again the pass stops
  // drawing and reports OpenGL unavailable.
  bool StillDrawing();
  void Release();

  bool wire_;
  bool drawing_ = false;  // OpenGL is ready and the frame is not empty
  bool started_ = false;  // OpenGL state of the pass was set up
  bool unavailable_ = false;
  bool failed_ = false;
  // The context was made current and nothing that may change that has run since: asking EGL at
  // every draw costs a system call.
  bool current_ = false;
  Ref context_;
  Frame frame_;
  TQ3Matrix4x4 worldToClip_;
  Lights lights_;
  unsigned stamp_ = ++gPassStamp;
  Kept* kept_ = nullptr;
  std::vector<Texture> textures_;
  std::vector<Deferred> deferred_;
  bool released_ = false;
  // OpenGL may hold every draw of a frame until it is flushed (llvmpipe bins them all): a scene
  // of 100,000 objects held some 60 MB of them at once. The pass hands them on every so often.
  static constexpr unsigned kDrawsPerFlush = 1024;
  unsigned drawsUnflushed_ = 0;
  // Consecutive draws of opaque triangles under one state go to OpenGL as one: llvmpipe's cost of
  // a draw is mostly its own, and a scene of many small objects spent most of its drawing there.
  // The pixels are the same, triangles being drawn in order within a draw as across draws; the
  // batch is drawn before anything else is.
  Primitives batch_;
  PassState batchState_;
  // Plain triangles being appended to the batch: where they begin, and their surface. What
  // begins a batch of its own moves through tail_ to the batch's start.
  struct {
    size_t points = 0, triangles = 0;
    Surface base;
  } plain_;
  Primitives tail_;
  // CullsBackFaces' last answer past the styles, and the matrix it was for.
  mutable struct {
    bool known = false;
    bool culls = false;
    TQ3Matrix4x4 matrix{};
    TQ3RationalPoint4D viewer{};
  } cull_;
  static constexpr size_t kBatchPoints = size_t(1) << 16;
};

GLPass::GLPass(TQ3ViewObject view, const ElementSet* defaults, bool wire, TQ3Object camera, TQ3Object lightGroup,
               DrawContextObj* context, const Frame& frame)
    : Pass(view, defaults), wire_(wire), context_(Ref::Share(context)), frame_(frame) {
  TQ3Matrix4x4 worldToFrustum, toClip = FrustumToClip();
  Q3Camera_GetWorldToFrustum(camera, &worldToFrustum);
  Q3Matrix4x4_Multiply(&worldToFrustum, &toClip, &worldToClip_);
  TQ3CameraPlacement placement;
  Q3Camera_GetPlacement(camera, &placement);
  if (Q3Camera_GetType(camera) == kQ3CameraTypeOrthographic) {
    TQ3Vector3D toEye;
    Q3Point3D_Subtract(&placement.cameraLocation, &placement.pointOfInterest, &toEye);
    toEye = Unit(toEye);
    const float eye[4] = {toEye.x, toEye.y, toEye.z, 0};
    std::memcpy(lights_.eye, eye, sizeof eye);
  } else {
    const TQ3Point3D& p = placement.cameraLocation;
    const float eye[4] = {p.x, p.y, p.z, 1};
    std::memcpy(lights_.eye, eye, sizeof eye);
  }
  GatherLights(lights_, lightGroup);
  if (frame_.width <= 0 || frame_.height <= 0 || frame_.Empty()) return;
  if (!gl::Ready()) {
    unavailable_ = true;
    return;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!gl::BindFrame(frame_.width, frame_.height)) {
    failed_ = true;
    return;
  }
  drawing_ = started_ = current_ = true;
  kept_ = &KeptFor(gl::Generation());
  batch_ = std::move(kept_->batch);
  glBindVertexArray(kept_->vao);
  const TQ3DrawContextData& d = context->data;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (d.clearImageMethod == kQ3ClearMethodWithColor) {
    const TQ3ColorARGB& c = d.clearImageColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    // Drawing over what the draw context holds: the pane's pixels first.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<TQ3Uns8> rgba;
    context->Load(frame_, rgba);
    gl::WriteFrame(frame_.clipLeft - frame_.left, frame_.clipTop - frame_.top, frame_.clipRight - frame_.clipLeft,
                   frame_.clipBottom - frame_.clipTop, rgba.data());
  }
}

void GLPass::Release() {
  if (released_) return;
  released_ = true;
  deferred_.clear();
  // The batch's room goes back for the next pass: freed with every picture, its memory went back to
  // the system and was faulted in again.
  batch_.Clear();
  batch_.base = Surface();
  if (kept_) kept_->batch = std::move(batch_);
  if (!started_ || !gl::Ready()) return;
  for (Texture& t : textures_) glDeleteTextures(1, &t.id);
  textures_.clear();
  if (kept_->generation == gl::Generation()) DropLargeBuffers(*kept_);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  gl::Unbind();
  gl::DropLargeFrames();
}

bool GLPass::StillDrawing() {
  if (!drawing_) return false;
  if (current_) return true;
  if (gl::Ready()) return current_ = true;
  drawing_ = false;
  unavailable_ = true;
  return false;
}

// ---- Drawing ----

// Only under a transform that keeps angles (turns, moves and one scale): a margin of angle in the
// local coordinates is then the same in the world's.
bool GLPass::CullsBackFaces(TQ3RationalPoint4D& viewer) const {
  const PassState& s = State();
  if (!drawing_ || wire_ || !gCullBackFaces || s.styles.backfacing != kQ3BackfacingStyleRemove ||
      s.styles.fill != kQ3FillStyleFilled)
    return false;
  // Objects mostly stand under one matrix: the answer for it is kept, the eye being fixed.
  const TQ3Matrix4x4& m = s.localToWorld;
  if (!cull_.known || std::memcmp(&cull_.matrix, &m, sizeof m) != 0) {
    cull_.matrix = m;
    cull_.culls = ViewerUnder(m, cull_.viewer);
    cull_.known = true;
  }
  viewer = cull_.viewer;
  return cull_.culls;
}

bool GLPass::ViewerUnder(const TQ3Matrix4x4& m, TQ3RationalPoint4D& viewer) const {
  if (m.value[0][3] != 0 || m.value[1][3] != 0 || m.value[2][3] != 0 || m.value[3][3] != 1) return false;
  double row[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) row[i][j] = m.value[i][j];
  auto dot = [&](int a, int b) { return row[a][0] * row[b][0] + row[a][1] * row[b][1] + row[a][2] * row[b][2]; };
  const double scale = dot(0, 0);
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  constexpr double kTolerance = 1e-4;
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b)
      if (std::fabs(dot(a, b) - (a == b ? scale : 0)) > kTolerance * scale) return false;
  // Nor under a mirroring one: OpenGL is left to decide which side such triangles show.
  if (!(Determinant3(m) > 0)) return false;
  TQ3Matrix4x4 worldToLocal;
  Q3Matrix4x4_Invert(&m, &worldToLocal);
  const float* eye = lights_.eye;
  float local[3];
  for (int j = 0; j < 3; ++j)
    local[j] = float(eye[0] * double(worldToLocal.value[0][j]) + eye[1] * double(worldToLocal.value[1][j]) +
                     eye[2] * double(worldToLocal.value[2][j]) + eye[3] * double(worldToLocal.value[3][j]));
  viewer = {local[0], local[1], local[2], eye[3]};
  return std::isfinite(local[0]) && std::isfinite(local[1]) && std::isfinite(local[2]);
}

GLPass::Matrices GLPass::MatricesOf(const TQ3Matrix4x4& localToWorld) const {
  Matrices m;
  m.localToWorld = localToWorld;
  Q3Matrix4x4_Multiply(&localToWorld, &worldToClip_, &m.localToClip);
  return m;
}

Texture* GLPass::TextureOf(TQ3Object shader) {
  if (!shader) return nullptr;
  for (Texture& t : textures_)
    if (t.shader.get() == shader) return t.id ? &t : nullptr;
  textures_.push_back(MakeTexture(shader));
  return textures_.back().id ? &textures_.back() : nullptr;
}

bool GLPass::Transparent(const DrawnLists& p) {
  if (!p.base.Opaque()) return true;
  for (const TQ3ColorRGB& t : p.transparency)
    if (t.r < 1 || t.g < 1 || t.b < 1) return true;
  if (p.uvs.empty()) return false;
  const Texture* t = TextureOf(p.base.shader);
  return t && t->alpha;
}

void GLPass::CountDraw() {
  if (++drawsUnflushed_ == kDrawsPerFlush) {
    glFlush();
    drawsUnflushed_ = 0;
  }
}

bool GLPass::Fills(const PassState& s) const {
  return !wire_ && s.styles.fill != kQ3FillStyleEdges && s.styles.fill != kQ3FillStylePoints;
}

void GLPass::Draw(Primitives& p) {
  if (!StillDrawing()) return;
  CountDraw();
  const PassState& s = State();
  if (Fills(s) && !p.triangles.empty() && p.lines.empty() && p.dots.empty() && p.uvs.empty() && !Transparent(p)) {
    Batch(p, s);
    return;
  }
  DrawBatch();
  const Matrices m = MatricesOf(s.localToWorld);
  if (wire_) {
    DrawUnlit(p, m, GL_LINES, &p.edges, false);
    DrawUnlit(p, m, GL_LINES, &p.lines, false);
    DrawUnlit(p, m, GL_POINTS, &p.dots, false);
    return;
  }
  DrawUnlit(p, m, GL_LINES, &p.lines, true);
  DrawUnlit(p, m, GL_POINTS, &p.dots, true);
  switch (s.styles.fill) {
    case kQ3FillStyleEdges:
      DrawUnlit(p, m, GL_LINES, &p.edges, true);
      break;
    case kQ3FillStylePoints:
      if (!p.triangles.empty()) DrawUnlit(p, m, GL_POINTS, nullptr, true);
      break;
    default:
      if (p.triangles.empty()) break;
      if (Transparent(p)) {
        Ref shader = Ref::Share(p.base.shader);
        deferred_.push_back(Deferred{std::move(p), s, std::move(shader)});
      } else {
        DrawLit(p, s, false);
      }
  }
}

// The same columns given (an empty one stands for the base's value at every vertex).
bool SameColumns(const Primitives& a, const Primitives& b) {
  return a.normals.empty() == b.normals.empty() && a.diffuse.empty() == b.diffuse.empty() &&
         a.specular.empty() == b.specular.empty() && a.transparency.empty() == b.transparency.empty() &&
         a.emissive.empty() == b.emissive.empty() && a.ambient.empty() == b.ambient.empty() &&
         a.specularControl.empty() == b.specularControl.empty();
}

template <class T>
void Append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

bool GLPass::Joins(const Surface& base, size_t points, bool sameColumns, const PassState& s) const {
  const Styles& a = batchState_.styles;
  return !batch_.triangles.empty() && batch_.points.size() + points <= kBatchPoints &&
         a.illumination == s.styles.illumination && a.interpolation == s.styles.interpolation &&
         a.backfacing == s.styles.backfacing &&
         std::memcmp(&batchState_.localToWorld, &s.localToWorld, sizeof s.localToWorld) == 0 &&
         batch_.base.SameValues(base) && batch_.base.shader == base.shader && sameColumns;
}

void GLPass::Batch(const Primitives& p, const PassState& s) {
  if (!Joins(p.base, p.points.size(), SameColumns(batch_, p), s)) {
    DrawBatch();
    // Nothing joins what fills a batch alone: drawn from its own lists, a large mesh is not
    // copied once more on its way to OpenGL.
    if (p.points.size() >= kBatchPoints) {
      DrawLit(p, s, false);
      return;
    }
    batch_.base = p.base;
    batchState_ = s;
  }
  const auto offset = TQ3Uns32(batch_.points.size());
  Append(batch_.points, p.points);
  Append(batch_.normals, p.normals);
  Append(batch_.diffuse, p.diffuse);
  Append(batch_.specular, p.specular);
  Append(batch_.transparency, p.transparency);
  Append(batch_.emissive, p.emissive);
  Append(batch_.ambient, p.ambient);
  Append(batch_.specularControl, p.specularControl);
  // Written in place, not pushed one by one: a scene of many small objects joins millions.
  const size_t at = batch_.triangles.size(), count = p.triangles.size();
  batch_.triangles.resize(at + count);
  TQ3Uns32* to = batch_.triangles.data() + at;
  const TQ3Uns32* from = p.triangles.data();
  for (size_t i = 0; i < count; ++i) to[i] = offset + from[i];
}

// A mesh that fills a batch alone, drawn as Draw draws the builder's copy of it: after the batch,
// from its own lists.
bool GLPass::DrawMesh(const Surface& base, std::span<const TQ3Point3D> points, std::span<const TQ3Vector3D> normals,
                      std::span<const TQ3Uns32> triangles) {
  const DrawnLists lists(base, points, normals, triangles);
  const PassState& s = State();
  if (points.size() < kBatchPoints || triangles.empty() || !Fills(s) || Transparent(lists)) return false;
  if (!StillDrawing()) return true;
  CountDraw();
  DrawBatch();
  DrawLit(lists, s, false);
  return true;
}

// Where Draw would batch them: filled, opaque, and no texture coordinates. A batch that could not
// take as many more vertices as they may bring is drawn first, so that its lists need not grow
// past what a batch holds.
Primitives* GLPass::BeginPlainTriangles(const Surface& base, size_t most) {
  if (!StillDrawing() || !Fills(State()) || !base.Opaque()) return nullptr;
  if (batch_.points.size() + most > kBatchPoints) DrawBatch();
  const auto room = [most](auto& list, size_t limit) {
    if (list.capacity() - list.size() < most)
      list.reserve(std::max(list.size() + most, std::min(2 * list.capacity(), limit)));
  };
  room(batch_.points, kBatchPoints);
  room(batch_.normals, kBatchPoints);
  room(batch_.triangles, SIZE_MAX);
  plain_.points = batch_.points.size();
  plain_.triangles = batch_.triangles.size();
  plain_.base = base;
  return &batch_;
}

// As Draw and Batch would have taken the same triangles from a builder.
void GLPass::EndPlainTriangles() {
  const size_t points = plain_.points, triangles = plain_.triangles;
  if (batch_.triangles.size() == triangles) {
    batch_.points.resize(points);
    batch_.normals.resize(points);
    return;
  }
  if (++drawsUnflushed_ == kDrawsPerFlush) {
    glFlush();
    drawsUnflushed_ = 0;
  }
  const PassState& s = State();
  // Only points and normals were appended: the columns are the batch's when it has no others.
  const bool sameColumns = batch_.diffuse.empty() && batch_.specular.empty() && batch_.transparency.empty() &&
                           batch_.emissive.empty() && batch_.ambient.empty() && batch_.specularControl.empty();
  const bool joins = triangles > 0 && Joins(plain_.base, batch_.points.size() - points, sameColumns, s);
  if (!joins && triangles > 0) {
    // The batch before is drawn first, and the new triangles begin the next at its start.
    tail_.points.assign(batch_.points.begin() + std::ptrdiff_t(points), batch_.points.end());
    tail_.normals.assign(batch_.normals.begin() + std::ptrdiff_t(points), batch_.normals.end());
    tail_.triangles.assign(batch_.triangles.begin() + std::ptrdiff_t(triangles), batch_.triangles.end());
    for (TQ3Uns32& t : tail_.triangles) t -= TQ3Uns32(points);
    batch_.points.resize(points);
    batch_.normals.resize(points);
    batch_.triangles.resize(triangles);
    DrawBatch();
    batch_.points.assign(tail_.points.begin(), tail_.points.end());
    batch_.normals.assign(tail_.normals.begin(), tail_.normals.end());
    batch_.triangles.assign(tail_.triangles.begin(), tail_.triangles.end());
  }
  if (!joins) {
    batch_.base = plain_.base;
    batchState_ = s;
  }
}

void GLPass::DrawBatch() {
  if (batch_.triangles.empty()) return;
  if (StillDrawing()) DrawLit(batch_, batchState_, false);
  batch_.Clear();
}

gl::Program* GLPass::Use(gl::ProgramKey key, const Matrices& m) {
  if (key.lighting > 0) std::copy(lights_.counts, lights_.counts + 3, key.lights);
  const char* why = "";
  gl::Program* program = gl::UseProgram(key, &why);
  if (!program) {
    failed_ = true;
    return nullptr;
  }
  if (program->lightsStamp != stamp_) {
    program->lightsStamp = stamp_;
    glUniform4fv(program->lightColor, gl::kMaxLights, &lights_.color[0][0]);
    glUniform4fv(program->lightPlace, gl::kMaxLights, &lights_.place[0][0]);
    glUniform4fv(program->lightAim, gl::kMaxLights, &lights_.aim[0][0]);
    glUniform4fv(program->lightCone, gl::kMaxLights, &lights_.cone[0][0]);
    glUniform3fv(program->ambientLight, 1, lights_.ambient);
    glUniform4fv(program->eye, 1, lights_.eye);
    glUniform1i(program->texture, 0);
  }
  // Row vectors times matrices: the matrices go over as they are stored and the shaders multiply
  // from the left, which is the same product.
  glUniformMatrix4fv(program->localToClip, 1, GL_FALSE, &m.localToClip.value[0][0]);
  glUniformMatrix4fv(program->localToWorld, 1, GL_FALSE, &m.localToWorld.value[0][0]);
  float normals[9];
  NormalMatrix(m.localToWorld, normals);
  glUniformMatrix3fv(program->normalMatrix, 1, GL_FALSE, normals);
  TQ3Matrix3x3 identity;
  Q3Matrix3x3_SetIdentity(&identity);
  glUniformMatrix3fv(program->uvTransform, 1, GL_FALSE, &identity.value[0][0]);
  return program;
}

template <class List>
void GLPass::Column(GLuint location, int components, const List& column, const float constant[4]) {
  using T = typename List::value_type;
  if (column.empty()) {
    glDisableVertexAttribArray(location);
    glVertexAttrib4fv(location, constant);
    return;
  }
  kept_->buffers[location].Put(GL_ARRAY_BUFFER, column.data(), column.size() * sizeof(T));
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(T), nullptr);
}

// Two columns in one attribute of four floats, a colour and a number, or a number and a colour,
// into the list given; empty when both columns are.
void Paired(std::span<const TQ3ColorRGB> colors, const TQ3ColorRGB& baseColor, std::span<const float> numbers,
            float baseNumber, size_t count, bool numberFirst, std::vector<std::array<float, 4>>& out) {
  out.clear();
  if (colors.empty() && numbers.empty()) return;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const TQ3ColorRGB& c = colors.empty() ? baseColor : colors[i];
    float n = numbers.empty() ? baseNumber : numbers[i];
    out[i] = numberFirst ? std::array<float, 4>{n, c.r, c.g, c.b} : std::array<float, 4>{c.r, c.g, c.b, n};
  }
}

void GLPass::Upload(const DrawnLists& p, bool lit) {
  const Surface& b = p.base;
  const size_t n = p.points.size();
  const float origin[4] = {0, 0, 0, 1};
  Column(gl::kPositionAttribute, 3, p.points, origin);
  const float diffuse[4] = {b.diffuse.r, b.diffuse.g, b.diffuse.b, 1};
  Column(gl::kDiffuseAttribute, 3, p.diffuse, diffuse);
  if (!lit) {
    // Lines and points show their colour whole.
    const float shown[4] = {1, 1, 1, 1};
    glDisableVertexAttribArray(gl::kTransparencyAttribute);
    glVertexAttrib4fv(gl::kTransparencyAttribute, shown);
    return;
  }
  const float transparency[4] = {b.transparency.r, b.transparency.g, b.transparency.b, 1};
  Column(gl::kTransparencyAttribute, 3, p.transparency, transparency);
  const float up[4] = {0, 0, 1, 0};
  Column(gl::kNormalAttribute, 3, p.normals, up);
  const float uv[4] = {0, 0, 0, 1};
  Column(gl::kUVAttribute, 2, p.uvs, uv);
  std::vector<std::array<float, 4>>& specularColumn = kept_->paired[0];
  Paired(p.specular, b.specular, p.specularControl, b.specularControl, n, false, specularColumn);
  const float specular[4] = {b.specular.r, b.specular.g, b.specular.b, b.specularControl};
  Column(gl::kSpecularAttribute, 4, specularColumn, specular);
  std::vector<std::array<float, 4>>& ambientEmissiveColumn = kept_->paired[1];
  Paired(p.emissive, b.emissive, p.ambient, b.ambient, n, true, ambientEmissiveColumn);
  const float ambientEmissive[4] = {b.ambient, b.emissive.r, b.emissive.g, b.emissive.b};
  Column(gl::kAmbientEmissiveAttribute, 4, ambientEmissiveColumn, ambientEmissive);
}

void GLPass::Indices(std::span<const TQ3Uns32> indices) {
  kept_->buffers[7].Put(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(TQ3Uns32));
}

void GLPass::DrawUnlit(const Primitives& p, const Matrices& m, GLenum mode, const std::vector<TQ3Uns32>* indices,
                       bool depthTest) {
  if (indices && indices->empty()) return;
  gl::ProgramKey key;
  if (!Use(key, m)) return;
  Upload(p, false);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (depthTest)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  if (!indices) {
    glDrawArrays(mode, 0, GLsizei(p.points.size()));
    return;
  }
  Indices(*indices);
  glDrawElements(mode, GLsizei(indices->size()), GL_UNSIGNED_INT, nullptr);
}

void GLPass::DrawLit(const DrawnLists& p, const PassState& s, bool transparent) {
  const Styles& st = s.styles;
  gl::ProgramKey key;
  key.lighting = st.illumination == kQ3IlluminationTypePhong     ? 2
                 : st.illumination == kQ3IlluminationTypeLambert ? 1
                                                                 : 0;
  key.perVertex = st.interpolation != kQ3InterpolationStylePixel;
  key.flat = st.interpolation == kQ3InterpolationStyleNone;
  key.flip = key.lighting > 0 && st.backfacing == kQ3BackfacingStyleFlip;
  const Texture* texture = p.uvs.empty() ? nullptr : TextureOf(p.base.shader);
  key.textured = texture != nullptr;
  key.transparent = transparent;
  const Matrices m = MatricesOf(s.localToWorld);
  gl::Program* program = Use(key, m);
  if (!program) return;
  if (texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glUniformMatrix3fv(program->uvTransform, 1, GL_FALSE, &texture->uv.value[0][0]);
  }
  Upload(p, true);
  if (st.backfacing == kQ3BackfacingStyleRemove) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  // A mirroring transform turns the triangles' order around.
  glFrontFace(Determinant3(s.localToWorld) < 0 ? GL_CW : GL_CCW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  if (transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC1_COLOR);
  } else {
    glDisable(GL_BLEND);
  }
  Indices(p.triangles);
  glDrawElements(GL_TRIANGLES, GLsizei(p.triangles.size()), GL_UNSIGNED_INT, nullptr);
  ++gLitDraws;
  if (texture) glBindTexture(GL_TEXTURE_2D, 0);
}

// Markers: their pixels as points on the window, at the depth of their location.
void GLPass::DrawMarker(const MarkerImage& marker) {
  if (marker.width == 0 || marker.height == 0 || !StillDrawing()) return;
  DrawBatch();
  const Matrices m = MatricesOf(State().localToWorld);
  const TQ3Point3D& l = marker.location;
  float c[4];
  for (int k = 0; k < 4; ++k)
    c[k] = l.x * m.localToClip.value[0][k] + l.y * m.localToClip.value[1][k] + l.z * m.localToClip.value[2][k] +
           m.localToClip.value[3][k];
  if (!(c[3] > 0) || !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return;
  const float z = c[2] / c[3];
  if (z < -1 || z > 1) return;
  const double w = frame_.width, h = frame_.height;
  const double left = (c[0] / c[3] + 1) / 2 * w + marker.xOffset, top = (1 - c[1] / c[3]) / 2 * h + marker.yOffset;
  Primitives dots;
  dots.base.diffuse = {0, 0, 0};
  for (TQ3Uns32 r = 0; r < marker.height; ++r) {
    double y = top + r + 0.5;
    if (y < 0 || y >= h) continue;
    for (TQ3Uns32 k = 0; k < marker.width; ++k) {
      double x = left + k + 0.5;
      const TQ3Uns8* px = &marker.rgba[(size_t(r) * marker.width + k) * 4];
      if (x < 0 || x >= w || px[3] < 128) continue;
      dots.dots.push_back(TQ3Uns32(dots.points.size()));
      dots.points.push_back({float(x / w * 2 - 1), float(1 - y / h * 2), z});
      dots.normals.push_back({0, 0, 1});
      dots.diffuse.push_back({px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f});
    }
  }
  Matrices identity;
  Q3Matrix4x4_SetIdentity(&identity.localToWorld);
  identity.localToClip = identity.localToWorld;
  DrawUnlit(dots, identity, GL_POINTS, &dots.dots, !wire_);
}

// ---- The end ----

TQ3ViewStatus GLPass::End() {
  if (!Cancelled() && StillDrawing()) {
    DrawBatch();
    for (Deferred& d : deferred_) DrawLit(d.primitives, d.state, true);
  }
  bool glError = false;
  if (StillDrawing()) {
    while (glGetError() != GL_NO_ERROR) glError = true;
  }
  DrawContextObj& context = *static_cast<DrawContextObj*>(context_.get());
  if (drawing_ && !Cancelled() && !glError && !failed_) {
    static std::vector<TQ3Uns8> rgba;  // kept: pictures of a size are read again and again
    rgba.resize(size_t(frame_.clipRight - frame_.clipLeft) * size_t(frame_.clipBottom - frame_.clipTop) * 4);
    gl::ReadFrame(frame_.clipLeft - frame_.left, frame_.clipTop - frame_.top, frame_.clipRight - frame_.clipLeft,
                  frame_.clipBottom - frame_.clipTop, rgba.data());
    while (glGetError() != GL_NO_ERROR) glError = true;
    if (!glError) context.Store(frame_, rgba.data());
    if (rgba.size() > size_t(gl::kKeptFramePixels) * 4) std::vector<TQ3Uns8>().swap(rgba);
  }
  Release();
  // Errors go out last: the handler may throw.
  if (unavailable_) {
    if (!Cancelled()) ClearWithoutGL(context, frame_);
    if (gl::TakeUnavailableReport()) {
      vlcore::NoteRefusal(gl::UnavailableKind());
      PostError(kQ3ErrorNotSupported, "The 3D scene cannot be drawn: " + gl::Unavailable() + ".");
    }
    return kQ3ViewStatusError;
  }
  if (glError || failed_) {
    vlcore::NoteRefusal(failed_ ? "OpenGL could not make what drawing needs" : "OpenGL reported an error while drawing");
    PostError(kQ3ErrorNotSupported);
    return kQ3ViewStatusError;
  }
  if (Overrun()) return kQ3ViewStatusError;
  return Cancelled() ? kQ3ViewStatusCancelled : kQ3ViewStatusDone;
}

}  // namespace

// ---- Starting and ending ----

TQ3Matrix4x4 FrustumToWindow(const Frame& frame) {
  TQ3Matrix4x4 m;
  Q3Matrix4x4_SetIdentity(&m);
  float w = float(frame.width), h = float(frame.height);
  m.value[0][0] = w / 2;
  m.value[1][1] = -h / 2;
  m.value[3][0] = float(frame.left) + w / 2;
  m.value[3][1] = float(frame.top) + h / 2;
  return m;
}

std::unique_ptr<Pass> NewRenderPass(TQ3ViewObject view, TQ3Object camera, TQ3Object lightGroup, TQ3Object renderer,
                                    TQ3Object drawContext, const ElementSet* defaults) {
  const char* missing = !camera ? "the view has no camera" : !renderer ? "the view has no renderer"
                        : !drawContext                  ? "the view has no draw context"
                                                        : nullptr;
  if (missing) {
    vlcore::NoteRefusal(missing);
    PostError(kQ3ErrorInvalidParameter);
    return nullptr;
  }
  auto* context = static_cast<DrawContextObj*>(drawContext);
  Frame frame;
  if (!context->GetFrame(frame)) return nullptr;
  const TQ3ObjectType type = Q3Renderer_GetType(renderer);
  if (type == kQ3RendererTypeInteractive || type == kQ3RendererTypeWireFrame)
    return std::make_unique<GLPass>(view, defaults, type == kQ3RendererTypeWireFrame, camera, lightGroup, context,
                                    frame);
  return std::make_unique<Pass>(view, defaults);
}

TQ3ViewStatus EndRenderPass(Pass& pass) {
  if (auto* gl = dynamic_cast<GLPass*>(&pass)) return gl->End();
  if (pass.Overrun()) return kQ3ViewStatusError;
  return pass.Cancelled() ? kQ3ViewStatusCancelled : kQ3ViewStatusDone;
}

void DropRenderPass(Pass& pass) {
  if (auto* gl = dynamic_cast<GLPass*>(&pass)) gl->Drop();
}

std::uint64_t LitDrawsForTest() { return gLitDraws; }
void SetBackFaceCullingForTest(bool on) { gCullBackFaces = on; }

const Frame* RenderPassFrame(const Pass& pass) {
  const auto* gl = dynamic_cast<const GLPass*>(&pass);
  return gl ? &gl->GetFrame() : nullptr;
}

}  // namespace q3d
