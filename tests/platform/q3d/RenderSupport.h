// Helpers for the tests that render: a canvas of pixels with its pixmap draw context, a view with
// a camera, lights and a renderer, and a few objects to draw.
#pragma once

#include <cstdint>
#include <vector>

#include "Golden.h"
#include "Q3TestSupport.h"

namespace q3test {

// llvmpipe draws with one thread in the tests: they run beside each other on few cores.
void UseFewDrawingThreads();

// Memory a pixmap draw context draws into, exactly as large as its rows.
struct Canvas {
  Canvas(TQ3Uns32 width, TQ3Uns32 height, TQ3PixelType type = kQ3PixelTypeRGB32, TQ3Endian byteOrder = kQ3EndianLittle,
         TQ3Uns32 rowBytes = 0);
  TQ3Uns32 width, height, rowBytes;
  TQ3PixelType type;
  TQ3Endian byteOrder;
  std::vector<TQ3Uns8> pixels;
  Obj context;
  // The pixels as a picture (32-bit pixel types).
  vlui::Picture Picture() const;
  // The colour of one pixel as 0xRRGGBB (32-bit pixel types).
  std::uint32_t At(TQ3Uns32 x, TQ3Uns32 y) const;
};

TQ3PixmapDrawContextData PixmapData(void* image, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                                    TQ3PixelType type, TQ3Endian byteOrder);

// A perspective camera at eye looking at the origin (view plane at distance 1, half size 0.5).
Obj PerspectiveCamera(TQ3Point3D eye, TQ3Point3D target = {0, 0, 0}, TQ3Vector3D up = {0, 1, 0});
// An orthographic camera looking down -z at the xy square [-half, half].
Obj OrthographicCamera(float half);

// A light group with an ambient light and a directional light (brightness 1 each, white).
Obj LightGroup(float ambient, TQ3Vector3D direction, float directional = 1.0f);

// A view of the renderer type drawing into the canvas.
Obj View(TQ3ObjectType renderer, TQ3Object camera, TQ3Object lights, const Canvas& canvas);

// One rendering pass over the objects; its status.
TQ3ViewStatus Render(TQ3Object view, const std::vector<TQ3Object>& objects);

// An attribute set with a diffuse colour (and more, added by the caller).
Obj ColorSet(TQ3ColorRGB diffuse);

// A box from corner to corner + size, with one diffuse colour.
Obj Cube(TQ3Point3D corner, float size, TQ3ColorRGB diffuse);

// A square in the xy plane at height z, counter-clockwise seen from +z, with surface UVs 0 to
// repeat at its corners when repeat is above 0.
Obj Square(float half, float z, TQ3ColorRGB diffuse, float repeat = 0);

}  // namespace q3test
