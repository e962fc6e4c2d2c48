// Groups: members in order, positions that stay checkable, the kinds of
// members each group accepts and the order an ordered display group keeps.
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

#include "Refusal.h"
#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"

namespace q3d {
namespace {

// Keeps a group's members as a doubly linked list threaded through a vector and serves it to
// callers through C-style functions. A position is the one-based index of a node in that vector
// carried as a pointer value: 0 means no position and ends the list, and a removed node stays
// behind as an empty slot so that the other positions keep their numbers. The entry points resolve
// the group, turn a position into an index and hand over to the Group methods, which post an error
// for a position or object they refuse. Drawing follows the same links from the front, and files
// carry the display state as flags in a part of its own.
constexpr TQ3ObjectType kDisplayGroupStatePart = Q3FourCC("dgst");
// The state of a new display group, with inline and both bounding volume bits off. PlanSubObjects
// writes no state part for a group that still matches it.
constexpr TQ3DisplayGroupState kDefaultState =
    kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsPicked | kQ3DisplayGroupStateMaskIsWritten;

// Flags of the state in files, where set bits turn the usual behaviour off.
const EnumName kStateNames[] = {{"None", 0},          {"Inline", 1},           {"DontDraw", 2},
                                {"NoBoundingBox", 4}, {"NoBoundingSphere", 8}, {"DontPick", 16},
                                {nullptr, 0}};

// Only the inline bit keeps its sense; the other four are inverted. kDefaultState becomes 4 + 8 =
// 12, and a state of 0 becomes 2 + 4 + 8 + 16 = 30. The IsWritten bit has no flag here, so it is
// lost on the way to a file.
TQ3Uns32 StateToFile(TQ3DisplayGroupState s) {
  TQ3Uns32 f = 0;
  if (s & kQ3DisplayGroupStateMaskIsInline) f |= 1;
  if (!(s & kQ3DisplayGroupStateMaskIsDrawn)) f |= 2;
  if (!(s & kQ3DisplayGroupStateMaskUseBoundingBox)) f |= 4;
  if (!(s & kQ3DisplayGroupStateMaskUseBoundingSphere)) f |= 8;
  if (!(s & kQ3DisplayGroupStateMaskIsPicked)) f |= 16;
  return f;
}

// Undoes StateToFile for the five flags. IsWritten starts out set because no flag carries it, so
// 12 gives back exactly kDefaultState, while 0 gives every bit named here except inline.
TQ3DisplayGroupState StateFromFile(TQ3Uns32 f) {
  TQ3DisplayGroupState s = kQ3DisplayGroupStateMaskIsWritten;
  if (f & 1) s |= kQ3DisplayGroupStateMaskIsInline;
  if (!(f & 2)) s |= kQ3DisplayGroupStateMaskIsDrawn;
  if (!(f & 4)) s |= kQ3DisplayGroupStateMaskUseBoundingBox;
  if (!(f & 8)) s |= kQ3DisplayGroupStateMaskUseBoundingSphere;
  if (!(f & 16)) s |= kQ3DisplayGroupStateMaskIsPicked;
  return s;
}

// The place of a member's kind in an ordered display group.
int Rank(const OpaqueTQ3Object* o) {
  // Lower ranks stand nearer the front, and Submit walks from the front, so transforms, styles,
  // attribute sets and shaders reach the pass before geometries and nested groups. An object that
  // matches none of the tests goes last.
  if (o->IsType(kQ3ShapeTypeTransform)) return 0;
  if (o->IsType(kQ3ShapeTypeStyle)) return 1;
  if (o->IsType(kQ3SetTypeAttribute)) return 2;
  if (o->IsType(kQ3ShapeTypeShader)) return 3;
  if (o->IsType(kQ3ShapeTypeGeometry)) return 4;
  if (o->IsType(kQ3ShapeTypeGroup)) return 5;
  return 6;
}

// True when holder is target or holds it, directly or through groups.
bool Holds(TQ3Object holder, TQ3Object target) {
  // Most objects added to a group hold a few sets: those seen are kept on the stack, and only a
  // walk that meets many objects keeps a hashed set of them.
  constexpr std::size_t kFew = 16;
  // Left uninitialised; only the first seenCount entries may be read.
  TQ3Object seen[kFew];
  std::size_t seenCount = 0;
  std::optional<std::unordered_set<TQ3Object>> seenMany;
  // Gives true once for each object. Without it an object shared by several holders would be
  // walked once per path to it. After 16 different objects the next call copies the array into the
  // hashed set, which answers from then on.
  const auto firstVisit = [&](TQ3Object o) {
    if (seenCount < kFew) {
      if (std::find(seen, seen + seenCount, o) != seen + seenCount) return false;
      seen[seenCount++] = o;
      return true;
    }
    if (!seenMany) seenMany.emplace(seen, seen + kFew);
    return seenMany->insert(o).second;
  };
  // The objects still to visit, the last found first. The list keeps its room for the next
  // check: a scene adds one object after another, each checked. Nothing visited calls back here.
  thread_local std::vector<TQ3Object> todo;
  // Assigning also drops what an earlier check left behind when it returned true before its list
  // was used up.
  todo.assign(1, holder);
  // Made once: a visitor made for each object visited costs more than the visit.
  const std::function<void(TQ3Object)> push = [](TQ3Object held) { todo.push_back(held); };
  while (!todo.empty()) {
    TQ3Object o = todo.back();
    todo.pop_back();
    // Tested on the starting object too, so a group counts as holding itself and cannot be added
    // to itself.
    if (o == target) return true;
    if (!firstVisit(o)) continue;
    o->ForEachHeld(push);
  }
  return false;
}

TQ3GroupPosition ToPosition(TQ3Uns32 p) { return reinterpret_cast<TQ3GroupPosition>(uintptr_t(p)); }
// A pointer wider than 32 bits is pinned to the highest number instead of being cut. Cutting
// 0x100000001 would give 1, which may be a real position, while 0xFFFFFFFF lies beyond the nodes
// of any ordinary group and is refused by At.
TQ3Uns32 FromPosition(TQ3GroupPosition p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : TQ3Uns32(v);
}

// Shared by all group classes, and by Clone, which needs an empty group of the same class to fill.
OpaqueTQ3Object* MakeGroup(ClassInfo* cls) {
  auto* g = new Group(cls);
  if (cls->IsA(kQ3GroupTypeDisplay)) g->state = kDefaultState;
  return g;
}

// If no instance could be made, the sub-objects are not read and the empty reference is returned.
Ref ReadGroup(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref group = NewInstance(cls);
  if (group) ctx.ReadSubObjects(group.get(), entry);
  return group;
}

Group* GroupOf(TQ3Object group) { return As<Group>(group, kQ3ShapeTypeGroup); }

}  // namespace

bool IsGroup(const OpaqueTQ3Object* object) { return object->IsType(kQ3ShapeTypeGroup); }
bool IsDisplayGroup(const OpaqueTQ3Object* object) { return object->IsType(kQ3GroupTypeDisplay); }

// Decides by walking up from the object's own class. A custom class with a submit method makes the
// object drawable, and one without passes the question to its parent. The first built-in class
// ends the walk: its drawable flag counts only if the object itself is of a built-in class, so a
// custom object with no submit method on the way is not drawable even under a drawable parent.
bool Drawable(const OpaqueTQ3Object* object) {
  for (const ClassInfo* c = object->cls; c; c = c->parent) {
    if (c->custom) {
      if (c->Method(kQ3XMethodTypeObjectSubmitRender)) return true;
      continue;
    }
    return !object->cls->custom && c->drawable;
  }
  return false;
}

// The class tests hold for subclasses as well, so ordered and IO proxy groups follow the display
// rule. A plain group takes any shared object, drawable or not, which is why Submit tests its
// members again.
bool Group::Accepts(TQ3Object object) const {
  if (!object->IsShared()) return false;
  if (IsType(kQ3GroupTypeLight)) return object->IsType(kQ3ShapeTypeLight);
  if (IsType(kQ3GroupTypeDisplay)) return Drawable(object);
  return true;
}

// Refuses 0, a number past the last node, and the slot of a removed member. With three nodes, 4 is
// refused, and so is 2 once Remove(2) has run. The returned pointer goes into the vector, so it
// must not be kept across an Add, which may move the nodes.
Group::Node* Group::At(TQ3Uns32 p) {
  if (p == 0 || p > nodes.size() || !nodes[p - 1].object) {
    PostError(kQ3ErrorInvalidPositionForGroup);
    return nullptr;
  }
  return &nodes[p - 1];
}

// Returns the new member's position, or 0 when refused. All checks run before the list is touched,
// so a refused call leaves the group as it was. If both before and after are given, before wins.
TQ3Uns32 Group::Add(TQ3Object object, TQ3Uns32 before, TQ3Uns32 after) {
  if (!Check(object)) return 0;
  // The Holds test keeps the graph of groups free of cycles. A group reachable from itself would
  // hold a reference to itself and send Submit round in circles.
  if (!Accepts(object) || Holds(object, this)) {
    PostError(kQ3ErrorInvalidObjectForGroup);
    return 0;
  }
  if ((before && !At(before)) || (after && !At(after))) return 0;
  if (IsType(kQ3DisplayGroupTypeOrdered)) {
    // The kind decides; a given place is kept only where it agrees with the order.
    int r = Rank(object);
    auto rankAt = [&](TQ3Uns32 p) { return Rank(nodes[p - 1].object.get()); };
    // The place is kept when the new rank fits between the two neighbours. With ranks 0, 4, 4 in
    // the list, a style of rank 1 may go before the first 4, but not before the second, as the
    // member in front of that one already ranks higher.
    if (before) {
      TQ3Uns32 prev = nodes[before - 1].prev;
      if (!(rankAt(before) >= r && (!prev || rankAt(prev) <= r))) before = 0;
    }
    // The same test mirrored: the member named may not rank above the new one, nor the member
    // behind it below.
    if (after) {
      TQ3Uns32 next = nodes[after - 1].next;
      if (!(rankAt(after) <= r && (!next || rankAt(next) >= r))) after = 0;
    }
    if (!before && !after) {
      // Searching from the back puts the new member behind those of equal rank, so members of one
      // kind stay in the order they were added. With ranks 0, 4, 5, another 4 lands between the 4
      // and the 5. If every member ranks higher, it goes to the front; in an empty group first is
      // 0 and the plain append below applies.
      TQ3Uns32 p = last;
      while (p && rankAt(p) > r) p = nodes[p - 1].prev;
      if (p)
        after = p;
      else
        before = first;
    }
  }
  // Nodes are only ever appended, so the new size is the new position: the first member gets 1.
  // The push may move the vector's storage, so the reference to the node is taken after it.
  nodes.push_back(Node{Ref::Share(object)});
  TQ3Uns32 id = TQ3Uns32(nodes.size());
  Node& n = nodes.back();
  if (before) {
    n.next = before;
    n.prev = nodes[before - 1].prev;
  } else if (after) {
    n.prev = after;
    n.next = nodes[after - 1].next;
  } else {
    n.prev = last;
  }
  // The new node already knows its neighbours; now they are pointed back at it. Where there is no
  // neighbour, the node becomes that end of the list.
  if (n.prev)
    nodes[n.prev - 1].next = id;
  else
    first = id;
  if (n.next)
    nodes[n.next - 1].prev = id;
  else
    last = id;
  ++count;
  return id;
}

// Hands the group's reference to the caller. The node is unlinked but not erased, because erasing
// it would shift the number of every later position.
Ref Group::Remove(TQ3Uns32 p) {
  Node* n = At(p);
  if (!n) return Ref();
  if (n->prev)
    nodes[n->prev - 1].next = n->next;
  else
    first = n->next;
  if (n->next)
    nodes[n->next - 1].prev = n->prev;
  else
    last = n->prev;
  n->prev = n->next = 0;
  --count;
  return std::move(n->object);
}

// The nodes are swapped out first and the members released when gone leaves scope, so code run by
// their destruction finds a group that is already empty. Numbering starts again at 1.
void Group::Empty() {
  std::vector<Node> gone;
  gone.swap(nodes);
  first = last = count = 0;
}

Ref Group::Clone() const {
  Ref copy(MakeGroup(cls));
  auto* g = static_cast<Group*>(copy.get());
  g->CopyShape(*this);
  g->state = state;
  bool ok = true;
  // Members are duplicated, not shared, and added one by one, so the copy has no empty slots:
  // members at positions 1 and 3 come out at 1 and 2. One that cannot be duplicated is left out.
  ForEach([&](TQ3Object member) {
    Ref dup = Duplicate(member);
    if (dup)
      g->Add(dup.get(), 0, 0);
    else
      ok = false;
  });
  // One warning covers all the members left out, however many there were.
  if (!ok) PostWarning(kQ3WarningNoObjectSupportForDuplicateMethod);
  return copy;
}

// This is what lets Holds descend through nested groups.
void Group::ForEachHeld(const std::function<void(TQ3Object)>& visit) const { ForEach(visit); }

void Group::PlanSubObjects(WriteContext& ctx, WritePlan& plan) const {
  // The states are compared in their file form, so one that differs from the default only in the
  // IsWritten bit produces no part.
  if (IsType(kQ3GroupTypeDisplay) && StateToFile(state) != StateToFile(kDefaultState)) {
    TQ3Uns32 flags = StateToFile(state);
    // The flags are captured by value, so the planned step does not depend on this function's
    // locals when it runs.
    plan.Add([flags](WriteContext& c) {
      c.WritePart(kDisplayGroupStatePart, [flags](Writer& w) { w.Flags(flags, kStateNames); });
    });
  }
  Shape::PlanSubObjects(ctx, plan);
}

// False tells the caller the part was not taken here. The flags are read even when the group is
// not a display group; they are then dropped.
bool Group::ReadPart(ReadContext& ctx, const Entry& entry) {
  if (entry.cls->type != kDisplayGroupStatePart) return false;
  TQ3Uns32 flags = ctx.WithData(entry, [&] { return ctx.r().Flags(kStateNames); });
  if (IsType(kQ3GroupTypeDisplay)) state = StateFromFile(flags);
  return true;
}

// Members one after another; a group that is not an inline display group keeps what they change
// of the state to itself, an IO proxy draws its first member only (the others stand for the same
// thing), and a display group that is not drawn is passed over.
void Group::Submit(Pass& pass) const {
  const bool display = IsType(kQ3GroupTypeDisplay);
  if (display && !(state & kQ3DisplayGroupStateMaskIsDrawn)) return;
  // Groups submit nested groups recursively, so this limit also bounds the use of the stack.
  if (pass.depth >= kMaxPassNesting) {
    pass.Overran();
    vlcore::NoteRefusal(GroupNestingRefusal());
    PostError(kQ3ErrorNestingTooDeep, GroupNestingRefusal());
    return;
  }
  // Put back on every exit, an error handler that throws included.
  struct Level {
    Pass& pass;
    bool push;
    // Push comes after the depth is raised and Pop before it is lowered, so leaving mirrors
    // entering. An inline display group still counts towards the depth but skips the pair, which
    // lets its changes reach the members that follow it in the outer group.
    Level(Pass& p, bool keep) : pass(p), push(keep) {
      ++pass.depth;
      if (push) pass.Push();
    }
    ~Level() {
      if (push) pass.Pop();
      --pass.depth;
    }
  } level(pass, !(display && (state & kQ3DisplayGroupStateMaskIsInline)));
  const bool proxy = IsType(kQ3DisplayGroupTypeIOProxy);
  // Cancellation is checked before each member, so a cancelled pass stops between members.
  for (TQ3Uns32 p = first; p && !pass.Cancelled(); p = nodes[p - 1].next) {
    TQ3Object member = nodes[p - 1].object.get();
    if (!Drawable(member)) continue;
    // The break for a proxy comes only after a submission, so a member skipped as not drawable
    // does not use up its single turn.
    SubmitToPass(pass, member);
    if (proxy) break;
  }
}

// Each parent is added before the classes that name it. All five share one maker and one reader;
// they differ in behaviour through the IsType tests in the Group methods.
void RegisterGroupClasses() {
  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeGroup, "Group", MakeGroup, ReadGroup, true);
  AddClass(kQ3ShapeTypeGroup, kQ3GroupTypeDisplay, "DisplayGroup", MakeGroup, ReadGroup, true);
  AddClass(kQ3GroupTypeDisplay, kQ3DisplayGroupTypeOrdered, "OrderedDisplayGroup", MakeGroup, ReadGroup, true);
  AddClass(kQ3GroupTypeDisplay, kQ3DisplayGroupTypeIOProxy, "IOProxyDisplayGroup", MakeGroup, ReadGroup, true);
  AddClass(kQ3ShapeTypeGroup, kQ3GroupTypeLight, "LightGroup", MakeGroup, ReadGroup, false);
  AddPartClass(kDisplayGroupStatePart, "DisplayGroupState");
}

}  // namespace q3d

using namespace q3d;

static TQ3GroupObject NewGroup(TQ3ObjectType type) { return NewObject(type).release(); }

TQ3GroupObject Q3Group_New() { return NewGroup(kQ3ShapeTypeGroup); }
TQ3GroupObject Q3DisplayGroup_New() { return NewGroup(kQ3GroupTypeDisplay); }
TQ3GroupObject Q3OrderedDisplayGroup_New() { return NewGroup(kQ3DisplayGroupTypeOrdered); }
TQ3GroupObject Q3IOProxyDisplayGroup_New() { return NewGroup(kQ3DisplayGroupTypeIOProxy); }
TQ3GroupObject Q3LightGroup_New() { return NewGroup(kQ3GroupTypeLight); }

// A group whose class has nothing below the group type gives kQ3ObjectTypeInvalid, the same value
// as a failed check.
TQ3ObjectType Q3Group_GetType(TQ3GroupObject group) {
  if (!GroupOf(group)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = group->cls->Below(kQ3ShapeTypeGroup);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3ObjectType Q3DisplayGroup_GetType(TQ3GroupObject group) {
  if (!Check(group, kQ3GroupTypeDisplay)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = group->cls->Below(kQ3GroupTypeDisplay);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3DisplayGroup_GetState(TQ3GroupObject group, TQ3DisplayGroupState* state) {
  auto* g = As<Group>(group, kQ3GroupTypeDisplay);
  if (!g || !CheckPointer(state)) return kQ3Failure;
  *state = g->state;
  return kQ3Success;
}

// Replaces the whole mask, so a caller that wants to change one bit has to read the state first
// and pass the other bits back.
TQ3Status Q3DisplayGroup_SetState(TQ3GroupObject group, TQ3DisplayGroupState state) {
  auto* g = As<Group>(group, kQ3GroupTypeDisplay);
  if (!g) return kQ3Failure;
  g->state = state;
  return kQ3Success;
}

TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object) {
  Group* g = GroupOf(group);
  return g ? ToPosition(g->Add(object, 0, 0)) : nullptr;
}

TQ3GroupPosition Q3Group_AddObjectBefore(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object object) {
  Group* g = GroupOf(group);
  if (!g) return nullptr;
  TQ3Uns32 p = FromPosition(position);
  // Refused here because Add takes 0 to mean that no place was asked for, and would append the
  // object instead.
  if (!p) {
    PostError(kQ3ErrorInvalidPositionForGroup);
    return nullptr;
  }
  return ToPosition(g->Add(object, p, 0));
}

TQ3GroupPosition Q3Group_AddObjectAfter(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object object) {
  Group* g = GroupOf(group);
  if (!g) return nullptr;
  TQ3Uns32 p = FromPosition(position);
  if (!p) {
    PostError(kQ3ErrorInvalidPositionForGroup);
    return nullptr;
  }
  return ToPosition(g->Add(object, 0, p));
}

// The caller receives a reference of its own and has to release it.
TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(object)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(position));
  if (!n) return kQ3Failure;
  *object = n->object.Copy().release();
  return kQ3Success;
}

TQ3Status Q3Group_SetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object object) {
  Group* g = GroupOf(group);
  if (!g || !Check(object)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(position));
  if (!n) return kQ3Failure;
  if (n->object.get() == object) return kQ3Success;
  // The same conditions as in Add, so a replacement cannot bring in a cycle or an unsuitable
  // member either. The position keeps its number.
  if (!g->Accepts(object) || Holds(object, g)) {
    PostError(kQ3ErrorInvalidObjectForGroup);
    return kQ3Failure;
  }
  n->object = Ref::Share(object);
  return kQ3Success;
}

TQ3Object Q3Group_RemovePosition(TQ3GroupObject group, TQ3GroupPosition position) {
  Group* g = GroupOf(group);
  return g ? g->Remove(FromPosition(position)).release() : nullptr;
}

// An empty group is not an error: the position comes back null with success.
TQ3Status Q3Group_GetFirstPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  *position = ToPosition(g->first);
  return kQ3Success;
}

TQ3Status Q3Group_GetLastPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  *position = ToPosition(g->last);
  return kQ3Success;
}

// The position is both input and output. Stepping past the last member gives null with success,
// while an invalid position gives null with failure. Removing a member clears its links, so a loop
// that removes must step on first.
TQ3Status Q3Group_GetNextPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(*position));
  *position = ToPosition(n ? n->next : 0);
  return n ? kQ3Success : kQ3Failure;
}

TQ3Status Q3Group_GetPreviousPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(*position));
  *position = ToPosition(n ? n->prev : 0);
  return n ? kQ3Success : kQ3Failure;
}

TQ3Status Q3Group_CountObjects(TQ3GroupObject group, TQ3Uns32* nObjects) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(nObjects)) return kQ3Failure;
  *nObjects = g->count;
  return kQ3Success;
}

TQ3Status Q3Group_EmptyObjects(TQ3GroupObject group) {
  Group* g = GroupOf(group);
  if (!g) return kQ3Failure;
  g->Empty();
  return kQ3Success;
}

// Walks from a position (exclusive) in one direction to the next member of a type.
static TQ3Uns32 FindOfType(Group* g, TQ3Uns32 from, bool forward, TQ3ObjectType type) {
  // The starting position is itself tested, so callers that continue from a member pass its next
  // or prev link. Finding nothing gives 0.
  for (TQ3Uns32 p = from; p; p = forward ? g->nodes[p - 1].next : g->nodes[p - 1].prev)
    if (g->nodes[p - 1].object->IsType(type)) return p;
  return 0;
}

TQ3Status Q3Group_GetFirstPositionOfType(TQ3GroupObject group, TQ3ObjectType isType, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  *position = ToPosition(FindOfType(g, g->first, true, isType));
  return kQ3Success;
}

TQ3Status Q3Group_GetLastPositionOfType(TQ3GroupObject group, TQ3ObjectType isType, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  *position = ToPosition(FindOfType(g, g->last, false, isType));
  return kQ3Success;
}

TQ3Status Q3Group_GetNextPositionOfType(TQ3GroupObject group, TQ3ObjectType isType, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(*position));
  *position = ToPosition(n ? FindOfType(g, n->next, true, isType) : 0);
  return n ? kQ3Success : kQ3Failure;
}

TQ3Status Q3Group_GetPreviousPositionOfType(TQ3GroupObject group, TQ3ObjectType isType,
                                            TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  Group::Node* n = g->At(FromPosition(*position));
  *position = ToPosition(n ? FindOfType(g, n->prev, false, isType) : 0);
  return n ? kQ3Success : kQ3Failure;
}

TQ3Status Q3Group_CountObjectsOfType(TQ3GroupObject group, TQ3ObjectType isType, TQ3Uns32* nObjects) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(nObjects)) return kQ3Failure;
  TQ3Uns32 n = 0;
  g->ForEach([&](TQ3Object o) { n += o->IsType(isType) ? 1 : 0; });
  *nObjects = n;
  return kQ3Success;
}

TQ3Status Q3Group_EmptyObjectsOfType(TQ3GroupObject group, TQ3ObjectType isType) {
  Group* g = GroupOf(group);
  if (!g) return kQ3Failure;
  std::vector<Ref> gone;  // released after the walk
  for (TQ3Uns32 p = g->first; p;) {
    // Read before Remove, which sets the node's links to 0 and would end the walk early.
    TQ3Uns32 next = g->nodes[p - 1].next;
    if (g->nodes[p - 1].object->IsType(isType)) gone.push_back(g->Remove(p));
    p = next;
  }
  return kQ3Success;
}

TQ3Status Q3Group_GetFirstObjectPosition(TQ3GroupObject group, TQ3Object object, TQ3GroupPosition* position) {
  Group* g = GroupOf(group);
  if (!g || !CheckPointer(position)) return kQ3Failure;
  *position = nullptr;
  // Compares addresses only, so the object is never looked into. If it is a member more than once,
  // the first place wins; if it is not a member, the result is null with success.
  for (TQ3Uns32 p = g->first; p; p = g->nodes[p - 1].next) {
    if (g->nodes[p - 1].object.get() == object) {
      *position = ToPosition(p);
      break;
    }
  }
  return kQ3Success;
}
