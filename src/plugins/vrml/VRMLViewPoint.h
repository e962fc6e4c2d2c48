// The Viewpoint node of a saved view: its caption, the camera's position, a turn about the
// vertical axis toward the camera's point of interest, and a fixed field of view.
#pragma once

#include "Q3Types.h"
#include "SceneObjectOwner.h"
#include "SFNode.h"

class VRMLViewPoint : public SFNode {
 public:
  // Keeps a reference of its own to the view hints.
  explicit VRMLViewPoint(TQ3ViewHintsObject viewHints);

  // Nothing for an object that is not a view hints object or has no camera. Each line ends in
  // a flush of the stream.
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

  // The angle about y that turns the view from -z toward its point of interest, for the vector
  // from the point of interest to the camera.
  static double Orientation(double x, double z);

 private:
  SceneObjectOwner viewHints;
};
