/*
 * Walks and edits the members of scene groups by position: it counts, simplifies, measures
 * nesting, and places or finds styles and shaders. The walks end on a null position, which the
 * position helpers also return when a library call fails. Members are read through handles that
 * hold a reference, so a member outlives its removal from the group. Setting a style or shader
 * first empties the group of that type, then picks the place by skipping leading members, and the
 * style lookup skips the same transforms.
 */
#include "geometry/D3GroupEditing.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "Q3Core.h"
#include "Q3Geometry.h"
#include "Q3Group.h"
#include "Q3Scene.h"
#include "Refusal.h"

namespace {

// A null object is of no type, so callers pass an empty handle's object without checking it first.
bool Is(TQ3Object object, TQ3ObjectType type) { return object && Q3Object_IsType(object, type) == kQ3True; }

TQ3GroupPosition FirstPosition(TQ3GroupObject group) {
  TQ3GroupPosition position = nullptr;
  if (Q3Group_GetFirstPosition(group, &position) != kQ3Success) return nullptr;
  return position;
}

TQ3GroupPosition NextPosition(TQ3GroupObject group, TQ3GroupPosition position) {
  return Q3Group_GetNextPosition(group, &position) == kQ3Success ? position : nullptr;
}

// The first position after the leading members of each type in turn.
TQ3GroupPosition SkipLeading(TQ3GroupObject group, std::initializer_list<TQ3ObjectType> types) {
  // Each type's run is skipped once, in the order given: with transform then style, the members
  // transform, style, transform, mesh stop at the second transform. Null means that nothing
  // follows the runs.
  TQ3GroupPosition position = FirstPosition(group);
  for (TQ3ObjectType type : types)
    while (position && IsPositionOfType(group, position, type)) position = NextPosition(group, position);
  return position;
}

// An ordered display group places the member itself; any other group takes it before the first
// member past the leading runs of the types, or at the end.
void AddAfterLeading(TQ3GroupObject group, TQ3Object object, std::initializer_list<TQ3ObjectType> types) {
  // Null stands for two cases, an ordered group and a group with nothing past the runs; both end
  // in a plain add.
  TQ3GroupPosition p = Is(group, kQ3DisplayGroupTypeOrdered) ? nullptr : SkipLeading(group, types);
  if (p)
    Q3Group_AddObjectBefore(group, p, object);
  else
    Q3Group_AddObject(group, object);
}

void ClearFaceAttributeSets(TQ3GeometryObject mesh) {
  TQ3MeshIterator it;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh, &it); face; face = Q3Mesh_NextMeshFace(&it))
    Q3Mesh_SetFaceAttributeSet(mesh, face, nullptr);
}

// Gives the group's first attribute set to its first mesh when that has none of its own.
void MoveAttributeSetToMesh(TQ3GroupObject group) {
  TQ3GroupPosition meshPosition = nullptr, setPosition = nullptr;
  Q3Group_GetFirstPositionOfType(group, kQ3GeometryTypeMesh, &meshPosition);
  Q3Group_GetFirstPositionOfType(group, kQ3SetTypeAttribute, &setPosition);
  if (!meshPosition || !setPosition) return;
  D3SharedRef mesh = GetPositionObject(group, meshPosition);
  TQ3AttributeSet own = nullptr;
  Q3Geometry_GetAttributeSet(mesh.Get(), &own);
  // The query hands out a reference, so it is disposed of here; the mesh keeps its own set and the
  // group's stays a member.
  if (own) {
    Q3Object_Dispose(own);
    return;
  }
  // The handle takes the reference the group gave up and holds the set until the mesh has it.
  D3SharedRef set(Q3Group_RemovePosition(group, setPosition));
  Q3Geometry_SetAttributeSet(mesh.Get(), set.Get());
}

}  // namespace

// Counts are added to what the rows already hold, so a caller wanting fresh totals zeroes them
// first.
void CountObjectsByType(TQ3GroupObject group, TQ3Uns32 n, D3TypeCount* table) {
  if (!group || !table) return;
  for (TQ3GroupPosition p = FirstPosition(group); p; p = NextPosition(group, p)) {
    const D3SharedRef member = GetPositionObject(group, p);
    if (!member) continue;
    for (TQ3Uns32 row = 0; row < n; ++row) {
      if (table[row].type == 0 || Is(member.Get(), table[row].type)) {
        ++table[row].count;
        break;
      }
    }
    // The same table goes down, so the totals span all levels; a group held in two places is
    // counted through twice.
    if (Is(member.Get(), kQ3ShapeTypeGroup)) CountObjectsByType(member.Get(), n, table);
  }
}

void SimplifyGroup(TQ3GroupObject group) {
  if (!group) return;
  // A plain group collects them: it accepts every kind of member, so none is lost on the way.
  const D3SharedRef collected(Q3Group_New());
  if (!collected) return;
  // The group is refilled only when a member was swapped for another. Changes inside meshes and
  // nested groups are made in the shared objects themselves and need no refill.
  bool replaced = false;
  for (TQ3GroupPosition p = FirstPosition(group); p; p = NextPosition(group, p)) {
    D3SharedRef member = GetPositionObject(group, p);
    if (!member) continue;
    if (Is(member.Get(), kQ3GeometryTypeMesh)) {
      ClearFaceAttributeSets(member.Get());
    } else if (Is(member.Get(), kQ3GroupTypeDisplay)) {
      // Inner groups go first, so a chain collapses in one call: if A holds B, B holds C and C
      // holds one mesh, the mesh takes C's place in B, then B's place in A.
      SimplifyGroup(member.Get());
      TQ3Uns32 count = 0;
      Q3Group_CountObjects(member.Get(), &count);
      if (count == 1) {
        // The only member is fetched with its own reference before the assignment lets the nested
        // group go. An empty group has count 0 and stays.
        member = GetPositionObject(member.Get(), FirstPosition(member.Get()));
        replaced = true;
      }
    }
    Q3Group_AddObject(collected.Get(), member.Get());
  }
  if (replaced) {
    // The collected group still refers to the members, so emptying this one does not destroy them.
    Q3Group_EmptyObjects(group);
    for (TQ3GroupPosition p = FirstPosition(collected.Get()); p; p = NextPosition(collected.Get(), p))
      Q3Group_AddObject(group, GetPositionObject(collected.Get(), p).Get());
  }
  // Moving the set leaves the group with one member, so a SimplifyGroup call on the enclosing
  // group then puts the mesh in its place.
  TQ3Uns32 count = 0;
  Q3Group_CountObjects(group, &count);
  if (Is(group, kQ3DisplayGroupTypeOrdered) && count == 2) MoveAttributeSetToMesh(group);
}

TQ3Object D3FirstOfType(TQ3GroupObject group, TQ3ObjectType type) {
  TQ3GroupPosition position = nullptr;
  if (!group || Q3Group_GetFirstPositionOfType(group, type, &position) != kQ3Success || !position) return nullptr;
  TQ3Object object = nullptr;
  if (Q3Group_GetPositionObject(group, position, &object) != kQ3Success) return nullptr;
  return object;
}

void D3AddNewToGroup(TQ3GroupObject group, TQ3Object made) {
  // Takes over the maker's reference and releases it on return, even when the group is null.
  const D3SharedRef held(made);
  if (group && held) Q3Group_AddObject(group, held.Get());
}

TQ3Uns32 D3GroupNesting(TQ3Object object) {
  if (!Is(object, kQ3ShapeTypeGroup)) return 0;
  // Each group open on the way down: its next position and the deepest of its members so far.
  struct Open {
    D3SharedRef group;
    TQ3GroupPosition next;
    TQ3Uns32 deepest;
  };
  std::unordered_map<TQ3Object, TQ3Uns32> measured;
  std::vector<Open> open;
  open.push_back({D3SharedRef(Q3Shared_GetReference(object)), FirstPosition(object), 0});
  for (;;) {
    // This reference dies when the list pops or grows, so the depth is copied out before the pop,
    // and the push is the last step of a turn.
    Open& top = open.back();
    if (!top.next) {
      const TQ3Uns32 depth = top.deepest + 1;
      measured[top.group.Get()] = depth;
      open.pop_back();
      if (open.empty()) return depth;
      open.back().deepest = std::max(open.back().deepest, depth);
      continue;
    }
    D3SharedRef member = GetPositionObject(top.group.Get(), top.next);
    // Advanced before going down, so that the walk resumes at the next sibling once the nested
    // group is measured.
    top.next = NextPosition(top.group.Get(), top.next);
    if (!Is(member.Get(), kQ3ShapeTypeGroup)) continue;
    // Without this lookup, thirty levels that each hold the next group twice would take over a
    // billion visits.
    if (const auto found = measured.find(member.Get()); found != measured.end()) {
      top.deepest = std::max(top.deepest, found->second);
      continue;
    }
    // Read before the push, whose braces would otherwise move the handle away first.
    const TQ3GroupPosition first = FirstPosition(member.Get());
    open.push_back({std::move(member), first, 0});
  }
}

const char* D3GroupNestingRefusal(TQ3Uns32 levels) { return vlcore::NestingRefusal("groups", long(levels)); }

bool IsPositionOfType(TQ3GroupObject group, TQ3GroupPosition position, TQ3ObjectType type) {
  return Is(GetPositionObject(group, position).Get(), type);
}

D3SharedRef GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position) {
  TQ3Object object = nullptr;
  if (!group || !position || Q3Group_GetPositionObject(group, position, &object) != kQ3Success) return D3SharedRef();
  return D3SharedRef(object);
}

void RemoveStylesOfType(TQ3GroupObject group, TQ3ObjectType styleType) {
  if (group) Q3Group_EmptyObjectsOfType(group, styleType);
}

void SetStyle(TQ3GroupObject group, TQ3StyleObject style) {
  if (!group || !style) return;
  // Removal comes before adding, or the new style would be emptied too. It may drop the group's
  // reference to this very style, so the caller must hold one.
  RemoveStylesOfType(group, Q3Style_GetType(style));
  AddAfterLeading(group, style, {kQ3ShapeTypeTransform});
}

void SetShader(TQ3GroupObject group, TQ3ShaderObject shader) {
  if (!group || !shader) return;
  Q3Group_EmptyObjectsOfType(group, Q3Shader_GetType(shader));
  AddAfterLeading(group, shader, {kQ3ShapeTypeTransform, kQ3ShapeTypeStyle, kQ3SetTypeAttribute});
}

D3SharedRef GetStyleOfType(TQ3GroupObject group, TQ3ObjectType styleType) {
  if (!group) return D3SharedRef();
  if (Is(group, kQ3DisplayGroupTypeOrdered)) {
    TQ3GroupPosition p = nullptr;
    Q3Group_GetFirstPositionOfType(group, styleType, &p);
    return p ? GetPositionObject(group, p) : D3SharedRef();
  }
  for (TQ3GroupPosition p = SkipLeading(group, {kQ3ShapeTypeTransform}); p; p = NextPosition(group, p)) {
    D3SharedRef member = GetPositionObject(group, p);
    if (Is(member.Get(), styleType)) return member;
    // The first member that is not a style ends the search: in transform, style, mesh, style, the
    // last style is not found.
    if (!Is(member.Get(), kQ3ShapeTypeStyle)) break;
  }
  return D3SharedRef();
}
