/*
 * Converts a scene object into a tree of nodes by recursing through groups. Each group hands its
 * members a state of its own and keeps the nodes they return. Objects that yield no node are
 * simply left out of their parent.
 */
#include "BuildVRMLNode.h"

#include "Q3Core.h"
#include "Q3Group.h"
#include "SceneObjectOwner.h"
#include "VRMLGroup.h"
#include "VRMLNodeNames.h"
#include "VRMLShape.h"
#include "VRMLWriterState.h"

namespace {

// `level` is the object's own level when it is a group.
std::unique_ptr<SFNode> Build(TQ3Object object, const VRMLWriterState& state, TQ3Uns32 level) {
  VRMLNodeNames::Add(object);
  if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) {
    state.StepProgress();
    return std::make_unique<VRMLShape>(object, state);
  }
  if (!Q3Object_IsType(object, kQ3ShapeTypeGroup) || level > kQ3GroupMaximumNesting) return nullptr;
  auto group = std::make_unique<VRMLGroup>();
  // A copy, so attributes read from this group reach its members but not its siblings.
  VRMLWriterState inner(state);
  inner.ReadAttributes(object);
  TQ3GroupPosition position = nullptr;
  // A null position ends the loop, so an empty group still returns a node, without children.
  for (Q3Group_GetFirstPosition(object, &position); position; Q3Group_GetNextPosition(object, &position)) {
    TQ3Object member = nullptr;
    if (Q3Group_GetPositionObject(object, position, &member) != kQ3Success || !member) continue;
    const SceneObjectOwner held(member);
    if (std::unique_ptr<SFNode> child = Build(member, inner, level + 1)) group->AddChild(std::move(child));
  }
  return group;
}

}  // namespace

std::unique_ptr<SFNode> BuildVRMLNode(TQ3Object object, const VRMLWriterState& state) {
  // Below the model's display group: the second level.
  return Build(object, state, 2);
}
