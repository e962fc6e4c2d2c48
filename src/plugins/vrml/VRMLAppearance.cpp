/*
 * Writes the material first and the texture after it, both one indent level deeper. When the state
 * has no texture, or its shader yields no usable pixmap, the pointer stays null and the texture
 * part is left out.
 */
#include "VRMLAppearance.h"

#include "VRMLText.h"
#include "VRMLWriterState.h"

VRMLAppearance::VRMLAppearance(const VRMLWriterState& state) : material(state.material) {
  if (state.hasTexture) texture = VRMLPixelTexture::FromShader(state.textureShader);
}

std::ostream& VRMLAppearance::Write(std::ostream& out, VRMLWriterState& state) {
  out << " Appearance {";
  ++state.indent;
  out << '\n';
  WriteIndent(state, out);
  out << "material";
  material.Write(out, state);
  if (texture) {
    out << '\n';
    WriteIndent(state, out);
    out << "texture";
    texture->Write(out, state);
  }
  --state.indent;
  out << '\n';
  WriteIndent(state, out);
  out << "} #Appearance";
  return out;
}
