// The Appearance node of a shape: its material and, when the shape has one, its texture.
#pragma once

#include <memory>

#include "VRMLMaterial.h"
#include "VRMLPixelTexture.h"

class VRMLWriterState;

class VRMLAppearance : public SFNode {
 public:
  // The state's material, and a PixelTexture of its texture shader when it has one that can
  // be written.
  explicit VRMLAppearance(const VRMLWriterState& state);

  // Called right after "appearance ".
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

  const VRMLPixelTexture* Texture() const { return texture.get(); }

 private:
  VRMLMaterial material;
  std::unique_ptr<VRMLPixelTexture> texture;
};
