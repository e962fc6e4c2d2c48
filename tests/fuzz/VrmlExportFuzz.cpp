// A 3DMF scene written as VRML: every view hints object as a Viewpoint, every other top-level
// object as its node tree, into a memory stream.
#include <sstream>
#include <unordered_map>
#include <vector>

#include "BuildVRMLNode.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "SceneFuzzSupport.h"
#include "VRMLNodeNames.h"
#include "VRMLViewPoint.h"
#include "VRMLWriterState.h"

namespace vlfuzz {
namespace {

// The nodes a tree would have stops counting here: a group shared at many levels of a file
// stands for a tree far larger than the file, which the exporter writes out in full.
constexpr std::size_t kNodesAnObject = 20000;

// The number of nodes the object's tree holds, counted up to the bound; groups deeper than the
// tree builder goes count as none of their members.
std::size_t TreeSize(TQ3Object object, std::unordered_map<TQ3Object, std::size_t>* known, int depth = 0) {
  if (!Q3Object_IsType(object, kQ3ShapeTypeGroup) || depth > 256) return 1;
  if (const auto found = known->find(object); found != known->end()) return found->second;
  (*known)[object] = kNodesAnObject;  // a group met again while counting it is not counted twice
  std::size_t size = 1;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(object, &position); position && size < kNodesAnObject;
       Q3Group_GetNextPosition(object, &position)) {
    TQ3Object member = nullptr;
    if (Q3Group_GetPositionObject(object, position, &member) != kQ3Success || !member) continue;
    size += TreeSize(member, known, depth + 1);
    Q3Object_Dispose(member);
  }
  (*known)[object] = size;
  return size;
}

}  // namespace

Outcome WriteVrml(const std::uint8_t* data, std::size_t size) {
  if (!StartSceneWithElements()) return Refused("the scene library did not start");
  std::vector<SceneObject> objects;
  TQ3FileMode mode = 0;
  const bool read = ReadSceneObjects(data, size, &objects, &mode);
  if (!read && objects.empty()) return Refused();
  // As an export does: names from the start, the viewpoints first, then the trees.
  VRMLNodeNames::Empty();
  VRMLWriterState state;
  state.SetDefaults();
  std::ostringstream out;
  for (const SceneObject& o : objects)
    if (Q3Object_IsType(o.object, kQ3SharedTypeViewHints)) VRMLViewPoint(o.object).Write(out, state);
  std::unordered_map<TQ3Object, std::size_t> sizes;
  for (const SceneObject& o : objects) {
    if (TreeSize(o.object, &sizes) >= kNodesAnObject) continue;
    if (std::unique_ptr<SFNode> tree = BuildVRMLNode(o.object, state)) {
      state.ResetIndent();
      tree->Write(out, state);
    }
  }
  if (!out) std::abort();  // a memory stream never fails
  Q3Error_Get(nullptr);
  return read ? Accepted() : Refused();
}

}  // namespace vlfuzz
