// The model's contents summary: its objects counted by kind, as one sentence.
#include <cstdio>
#include <iterator>

#include "geometry/D3GroupEditing.h"
#include "model/D3Model.h"

// Row order decides the kind: a mesh is also a geometry, so the mesh, polyhedron and trimesh rows
// must stay above "other geometries", which would otherwise take them.
std::string D3Model::Describe() const {
  // Ten kinds; the last row, of type 0, takes whatever no earlier row did.
  D3TypeCount table[] = {
      {0, kQ3ShapeTypeTransform, "transforms", "transform"},
      {0, kQ3ShapeTypeStyle, "styles", "style"},
      {0, kQ3SetTypeAttribute, "attribute sets", "attribute set"},
      {0, kQ3ShapeTypeShader, "shaders", "shader"},
      {0, kQ3GeometryTypeMesh, "meshes", "mesh"},
      {0, kQ3GeometryTypePolyhedron, "polyhedra", "polyhedron"},
      {0, kQ3GeometryTypeTriMesh, "trimeshes", "trimesh"},
      {0, kQ3ShapeTypeGeometry, "other geometries", "other geometry"},
      {0, kQ3GroupTypeDisplay, "display groups", "display group"},
      {0, 0, "other objects", "other object"},
  };
  constexpr TQ3Uns32 kRows = TQ3Uns32(std::size(table));
  CountObjectsByType(objects_.Get(), kRows, table);

  const std::string kinds = D3CountedKinds(table, kRows);
  return "The model contains " + (kinds.empty() ? std::string("no objects") : kinds) + ".";
}

std::string D3CountedKinds(const D3TypeCount* table, TQ3Uns32 rows) {
  // A first pass counts the rows to be listed, because the joining word depends on knowing which
  // one is last.
  TQ3Uns32 entries = 0;
  for (TQ3Uns32 i = 0; i < rows; ++i)
    if (table[i].count > 0) ++entries;
  std::string text;
  TQ3Uns32 written = 0;
  for (TQ3Uns32 i = 0; i < rows; ++i) {
    const D3TypeCount& row = table[i];
    if (row.count == 0) continue;
    // With three entries, the second is preceded by ", " (1 written, not 2) and the third by " and
    // " (2 written); with two, the only joint is " and ".
    if (written > 0) text += written == entries - 1 ? " and " : ", ";
    // The largest 32-bit count has 10 digits, so with the space and the terminator it needs 12 of
    // the 16 characters.
    char number[16];
    std::snprintf(number, sizeof number, "%lu ", static_cast<unsigned long>(row.count));
    text += number;
    text += row.count == 1 ? row.singular : row.plural;
    ++written;
  }
  return text;
}
