/*
 * Builds what a rendering test needs and runs its passes. A Canvas owns pixel memory and a draw
 * context that points into it, View joins that context to a renderer, a camera and lights, and
 * Render submits the objects until the view asks for no further pass. The scene helpers hand back
 * an Obj owning one reference, and the references made along the way are released at the end of
 * each helper. A Canvas has to outlive the drawing done through its context.
 */
#include "RenderSupport.h"

#include <cstdlib>

#include "RepeatUntil.h"

namespace q3test {

// The final 0 keeps a value already set in the environment, so a thread count chosen outside wins.
void UseFewDrawingThreads() { setenv("LP_NUM_THREADS", "1", 0); }

TQ3PixmapDrawContextData PixmapData(void* image, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                                    TQ3PixelType type, TQ3Endian byteOrder) {
  TQ3PixmapDrawContextData d{};
  d.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  d.drawContextData.clearImageColor = {1, 1, 1, 1};
  // Leans on the order of the enumeration: types up to ARGB32 take 32 bits, later ones 16, with
  // RGB24 picked out first.
  TQ3Uns32 bits = type == kQ3PixelTypeRGB24 ? 24 : type <= kQ3PixelTypeARGB32 ? 32 : 16;
  d.pixmap = {image, width, height, rowBytes, bits, type, byteOrder, byteOrder};
  return d;
}

Canvas::Canvas(TQ3Uns32 w, TQ3Uns32 h, TQ3PixelType t, TQ3Endian order, TQ3Uns32 rb)
    : width(w), height(h), rowBytes(rb), type(t), byteOrder(order) {
  TQ3Uns32 bytes = t == kQ3PixelTypeRGB24 ? 3 : t <= kQ3PixelTypeARGB32 ? 4 : 2;
  // A row size of 0 means rows without padding: 10 pixels of RGB24 give 30 bytes.
  if (!rowBytes) rowBytes = w * bytes;
  // Bytes that drawing never touches, such as row padding, keep 0xAB, which differs from the white
  // clear colour.
  pixels.assign(size_t(rowBytes) * h, 0xAB);
  // The context gets the address of this storage, so pixels must not be resized afterwards.
  TQ3PixmapDrawContextData d = PixmapData(pixels.data(), w, h, rowBytes, t, order);
  context.reset(Q3PixmapDrawContext_New(&d));
}

// Drops the fourth byte, so alpha never shows: little-endian bytes 33 22 11 FF and big-endian FF
// 11 22 33 both give 0x112233. x and y must lie inside the canvas.
std::uint32_t Canvas::At(TQ3Uns32 x, TQ3Uns32 y) const {
  const TQ3Uns8* p = &pixels[size_t(y) * rowBytes + size_t(x) * 4];
  std::uint32_t v = byteOrder == kQ3EndianLittle ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                                                 : std::uint32_t(p[3]) | (std::uint32_t(p[2]) << 8) | (std::uint32_t(p[1]) << 16);
  return v;
}

vlui::Picture Canvas::Picture() const {
  vlui::Picture picture;
  picture.width = int(width);
  picture.height = int(height);
  for (TQ3Uns32 y = 0; y < height; ++y)
    for (TQ3Uns32 x = 0; x < width; ++x) picture.pixels.push_back(At(x, y));
  return picture;
}

Obj PerspectiveCamera(TQ3Point3D eye, TQ3Point3D target, TQ3Vector3D up) {
  TQ3ViewPlaneCameraData d{};
  d.cameraData.placement = {eye, target, up};
  d.cameraData.range = {0.1f, 100.0f};
  d.cameraData.viewPort = {{-1, 1}, 2, 2};
  d.viewPlane = 1;
  // Half of 0.5 at distance 1 is a field of about 53 degrees: an eye 5 away sees a square 5 wide.
  d.halfWidthAtViewPlane = d.halfHeightAtViewPlane = 0.5f;
  return Obj(Q3ViewPlaneCamera_New(&d));
}

Obj OrthographicCamera(float half) {
  TQ3OrthographicCameraData d{};
  d.cameraData.placement = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
  d.cameraData.range = {0.1f, 100.0f};
  d.cameraData.viewPort = {{-1, 1}, 2, 2};
  d.left = -half;
  d.right = half;
  d.top = half;
  d.bottom = -half;
  return Obj(Q3OrthographicCamera_New(&d));
}

Obj LightGroup(float ambient, TQ3Vector3D direction, float directional) {
  Obj group(Q3LightGroup_New());
  TQ3LightData a{kQ3True, ambient, {1, 1, 1}};
  Obj ambientLight(Q3AmbientLight_New(&a));
  Q3Group_AddObject(group, ambientLight);
  TQ3DirectionalLightData d{{kQ3True, directional, {1, 1, 1}}, kQ3False, direction};
  Obj sun(Q3DirectionalLight_New(&d));
  Q3Group_AddObject(group, sun);
  return group;
}

Obj View(TQ3ObjectType renderer, TQ3Object camera, TQ3Object lights, const Canvas& canvas) {
  Obj view(Q3View_New());
  Obj r(Q3Renderer_NewFromType(renderer));
  Q3View_SetRenderer(view, r);
  Q3View_SetCamera(view, camera);
  // Null lights leave the view without a light group.
  if (lights) Q3View_SetLightGroup(view, lights);
  Q3View_SetDrawContext(view, canvas.context);
  return view;
}

TQ3ViewStatus Render(TQ3Object view, const std::vector<TQ3Object>& objects) {
  if (Q3View_StartRendering(view) != kQ3Success) return kQ3ViewStatusError;
  // Starts as "retraverse" so that the end condition cannot hold before a pass has given its
  // status.
  TQ3ViewStatus status = kQ3ViewStatusRetraverse;
  vltest::RepeatUntil([&] { return status != kQ3ViewStatusRetraverse; },
                      [&] {
                        // Each pass needs the whole list again, while rendering is started only
                        // once.
                        for (TQ3Object o : objects) Q3Object_Submit(o, view);
                        status = Q3View_EndRendering(view);
                      },
                      100, "the end of the rendering passes");
  return status;
}

Obj ColorSet(TQ3ColorRGB diffuse) {
  Obj set(Q3AttributeSet_New());
  Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &diffuse);
  return set;
}

Obj Cube(TQ3Point3D corner, float size, TQ3ColorRGB diffuse) {
  Obj set = ColorSet(diffuse);
  TQ3BoxData d{corner, {size, 0, 0}, {0, size, 0}, {0, 0, size}, nullptr, set};
  return Obj(Q3Box_New(&d));
}

Obj Square(float half, float z, TQ3ColorRGB diffuse, float repeat) {
  Obj set = ColorSet(diffuse);
  TQ3Vertex3D v[4] = {{{-half, -half, z}, nullptr}, {{half, -half, z}, nullptr}, {{half, half, z}, nullptr},
                      {{-half, half, z}, nullptr}};
  const TQ3Param2D uv[4] = {{0, 0}, {repeat, 0}, {repeat, repeat}, {0, repeat}};
  // The vertices hold bare handles, so these references must last until the polygon has been made.
  std::vector<Obj> sets;
  if (repeat > 0)
    for (int i = 0; i < 4; ++i) {
      sets.emplace_back(Q3AttributeSet_New());
      Q3AttributeSet_Add(sets.back(), kQ3AttributeTypeSurfaceUV, &uv[i]);
      v[i].attributeSet = sets.back();
    }
  TQ3PolygonData d{4, v, set};
  return Obj(Q3Polygon_New(&d));
}

}  // namespace q3test
