// The scene's surroundings, drawn on every rendering pass before the model: sky, far ground, a
// ground plane and, for line renderers, a horizon line, fitted to the current camera's frustum so
// that they always fill the picture behind the model. Built in model coordinates (east, north,
// up) and placed by the model-to-world matrix.
#pragma once

#include <functional>

#include "D3Consultant.h"
#include "D3Object.h"

class D3Camera;

class D3BackdropGroup {
 public:
  // Makes the flat shader (sky and far ground, unlit) and the Lambert shader (the lit ground
  // plane). Raises the scene library's error when either cannot be made.
  D3BackdropGroup();
  // Two new shaders: nothing is shared.
  D3BackdropGroup(const D3BackdropGroup& other);
  D3BackdropGroup& operator=(const D3BackdropGroup&) = delete;

  // Submits the backdrop into the view inside a rendering pass, asking the consultant (the scene)
  // for its preferences. Whatever fails on the way is swallowed (a structured exception reported
  // first), the rest of the backdrop skipped and the state it pushed popped, so that the model is
  // submitted under the view's own state. A view without a camera gets nothing.
  void Submit(TQ3ViewObject view, D3Consultant& consultant) const;

  // Tests: called inside Submit once the backdrop's state is pushed and its attributes
  // submitted (null: none).
  static void SetFaultForTest(std::function<void()> fault);

 private:
  void SubmitParts(TQ3ViewObject view, D3Consultant& consultant, const D3Camera& camera) const;

  D3Object flat_;
  D3Object lambert_;
};
