// Renderer and draw-context objects, and the rendering passes. Private to the library.
//
// Implemented in Renderer.cpp (renderer objects and the choice of pass), DrawContext.cpp (draw
// contexts and where a picture goes), RenderPass.cpp (drawing with OpenGL), Shading.cpp (the
// shader programs) and GLContext.cpp (the OpenGL context).
#pragma once

#include <cstdint>
#include <vector>

#include "internal/Pass.h"

namespace q3d {

// ---------------------------------------------------------------------------
// Renderers.
struct RendererObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  Ref Clone() const override;
  TQ3Boolean bypass = kQ3False;
  TQ3Int32 vendor = -1, engine = -1;
};
void RegisterRendererClasses();

// ---------------------------------------------------------------------------
// Draw contexts.

// Where a pass draws, in the draw context's window coordinates (a pixmap's pixels from its
// top-left corner, a window's port coordinates): the pane the picture spans and the part of it
// that lies inside the image.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  bool Empty() const { return clipRight <= clipLeft || clipBottom <= clipTop; }
};

struct DrawContextObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  TQ3DrawContextData data{kQ3ClearMethodWithColor, {1, 1, 1, 1}, {{0, 0}, {0, 0}}, kQ3False, {}, kQ3False, kQ3False};

  // The frame of the next pass; false with the error posted when nothing can be drawn into.
  virtual bool GetFrame(Frame& frame) = 0;
  // The pixels inside the frame's clip as they are now: rows from the top, red, green, blue and
  // alpha bytes, clip width pixels a row.
  virtual void Load(const Frame& frame, std::vector<TQ3Uns8>& rgba) = 0;
  // Puts such pixels into the draw context.
  virtual void Store(const Frame& frame, const TQ3Uns8* rgba) = 0;
  // The frame from the image's size and the pane; false with the error posted when the pane is
  // larger than kQ3PixmapMaximumSide.
  bool FrameIn(int imageLeft, int imageTop, int imageWidth, int imageHeight, Frame& frame) const;
};
void RegisterDrawContextClasses();

// Fills the frame's clip with the clear colour, where OpenGL cannot draw.
void ClearWithoutGL(DrawContextObj& context, const Frame& frame);

// ---------------------------------------------------------------------------
// Passes.

// A rendering pass of the view's renderer; null with the error posted when the view lacks a
// camera, a renderer or a draw context, or its draw context cannot be drawn into.
std::unique_ptr<Pass> NewRenderPass(TQ3ViewObject view, TQ3Object camera, TQ3Object lightGroup, TQ3Object renderer,
                                    TQ3Object drawContext, const ElementSet* defaults);
// Ends a rendering pass: its status.
TQ3ViewStatus EndRenderPass(Pass& pass);
// Ends a rendering pass without drawing anything into its draw context.
void DropRenderPass(Pass& pass);
// The frame of a rendering pass (null for another pass).
const Frame* RenderPassFrame(const Pass& pass);
// Tests: how many draws of lit triangles the passes have handed to OpenGL so far.
std::uint64_t LitDrawsForTest();
// Tests: whether the renderers leave out triangles facing away before OpenGL culls them (default on).
void SetBackFaceCullingForTest(bool on);

// The frustum-to-window matrix of a frame.
TQ3Matrix4x4 FrustumToWindow(const Frame& frame);

}  // namespace q3d
