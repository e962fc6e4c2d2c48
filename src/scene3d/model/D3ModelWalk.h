// Walks shared by the model's sources: the members of a group, the model's scenes and its view
// hints. Private to model/.
#pragma once

#include "model/D3Model.h"

// Calls f(member, position) for each member of the group, the member held by a reference of its
// own for the call's length. Nothing for a null group.
template <class F>
void D3ForEachMember(TQ3GroupObject group, F&& f) {
  if (!group) return;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
    D3Object member;
    Q3Group_GetPositionObject(group, position, member.Receive());
    if (member.Get()) f(member.Get(), position);
  }
}

template <class F>
void D3Model::ForEachScene(F&& f) const {
  const std::int32_t count = SceneCount();
  for (std::int32_t i = 0; i < count; ++i)
    if (D3ModelScene* scene = SceneAt(i)) f(*scene);
}

template <class F>
void D3Model::ForEachViewHints(F&& f) const {
  D3ForEachMember(viewHints_.Get(), [&](TQ3Object member, TQ3GroupPosition) {
    D3ViewHints viewHints(Q3Shared_GetReference(member));
    f(viewHints);
  });
}
