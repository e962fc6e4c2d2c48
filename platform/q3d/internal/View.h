// The view object: what it draws with, and the pass it runs (writing a file, rendering or
// measuring bounds). Private to the library.
#pragma once

#include "internal/Pass.h"

namespace q3d {

struct ViewObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  // A copy draws with the same camera, lights, renderer and draw context and a copy of the
  // default attributes; it runs no pass.
  Ref Clone() const override;

  Ref camera, lightGroup, renderer, drawContext, defaults;
  TQ3ViewIdleMethod idle = nullptr;
  const void* idleData = nullptr;

  // Writing: the file being written.
  Ref file;
  bool cancelled = false;
  // Rendering and bounding boxes.
  std::unique_ptr<Pass> pass;
  TQ3ObjectType passKind = 0;  // kQ3SharedTypeRenderer or the bounding-box pass's own tag
};

// The view, or null with the error posted.
ViewObj* ViewOf(TQ3Object view);
void RegisterViewClass();
// Ends whatever pass the view runs, without a result: a pass left unfinished by an error handler
// that threw out of it.
void AbandonPass(ViewObj& view);

// Writing passes (File.cpp).
TQ3Status SubmitForWriting(ViewObj& view, TQ3Object object);
void EndWriting(ViewObj& view);

}  // namespace q3d
