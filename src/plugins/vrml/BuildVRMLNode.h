// The node tree of one scene object: a Shape for a geometry, a Group of its members' trees for
// a group, nothing for anything else (lights, cameras, view hints, styles, transforms,
// attribute sets). Every object met is entered in the name table, before its members; each
// geometry steps the state's progress window.
#pragma once

#include <memory>

#include "Q3Types.h"
#include "SFNode.h"

class VRMLWriterState;

// The object is one of the model's objects, a member of its display group, which is the first
// level of nesting. A group nested deeper than the scene library keeps groups
// (kQ3GroupMaximumNesting levels, counting the model's group) gives no node, so that the
// builder and the writers recurse no deeper than a scene can be drawn; WriteVRMLFile counts
// what such a group holds, and the export says so.
std::unique_ptr<SFNode> BuildVRMLNode(TQ3Object object, const VRMLWriterState& state);
