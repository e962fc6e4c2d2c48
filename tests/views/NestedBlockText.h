// The text of a native document holding one block 4 by 2 by 3 feet named "core" in phase Site,
// wrapped in groups `depth` levels deep (none for 0), as the tests open it.
#pragma once

#include <string>

inline std::string NestedBlockText(int depth) {
  std::string text = "4\n//\tnested\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n";
  text +=
      "\nCube:\nPhase: 1\nMat: 0\nName: core\nColor: 0 0 65535\nnumVerts: 8\n"
      "0.0 0.0 0.0 1\n4 0.0 0.0 1\n4 2 0.0 1\n0.0 2 0.0 1\n0.0 0.0 3 1\n4 0.0 3 1\n4 2 3 1\n0.0 2 3 1\n"
      "numEdges: 12\n0 1\n1 2\n2 3\n3 0\n4 5\n5 6\n6 7\n7 4\n0 4\n1 5\n2 6\n3 7\n"
      "numFaces: 6\nnumVerts: 4\n0\n1\n2\n3\nnumVerts: 4\n0\n3\n7\n4\nnumVerts: 4\n3\n2\n6\n7\n"
      "numVerts: 4\n2\n1\n5\n6\nnumVerts: 4\n1\n0\n4\n5\nnumVerts: 4\n4\n7\n6\n5\nnumOpenings: 0\n";
  for (int level = 1; level <= depth; ++level)
    text += "\nGroup:\nPrevious 1 objects\nName: level " + std::to_string(level) + "\n";
  return text;
}
