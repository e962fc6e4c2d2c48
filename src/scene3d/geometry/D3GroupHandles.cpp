/*
 * Answers whether a group is of a type by asking its members, which may convert them on the way.
 * One function asks every member and writes back those that agree; the other settles on a single
 * member and moves it to the front. Both work on the group inside the handle and answer false when
 * it is empty.
 */
#include "geometry/D3GroupHandles.h"

#include <utility>

#include "D3HandleClasses.h"
#include "Q3Core.h"
#include "Q3Group.h"

bool D3GroupIsType(D3Object& group, TQ3ObjectType type) {
  TQ3GroupObject g = group.Get();
  if (!g) return false;
  bool any = false;
  TQ3GroupPosition position = nullptr;
  Q3Group_GetFirstPosition(g, &position);
  for (; position; Q3Group_GetNextPosition(g, &position)) {
    D3Object member;
    Q3Group_GetPositionObject(g, position, member.Receive());
    if (!member.Get()) continue;
    if (D3HandleIsType(member, type)) {
      // The walk goes on after a match, so that every member able to convert does.
      any = true;
      Q3Group_SetPositionObject(g, position, member.Get());
    }
  }
  return any;
}

bool D3IOProxyDisplayGroupIsType(D3Object& group, TQ3ObjectType type) {
  TQ3GroupObject g = group.Get();
  if (!g) return false;
  D3Object chosen;
  TQ3GroupPosition position = nullptr;
  if (Q3Group_GetFirstPositionOfType(g, type, &position) == kQ3Success && position) {
    chosen.Replace(Q3Group_RemovePosition(g, position));
  } else {
    Q3Group_GetFirstPosition(g, &position);
    for (; position; Q3Group_GetNextPosition(g, &position)) {
      D3Object member;
      Q3Group_GetPositionObject(g, position, member.Receive());
      if (!member.Get() || !D3HandleIsType(member, type)) continue;
      // The group's reference to what the member was goes; the handle keeps the chosen form.
      D3Object removed(Q3Group_RemovePosition(g, position));
      chosen = std::move(member);
      break;
    }
  }
  if (!chosen.Get()) return false;
  // Asked after the removal, since the chosen member may have been first; null means it was the
  // only one.
  TQ3GroupPosition first = nullptr;
  Q3Group_GetFirstPosition(g, &first);
  if (first)
    Q3Group_AddObjectBefore(g, first, chosen.Get());
  else
    Q3Group_AddObject(g, chosen.Get());
  return true;
}
