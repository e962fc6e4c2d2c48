/*
 * Writes the six values one to a line, a level deeper than the caller's. Both helpers begin with
 * the line feed and the indent, so the opening brace needs no line feed of its own, and the
 * closing one must add its own.
 */
#include "VRMLMaterial.h"

#include <algorithm>

#include "VRMLText.h"
#include "VRMLWriterState.h"

namespace {

void WriteValueLine(std::ostream& out, const VRMLWriterState& state, const char* name, double value) {
  out << '\n';
  WriteIndent(state, out);
  out << name;
  WriteNumber(out, value);
}

// The colour must point to at least three floats.
void WriteColourLine(std::ostream& out, const VRMLWriterState& state, const char* name, const float* colour) {
  out << '\n';
  WriteIndent(state, out);
  out << name;
  WritePoint3(out, colour[0], colour[1], colour[2]);
}

}  // namespace

// Copy construction and assignment both come through here. A field added to the class must be
// added here too, or copies would silently lack its value.
void VRMLMaterial::CopyValues(const VRMLMaterial& other) {
  ambientIntensity = other.ambientIntensity;
  std::copy_n(other.diffuseColor, 3, diffuseColor);
  std::copy_n(other.emissiveColor, 3, emissiveColor);
  shininess = other.shininess;
  std::copy_n(other.specularColor, 3, specularColor);
  transparency = other.transparency;
}

std::ostream& VRMLMaterial::Write(std::ostream& out, VRMLWriterState& state) {
  out << " Material {";
  ++state.indent;
  WriteValueLine(out, state, "ambientIntensity ", ambientIntensity);
  WriteColourLine(out, state, "diffuseColor ", diffuseColor);
  WriteColourLine(out, state, "emissiveColor ", emissiveColor);
  WriteColourLine(out, state, "specularColor ", specularColor);
  WriteValueLine(out, state, "shininess ", shininess);
  WriteValueLine(out, state, "transparency ", transparency);
  --state.indent;
  out << '\n';
  WriteIndent(state, out);
  out << "} #Material";
  return out;
}
