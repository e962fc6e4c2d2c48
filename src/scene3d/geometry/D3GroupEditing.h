// Editing groups as a whole: counting members by type, simplifying a model's groups before it is
// converted, and finding and replacing styles and shaders where the scene library expects them
// (after the leading transforms, styles and attribute sets of an unordered group).
#pragma once

#include "Q3Group.h"
#include "Q3Types.h"
#include "geometry/D3SharedRef.h"

// One row of a type-count table: the caller reports count under the plural or singular name.
// A row of type 0 ends the table and collects every member no earlier row took.
struct D3TypeCount {
  TQ3Uns32 count;
  TQ3ObjectType type;
  const char* plural;
  const char* singular;
};

// Adds each member to the first of the n rows whose type it has (the first match wins, so a mesh
// row before a geometry row takes the meshes); a member matching no row within n rows and
// meeting no type-0 row is not counted. Members that are groups are counted, then counted
// through.
void CountObjectsByType(TQ3GroupObject group, TQ3Uns32 n, D3TypeCount* table);

// Clears the face attribute sets of the meshes among the members, puts the only member of a
// nested display group (simplified first) in that group's place, and in an ordered display
// group of two members gives the group's attribute set to its first mesh when that has none.
void SimplifyGroup(TQ3GroupObject group);

// How deep groups nest in the object: 0 for anything that is not a group, 1 for a group without
// groups among its members, one more for each level of groups within it. Walked without
// recursion, each group shared by several others once, so that a program's groups are measured
// however deep it built them.
TQ3Uns32 D3GroupNesting(TQ3Object object);
// Why a group deeper than the bound is refused, the scene library's (kQ3GroupMaximumNesting) unless
// another is given: "groups are nested more than 1024 levels deep".
const char* D3GroupNestingRefusal(TQ3Uns32 levels = kQ3GroupMaximumNesting);
// A scene file's objects go into the model's own group of objects (or of the backdrop), a level
// that counts against the library's bound: a file's groups nest at most this deep in a scene.
constexpr TQ3Uns32 kD3SceneFileGroupNesting = kQ3GroupMaximumNesting - 1;

bool IsPositionOfType(TQ3GroupObject group, TQ3GroupPosition position, TQ3ObjectType type);
// A new reference to the group's first member of the type; null when there is none or no group.
TQ3Object D3FirstOfType(TQ3GroupObject group, TQ3ObjectType type);
// Appends a newly made object and lets the maker's reference go: a failed make (null) or a null
// group adds nothing and leaks nothing.
void D3AddNewToGroup(TQ3GroupObject group, TQ3Object made);
// The member at the position (none when there is no object there).
D3SharedRef GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position);

// Removes the group's own members of the style type (nested groups are not touched).
void RemoveStylesOfType(TQ3GroupObject group, TQ3ObjectType styleType);
// Replaces the group's styles of the style's type by this one: appended in an ordered display
// group, else before the first member that is not a transform.
void SetStyle(TQ3GroupObject group, TQ3StyleObject style);
// Replaces the group's shaders of the shader's type by this one: appended in an ordered display
// group, else after the leading transforms, then styles, then attribute sets.
void SetShader(TQ3GroupObject group, TQ3ShaderObject shader);
// The group's style of that type: in an ordered display group its first member of the type;
// otherwise the first of the type among the styles that follow the leading transforms. None
// when absent.
D3SharedRef GetStyleOfType(TQ3GroupObject group, TQ3ObjectType styleType);
