// The node tree of one scene object: a Shape for a geometry, a Group of its members' trees for
// a group, nothing for anything else (lights, cameras, view hints, styles, transforms,
// attribute sets). Every object met is entered in the name table, before its members; each
// geometry steps the state's progress window. Groups nested more than 256 deep give no node.
#pragma once

#include <memory>

#include "Q3Types.h"
#include "SFNode.h"

class VRMLWriterState;

// Groups nested deeper than the renderers draw them give no node: a file can chain groups
// through references far deeper than building and writing the tree could recurse safely.
constexpr int kMaxVRMLGroupNesting = 256;

std::unique_ptr<SFNode> BuildVRMLNode(TQ3Object object, const VRMLWriterState& state);
