// Renderers and draw contexts.
//
// Three renderer classes, subclasses of kQ3SharedTypeRenderer in this order: the generic renderer
// 'gnrr' (draws nothing), the wireframe renderer 'wrfr' and the interactive renderer 'ctwn'. Both
// draw with OpenGL through EGL (Mesa's surfaceless platform, llvmpipe where there is no GPU) into
// an image of the draw context's size, then put it into the draw context.
//
// The interactive renderer shades surfaces: flat (interpolation none: one colour a triangle),
// per vertex or per pixel; null illumination shows the diffuse colour unlit, Lambert adds the
// lights' diffuse reflection, Phong their specular highlights as well. Ambient lights add
// ambient colour x ambient coefficient x diffuse colour. Directional, point and spot lights light
// by the angle to the surface; point and spot lights fade with distance by their attenuation,
// and spot lights from their hot angle to their outer angle by their fall-off (none: full light
// up to the outer angle; linear: 1 - t; exponential: (1 - t)^2; cosine: cos(t x pi / 2); t going
// from 0 at the hot angle to 1 at the outer angle). The transparency colour lets that share of
// what lies behind through, channel by channel; transparent surfaces are drawn after the opaque
// ones. A texture shader's pixmap takes the place of the diffuse colour (its alpha, where it has
// one, makes it transparent), at the surface's UV coordinates (surface UV, else shading UV; v runs
// up the image) after the shader's UV transform, repeated or clamped by its U and V boundaries.
// Backfacing remove leaves out triangles seen from behind (counter-clockwise is the front), both
// draws them lit by their normals as they are, flip lights them as seen from the front. Fill
// style edges draws the outlines of surfaces and points their vertices. Lines, polylines,
// ellipses and points are drawn in their diffuse colour, unlit; markers as their images at
// their location. At most 32 directional, point and spot lights are used; ambient lights add up.
//
// The wireframe renderer draws, unlit in their diffuse colours and over each other, the edges of
// mesh contours, of polyhedra (their edge list, else the triangle edges their flags name), of
// triangle meshes (their edge list, else every triangle edge), of triangles, polygons, general
// polygons and boxes, and lines, polylines, ellipses, points and markers.
#pragma once

#include "Q3Types.h"

// ---------------------------------------------------------------------------
// Renderers.
TQ3RendererObject Q3Renderer_NewFromType(TQ3ObjectType rendererObjectType);
TQ3ObjectType Q3Renderer_GetType(TQ3RendererObject renderer);
// Whether the renderer is meant for interactive use (the interactive and wireframe renderers).
TQ3Boolean Q3Renderer_IsInteractive(TQ3RendererObject renderer);
// No renderer here has a configuration dialog: false, and ModalConfigure answers kQ3Failure
// with *canceled set to true.
struct TQ3DialogAnchor {
  void* clientWindow;
};
TQ3Boolean Q3Renderer_HasModalConfigure(TQ3RendererObject renderer);
TQ3Status Q3Renderer_ModalConfigure(TQ3RendererObject renderer, TQ3DialogAnchor dialogAnchor,
                                    TQ3Boolean* canceled);
// The name to show for a renderer class ("" with kQ3Failure for a type that is no renderer class).
TQ3Status Q3RendererClass_GetNickNameString(TQ3ObjectType rendererClassType, TQ3ObjectClassNameString rendererClassString);

// The interactive renderer's settings, kept with it: double-buffer bypass (off by default) and
// the drawing engine asked for (vendor and engine -1, -1 by default: the best one). They change
// nothing here, where there is one engine and drawing is always offscreen.
TQ3Status Q3InteractiveRenderer_SetDoubleBufferBypass(TQ3RendererObject renderer, TQ3Boolean bypass);
TQ3Status Q3InteractiveRenderer_GetDoubleBufferBypass(TQ3RendererObject renderer, TQ3Boolean* bypass);
TQ3Status Q3InteractiveRenderer_SetPreferences(TQ3RendererObject renderer, TQ3Int32 vendorID, TQ3Int32 engineID);
TQ3Status Q3InteractiveRenderer_GetPreferences(TQ3RendererObject renderer, TQ3Int32* vendorID, TQ3Int32* engineID);

// ---------------------------------------------------------------------------
// Draw contexts: where a view's picture goes. The pane (when its state is on) is the rectangle of
// the image that is drawn, in pixels from the image's top-left corner (a window's port
// coordinates); it is cut to the image. Masks are not supported: a mask state that is on is refused
// (kQ3ErrorUnimplemented). Double buffering changes nothing here.
enum TQ3DrawContextClearImageMethod : TQ3Uns32 { kQ3ClearMethodNone = 0, kQ3ClearMethodWithColor = 1 };

struct TQ3DrawContextData {
  TQ3DrawContextClearImageMethod clearImageMethod;
  TQ3ColorARGB clearImageColor;
  TQ3Area pane;
  TQ3Boolean paneState;
  TQ3Bitmap mask;
  TQ3Boolean maskState;
  TQ3Boolean doubleBufferState;
};

TQ3ObjectType Q3DrawContext_GetType(TQ3DrawContextObject drawContext);
TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject context, const TQ3ColorARGB* color);
TQ3Status Q3DrawContext_GetClearImageColor(TQ3DrawContextObject context, TQ3ColorARGB* color);
TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject context, const TQ3Area* pane);
TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject context, TQ3Area* pane);
TQ3Status Q3DrawContext_SetPaneState(TQ3DrawContextObject context, TQ3Boolean state);
TQ3Status Q3DrawContext_GetPaneState(TQ3DrawContextObject context, TQ3Boolean* state);
TQ3Status Q3DrawContext_SetDoubleBufferState(TQ3DrawContextObject context, TQ3Boolean state);
TQ3Status Q3DrawContext_GetDoubleBufferState(TQ3DrawContextObject context, TQ3Boolean* state);

// Pixmap draw contexts draw into memory the caller owns and keeps for as long as the context
// lives: height rows of rowBytes bytes, each starting with width pixels of pixelSize bits in the
// layout of pixelType (RGB32 and ARGB32: 32 bits, 0xAARRGGBB with alpha 0 for RGB32; RGB16: 16 bits
// 0RRRRRGGGGGBBBBB; ARGB16: the same with alpha in the top bit; RGB16_565: RRRRRGGGGGGBBBBB; RGB24:
// red, green, blue) and byteOrder (big-endian: the most significant byte first; RGB24 in
// little-endian order is blue, green, red). Refused with kQ3ErrorInvalidParameter (nothing made):
// a null image, a width or height of 0 or above 16384, a pixel size that is not the pixel type's,
// row bytes below width x pixel size / 8, an unknown pixel type, bit order or byte order.
struct TQ3Pixmap {
  void* image;
  TQ3Uns32 width, height, rowBytes, pixelSize;
  TQ3PixelType pixelType;
  TQ3Endian bitOrder, byteOrder;
};
struct TQ3PixmapDrawContextData {
  TQ3DrawContextData drawContextData;
  TQ3Pixmap pixmap;
};
constexpr TQ3Uns32 kQ3PixmapMaximumSide = 16384;
// The largest side of a texture as the renderers draw it: a texture's pixmap larger than this (up
// to kQ3PixmapMaximumSide) is drawn reduced to it, so that a texture never takes the renderer more
// memory than this square. Programs that load pictures as textures reduce them to it too.
constexpr TQ3Uns32 kQ3TextureMaximumSide = 2048;
TQ3DrawContextObject Q3PixmapDrawContext_New(const TQ3PixmapDrawContextData* contextData);

// Window draw contexts draw into a window of the ui layer: its part of the virtual screen, through
// its port (clipped to what of it is visible), inside the pane (the port's rectangle when the pane
// state is off). A window that is no longer open is refused when a pass starts.
struct WindowRecord;
struct TQ3Win32DCDrawContextData {
  TQ3DrawContextData drawContextData;
  WindowRecord* window;
};
// Refused with kQ3ErrorInvalidParameter when the window is null.
TQ3DrawContextObject Q3Win32DCDrawContext_New(const TQ3Win32DCDrawContextData* drawContextData);
