// What travels through the writing of a VRML file: the indent level, the material and texture
// that the nodes inside a group inherit, the export's progress window and its counters. The
// export keeps one main state; the tree builder makes copies that carry material and texture
// down the tree, while the geometry writers count in the state they are written with.
#pragma once

#include <cstdint>
#include <functional>

#include "Q3Types.h"
#include "VRMLMaterial.h"

class VRMLWriterState {
 public:
  // Indent level 0, no texture, no progress window, every counter 0.
  VRMLWriterState() = default;

  // The export's default material: ambient intensity 0.7, diffuse colour 0.7 0.7 0.7, emissive
  // colour 0 0 0, shininess 0.5, specular colour 0.3 0.3 0.3, transparency 0.
  void SetDefaults();
  // Takes the material values and the texture shader that the object's attribute set carries
  // (a group's: its first geometry's set, or its first attribute set when that geometry has
  // none); values the set lacks stay. The emissive colour becomes 0 0 0 in every case, and a
  // texture shader is entered in the name table.
  void ReadAttributes(TQ3Object object);
  void ResetIndent() { indent = 0; }
  // One step of the progress window, when there is one.
  void StepProgress() const {
    if (progressStep) progressStep();
  }

  std::uint32_t indent = 0;  // one tab each
  VRMLMaterial material;
  bool hasTexture = false;
  // The current texture's shader; no reference of its own (the attribute set that carries it
  // keeps it).
  TQ3ShaderObject textureShader = nullptr;
  // The step of the export's progress window, or none.
  std::function<void()> progressStep;

  std::uint32_t trimeshes = 0;
  std::uint32_t meshes = 0;
  std::uint32_t polyhedrons = 0;
  std::uint32_t polylines = 0;
  std::uint32_t errors = 0;
  std::uint32_t vlCubes = 0;
  std::uint32_t vlPolyline = 0;
  std::uint32_t vlExtrusion = 0;
  std::uint32_t vlPolyhedron = 0;
  std::uint32_t vlLightCube = 0;
  std::uint32_t vlLightExtrusion = 0;
};
