// 3DMF scene files, text and binary.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "SceneFuzzSupport.h"
#include "internal/Pass.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

namespace vlfuzz {

bool StartSceneWithElements() {
  // Once for every entry that needs it: the classes register once.
  static const bool started = [] {
    if (Q3Initialize() != kQ3Success) return false;
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    return true;
  }();
  return started;
}

bool ReadSceneObjects(const std::uint8_t* data, std::size_t size, std::vector<SceneObject>* objects,
                      TQ3FileMode* mode) {
  Q3Error_Get(nullptr);
  SceneObject storage(Q3MemoryStorage_New(data, TQ3Uns32(size)));
  SceneObject file(Q3File_New());
  Q3File_SetStorage(file.object, storage.object);
  if (Q3File_OpenRead(file.object, mode) != kQ3Success) return false;
  bool fine = true;
  // Each read moves on by at least a byte: a reader that reads more often than the file has bytes
  // never ends.
  for (std::size_t reads = 0; !Q3File_IsEndOfFile(file.object); ++reads) {
    if (reads > size) __builtin_trap();
    TQ3Object o = Q3File_ReadObject(file.object);
    if (!o && Q3Error_Get(nullptr) != kQ3ErrorNone) {
      fine = false;
      break;
    }
    if (o) objects->emplace_back(o);
  }
  Q3File_Close(file.object);
  return fine;
}

std::vector<std::uint8_t> WriteBack(const std::vector<SceneObject>& objects, TQ3FileMode mode) {
  SceneObject storage(Q3MemoryStorage_New(nullptr, 0));
  SceneObject file(Q3File_New());
  Q3File_SetStorage(file.object, storage.object);
  if (Q3File_OpenWrite(file.object, mode) != kQ3Success) return {};
  SceneObject view(Q3View_New());
  if (Q3View_StartWriting(view.object, file.object) == kQ3Success) {
    for (const SceneObject& o : objects) Q3Object_Submit(o.object, view.object);
    Q3View_EndWriting(view.object);
  }
  Q3File_Close(file.object);
  unsigned char* buffer = nullptr;
  TQ3Uns32 valid = 0;
  if (Q3MemoryStorage_GetBuffer(storage.object, &buffer, &valid, nullptr) != kQ3Success || !buffer) return {};
  return std::vector<std::uint8_t>(buffer, buffer + valid);
}

namespace {

// Each pass stops after this many objects: groups shared at many levels stand for more.
constexpr int kObjectsAPass = 20000;

TQ3Status CountDown(TQ3ViewObject, const void* data) {
  int* left = static_cast<int*>(const_cast<void*>(data));
  return --*left > 0 ? kQ3Success : kQ3Failure;
}

// The lights among the objects, in one light group.
SceneObject Lights(const std::vector<SceneObject>& objects) {
  SceneObject group(Q3LightGroup_New());
  for (const SceneObject& o : objects) {
    if (Q3Object_IsType(o.object, kQ3ShapeTypeLight)) Q3Group_AddObject(group.object, o.object);
    if (!Q3Object_IsType(o.object, kQ3GroupTypeLight)) continue;
    TQ3GroupPosition p = nullptr;
    for (Q3Group_GetFirstPosition(o.object, &p); p; Q3Group_GetNextPosition(o.object, &p)) {
      TQ3Object light = nullptr;
      if (Q3Group_GetPositionObject(o.object, p, &light) == kQ3Success && light) {
        Q3Group_AddObject(group.object, light);
        Q3Object_Dispose(light);
      }
    }
  }
  return group;
}

// A camera that looks at the box from in front, above and to the right.
SceneObject CameraOn(const TQ3BoundingBox& box) {
  TQ3Point3D centre{0, 0, 0};
  float size = 1;
  if (!box.isEmpty) {
    centre = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
    size = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, 1e-3f});
    if (!std::isfinite(size) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
      centre = {0, 0, 0};
      size = 1;
    }
  }
  TQ3ViewPlaneCameraData d{};
  d.cameraData.placement = {{centre.x + size, centre.y + size, centre.z + 2 * size}, centre, {0, 1, 0}};
  d.cameraData.range = {size * 0.01f, size * 100};
  d.cameraData.viewPort = {{-1, 1}, 2, 2};
  d.viewPlane = 1;
  d.halfWidthAtViewPlane = d.halfHeightAtViewPlane = 0.6f;
  return SceneObject(Q3ViewPlaneCamera_New(&d));
}

// What was read, measured in a bounding-box pass and drawn by both renderers into a 64 x 64
// pixmap, as a scene window does with a model.
void Draw(const std::vector<SceneObject>& objects) {
  setenv("LP_NUM_THREADS", "1", 0);
  SceneObject view(Q3View_New());
  // The idle method counts the objects of each pass: it is asked after every one.
  q3d::SetPassIdleTicksForTest(0);
  int left = kObjectsAPass;
  Q3View_SetIdleMethod(view.object, CountDown, &left);
  TQ3BoundingBox box{{0, 0, 0}, {0, 0, 0}, kQ3True};
  if (Q3View_StartBoundingBox(view.object, kQ3ComputeBoundsExact) == kQ3Success) {
    for (const SceneObject& o : objects) Q3Object_Submit(o.object, view.object);
    Q3View_EndBoundingBox(view.object, &box);
  }
  SceneObject camera = CameraOn(box);
  SceneObject lights = Lights(objects);
  std::vector<TQ3Uns8> pixels(64 * 64 * 4);
  TQ3PixmapDrawContextData d{};
  d.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  d.drawContextData.clearImageColor = {1, 1, 1, 1};
  d.pixmap = {pixels.data(), 64, 64, 64 * 4, 32, kQ3PixelTypeRGB32, kQ3EndianLittle, kQ3EndianLittle};
  SceneObject context(Q3PixmapDrawContext_New(&d));
  Q3View_SetCamera(view.object, camera.object);
  Q3View_SetLightGroup(view.object, lights.object);
  Q3View_SetDrawContext(view.object, context.object);
  for (TQ3ObjectType type : {kQ3RendererTypeInteractive, kQ3RendererTypeWireFrame}) {
    SceneObject renderer(Q3Renderer_NewFromType(type));
    Q3View_SetRenderer(view.object, renderer.object);
    left = kObjectsAPass;
    if (Q3View_StartRendering(view.object) != kQ3Success) continue;
    for (const SceneObject& o : objects) Q3Object_Submit(o.object, view.object);
    Q3View_EndRendering(view.object);
  }
}

Outcome ReadScene(const std::uint8_t* data, std::size_t size) {
  static const bool started = Q3Initialize() == kQ3Success;
  if (!started) return Refused("the scene library did not start");
  std::vector<SceneObject> objects;
  TQ3FileMode mode = 0;
  const bool refused = !ReadSceneObjects(data, size, &objects, &mode);
  if (refused && objects.empty()) return Refused();
  Draw(objects);
  // What was read is duplicated and written, as a scene document does with it.
  std::vector<SceneObject> copies;
  for (const SceneObject& o : objects) copies.emplace_back(Q3Object_Duplicate(o.object));
  WriteBack(copies, mode);
  Q3Error_Get(nullptr);
  return refused ? Refused() : Accepted();
}

}  // namespace

Outcome ReadSceneText(const std::uint8_t* data, std::size_t size) {
  // Binary files have an entry of their own.
  if (size >= 4 && (std::memcmp(data, "3DMF", 4) == 0 || std::memcmp(data, "FMD3", 4) == 0)) return Accepted();
  return ReadScene(data, size);
}

Outcome ReadSceneBinary(const std::uint8_t* data, std::size_t size) {
  if (size >= 4 && (std::memcmp(data, "3DMF", 4) == 0 || std::memcmp(data, "FMD3", 4) == 0))
    return ReadScene(data, size);
  std::vector<std::uint8_t> bytes{'3', 'D', 'M', 'F'};
  bytes.insert(bytes.end(), data, data + size);
  return ReadScene(bytes.data(), bytes.size());
}

}  // namespace vlfuzz
