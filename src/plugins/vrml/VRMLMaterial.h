// The Material node: the six material values of a shape's appearance.
#pragma once

#include "SFNode.h"

class VRMLMaterial : public SFNode {
 public:
  VRMLMaterial() = default;
  VRMLMaterial(const VRMLMaterial& other) : SFNode() { CopyValues(other); }
  VRMLMaterial& operator=(const VRMLMaterial& other) {
    CopyValues(other);
    return *this;
  }

  // Called right after "material": " Material {", one line per value, "} #Material".
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

  double ambientIntensity = 0;
  float diffuseColor[3] = {};
  float emissiveColor[3] = {};
  double shininess = 0;
  float specularColor[3] = {};
  double transparency = 0;

 private:
  void CopyValues(const VRMLMaterial& other);
};
