// Sections: the plane; building the objects (repair, grouping into shells, one object each);
// splitting a piece at the cut.
#include "CTrimmer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "CPolyhedron.h"
#include "CoincidenceGrid.h"
#include "DETException.h"
#include "Memory.h"
#include "TrimPiece.h"
#include "Unwinding.h"
#include "VLCube.h"

namespace {

constexpr double kOnPlane = 1e-5;
// A shell of this many pieces or more becomes a polyhedron, fewer a block.
constexpr std::size_t kPolyhedronPieces = 6;

// A non-relocatable block freed with its owner.
struct FreeBlock {
  void operator()(char* block) const { PortFreeBlock(block); }
};
using OwnedBlock = std::unique_ptr<char, FreeBlock>;

Ptr NewBlock(std::size_t bytes) {
  Ptr block = PortAllocBlock(Size(bytes));
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  return block;
}

EdgeRecord* EdgesOf(Ptr block) { return reinterpret_cast<EdgeRecord*>(block); }

// Which nodes of a list share an edge with a piece: at least two of the piece's points each
// coincide with some point of the node. Every point of the nodes is filed once, so that each
// question costs a few lookups per point of the piece.
class SharedEdges {
 public:
  explicit SharedEdges(const std::vector<Handle>& nodes) : touched_(nodes.size(), 0), stamp_(nodes.size(), 0) {
    std::size_t filed = 0;
    for (Handle node : nodes) filed += std::size_t(std::max<SInt16>(PieceOf(node).count, 0));
    grid_.Reserve(filed);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Vector3d* points = PiecePoints(nodes[i]);
      for (SInt16 k = 0; k < PieceOf(nodes[i]).count; ++k) grid_.Add(points[k], long(i));
    }
  }
  // The nodes not yet taken that share an edge with the piece, in list order.
  std::vector<std::size_t> Of(Handle piece, const std::vector<UInt8>& taken) {
    std::vector<std::size_t> found;
    const Vector3d* points = PiecePoints(piece);
    for (SInt16 k = 0; k < PieceOf(piece).count; ++k) {
      ++clock_;
      grid_.ForEachNear(points[k], [&](long id) {
        const auto i = std::size_t(id);
        // Each point of the piece counts once for a node.
        if (taken[i] || stamp_[i] == clock_) return;
        stamp_[i] = clock_;
        if (++touched_[i] == 2) found.push_back(i);
      });
    }
    for (SInt16 k = 0; k < PieceOf(piece).count; ++k)
      grid_.ForEachNear(points[k], [&](long id) { touched_[std::size_t(id)] = 0; });
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  CoincidenceGrid grid_;
  std::vector<int> touched_;
  std::vector<unsigned long> stamp_;
  unsigned long clock_ = 0;
};

// Nodes held one by one, unlinked, each freed with its points unless taken away.
struct LooseNodes {
  std::vector<Handle> nodes;
  LooseNodes() = default;
  LooseNodes(const LooseNodes&) = delete;
  LooseNodes& operator=(const LooseNodes&) = delete;
  ~LooseNodes() {
    for (Handle node : nodes)
      if (node) {
        PortFreeHandle(PieceOf(node).points);
        PortFreeHandle(node);
      }
  }
};

}  // namespace

CutObjectsGuard::~CutObjectsGuard() {
  if (finished) return;
  for (long i = list->GetNumItems(); i > kept; --i) {
    auto* object = static_cast<VLUser3DObject*>(list->PointerAt(i));
    list->DeleteItem(i);
    if (object) object->Dispose();
  }
}

// ---- The plane ----

void CTrimmer::SetPlane(const Vector3d* n, double d) {
  normal = *n;
  offset = d;
}

void CTrimmer::GetPlane(Vector3d* n, double* d) {
  *n = normal;
  *d = offset;
}

Boolean CTrimmer::Crosses(SInt16 count, const Vector3d* points) {
  if (count < 2) return false;
  const bool firstInFront = PlaneEvaluate(&points[0], &normal, offset) >= 0.0;
  for (SInt16 i = 1; i < count; ++i)
    if ((PlaneEvaluate(&points[i], &normal, offset) >= 0.0) != firstInFront) return true;
  return false;
}

Boolean CTrimmer::IsInFront(SInt16 count, const Vector3d* points) {
  return count >= 1 && PlaneEvaluate(&points[0], &normal, offset) >= 0.0;
}

SInt16 CTrimmer::MarkOnPlane(SInt16 count, const Vector3d* points, Ptr* marks) {
  *marks = NewBlock(std::size_t(std::max<SInt16>(count, 0)));
  if (!*marks) return 0;
  SInt16 on = 0;
  for (SInt16 i = 0; i < count; ++i) {
    (*marks)[i] = std::fabs(PlaneEvaluate(&points[i], &normal, offset)) < kOnPlane;
    on = SInt16(on + (*marks)[i]);
  }
  return on;
}

// ---- Building the objects ----

void CTrimmer::BuildPieces(Handle pieces, VLArray* objects) {
  TrimPieceList list(pieces);

  // Repair: a piece replaced by its outlines is examined again from the first of them.
  Handle previous = nullptr;
  for (Handle node = list.Head(); node;) {
    Handle replaced = node;
    if (SplitPiece(&replaced)) {
      (previous ? PieceOf(previous).next : list.Head()) = replaced;
      node = replaced;
      continue;
    }
    previous = node;
    node = PieceOf(node).next;
  }

  // The pieces one by one, in list order. The room first: a node taken off the list must be in
  // `loose`, or the list and `loose` would each free it.
  LooseNodes loose;
  loose.nodes.reserve(std::size_t(CountTrimPieces(list.Head())));
  for (Handle node = list.Head(); node;) {
    Handle next = PieceOf(node).next;
    PieceOf(node).next = nullptr;
    loose.nodes.push_back(node);
    node = next;
  }
  list.Release();

  SharedEdges shared(loose.nodes);
  std::vector<UInt8> taken(loose.nodes.size(), 0);
  CutObjectsGuard appended{objects, objects->GetNumItems()};
  for (std::size_t first = 0; first < loose.nodes.size(); ++first) {
    if (taken[first]) continue;
    taken[first] = 1;
    // A shell: the piece, then what it shares an edge with, then what each of those does, each
    // batch in reverse list order (every node found goes to the front of its batch).
    std::vector<std::size_t> shell{first};
    for (std::size_t at = 0; at < shell.size(); ++at) {
      std::vector<std::size_t> found = shared.Of(loose.nodes[shell[at]], taken);
      if (at == 0 && found.empty()) break;
      for (auto it = found.rbegin(); it != found.rend(); ++it) {
        taken[*it] = 1;
        shell.push_back(*it);
      }
    }
    if (shell.size() < 2) continue;

    for (std::size_t k = 0; k + 1 < shell.size(); ++k) PieceOf(loose.nodes[shell[k]]).next = loose.nodes[shell[k + 1]];
    VLUser3DObject* made = nullptr;
    if (shell.size() < kPolyhedronPieces) {
      made = new (std::nothrow) VLCube;
    } else if (auto* polyhedron = new (std::nothrow) CPolyhedron) {
      polyhedron->typeCode = kObjectTypePolyhedron;
      polyhedron->closed = 1;
      polyhedron->extruded = 1;
      made = polyhedron;
    }
    Owned<VLUser3DObject> object(made);
    {
      // Unlinked again whatever happens, so that every node is freed once.
      struct Unlink {
        LooseNodes& loose;
        const std::vector<std::size_t>& shell;
        ~Unlink() {
          for (std::size_t k : shell) PieceOf(loose.nodes[k]).next = nullptr;
        }
      } unlink{loose, shell};
      if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
      made->CreateObjectFromPolys(loose.nodes[shell.front()], &normal, offset);
    }
    for (std::size_t k : shell) {
      PortFreeHandle(PieceOf(loose.nodes[k]).points);
      PortFreeHandle(loose.nodes[k]);
      loose.nodes[k] = nullptr;
    }
    objects->AppendPointer(made);
    object.release();
  }
  appended.finished = true;
}

void CTrimmer::GatherConnected(Handle piece, Handle* list, Handle* gathered) {
  std::vector<Handle> nodes;
  for (Handle node = *list; node; node = PieceOf(node).next) nodes.push_back(node);
  SharedEdges shared(nodes);
  const std::vector<UInt8> none(nodes.size(), 0);
  std::vector<UInt8> moved(nodes.size(), 0);
  for (std::size_t i : shared.Of(piece, none)) moved[i] = 1;
  // Relinked in one pass: those found to the front of *gathered, the others stay in order.
  Handle* link = list;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!moved[i]) {
      *link = nodes[i];
      link = &PieceOf(nodes[i]).next;
      continue;
    }
    PieceOf(nodes[i]).next = *gathered;
    *gathered = nodes[i];
  }
  *link = nullptr;
}

// ---- Splitting a piece at the cut ----

Boolean CTrimmer::SplitPiece(Handle* node) {
  Ptr marks = nullptr;
  const SInt16 count = PieceOf(*node).count;
  const SInt16 on = MarkOnPlane(count, PiecePoints(*node), &marks);
  OwnedBlock heldMarks(marks);
  if (on < 3) return false;
  SInt16 edgeCount = 0;
  Ptr edges = nullptr;
  const Boolean split = SplitCutEdges(count, PiecePoints(*node), reinterpret_cast<UInt8*>(marks), &edgeCount, &edges);
  OwnedBlock heldEdges(edges);
  heldMarks.reset();
  if (!split) return false;
  return RebuildLoops(node, EdgesOf(edges), edgeCount);
}

Boolean CTrimmer::SplitCutEdges(SInt16 count, const Vector3d* points, const UInt8* marks, SInt16* edgeCount,
                                Ptr* edges) {
  *edgeCount = 0;
  *edges = nullptr;
  if (count < 1) return false;
  OwnedBlock ring(NewBlock(std::size_t(count) * sizeof(EdgeRecord)));
  if (!ring) return false;
  SInt16 n = count;
  for (SInt16 i = 0; i < n; ++i) EdgesOf(ring.get())[i] = EdgeRecord{i, SInt16((i + 1) % n)};

  const auto along = [&](const Vector3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
  for (bool split = true; split;) {
    split = false;
    for (SInt16 i = 0; i < n && !split; ++i) {
      const EdgeRecord edge = EdgesOf(ring.get())[i];
      if (!marks[edge.a] || !marks[edge.b]) continue;
      const Vector3d &a = points[edge.a], &b = points[edge.b];
      const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y), dz = std::fabs(b.z - a.z);
      int axis = dx < dy ? 1 : 0;
      if (dz > (axis == 1 ? dy : dx)) axis = 2;
      const double lo = std::min(along(a, axis), along(b, axis)), hi = std::max(along(a, axis), along(b, axis));
      for (SInt16 m = 0; m < count; ++m) {
        const double at = along(points[m], axis);
        if (!marks[m] || m == edge.a || m == edge.b || !(at > lo && at < hi)) continue;
        if (n == kMaxLoopPoints) ThrowError(kDEErrorNotEnoughMemory, Str255("A piece would pass 32767 edges"));
        OwnedBlock longer(NewBlock(std::size_t(n + 1) * sizeof(EdgeRecord)));
        if (!longer) return false;
        EdgeRecord* from = EdgesOf(ring.get());
        EdgeRecord* to = EdgesOf(longer.get());
        std::copy(from, from + i, to);
        to[i] = EdgeRecord{edge.a, m};
        to[i + 1] = EdgeRecord{m, edge.b};
        std::copy(from + i + 1, from + n, to + i + 2);
        ring = std::move(longer);
        ++n;
        split = true;
        break;
      }
    }
  }
  *edgeCount = n;
  *edges = ring.release();
  return RemoveOpposedEdges(edgeCount, edges);
}

Boolean CTrimmer::RemoveOpposedEdges(SInt16* edgeCount, Ptr* edges) {
  EdgeRecord* list = EdgesOf(*edges);
  bool removed = false;
  for (;;) {
    // Where each edge's reverse first comes after it.
    std::unordered_map<std::uint32_t, std::vector<SInt16>> at;
    const auto key = [](SInt16 from, SInt16 to) { return std::uint32_t(UInt16(from)) << 16 | UInt16(to); };
    for (SInt16 j = 0; j < *edgeCount; ++j) at[key(list[j].a, list[j].b)].push_back(j);
    SInt16 first = -1, back = -1;
    for (SInt16 i = 0; i < *edgeCount && first < 0; ++i) {
      const auto found = at.find(key(list[i].b, list[i].a));
      if (found == at.end()) continue;
      const auto later = std::upper_bound(found->second.begin(), found->second.end(), i);
      if (later == found->second.end()) continue;
      first = i;
      back = *later;
    }
    if (first < 0) return removed;
    // Both go; the others keep their order.
    SInt16 kept = 0;
    for (SInt16 k = 0; k < *edgeCount; ++k)
      if (k != first && k != back) list[kept++] = list[k];
    *edgeCount = kept;
    removed = true;
  }
}

void CTrimmer::AppendPoint(SInt16* count, Handle* points, const Vector3d* point) {
  if (*count >= kMaxLoopPoints) ThrowError(kDEErrorNotEnoughMemory, Str255("A piece would pass 32767 points"));
  const Size bytes = Size(*count + 1) * Size(sizeof(Vector3d));
  if (!*points) {
    *points = PortAllocHandle(bytes);
  } else {
    PortResizeHandle(*points, bytes);
  }
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  if (!*points) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  reinterpret_cast<Vector3d*>(**points)[*count] = *point;
  ++*count;
}

Boolean CTrimmer::RebuildLoops(Handle* node, const EdgeRecord* edges, SInt16 edgeCount) {
  OwnedBlock used(NewBlock(std::size_t(std::max<SInt16>(edgeCount, 0))));
  if (!used) return false;
  // The edges leaving each point, in edge order, and how many of them are used up.
  std::unordered_map<SInt16, std::vector<SInt16>> leaving;
  for (SInt16 i = 0; i < edgeCount; ++i) leaving[edges[i].a].push_back(i);
  const auto nextFrom = [&](SInt16 point) -> SInt16 {
    const auto found = leaving.find(point);
    if (found == leaving.end()) return -1;
    for (SInt16 i : found->second)
      if (!used.get()[i]) return i;
    return -1;
  };

  TrimPieceList made;
  const Handle source = *node;
  for (SInt16 first = 0; first < edgeCount; ++first) {
    if (used.get()[first]) continue;
    used.get()[first] = 1;
    struct Points {
      Handle block = nullptr;
      ~Points() { PortFreeHandle(block); }
    } loop;
    SInt16 count = 0;
    const SInt16 start = edges[first].a;
    AppendPoint(&count, &loop.block, &PiecePoints(source)[start]);
    AppendPoint(&count, &loop.block, &PiecePoints(source)[edges[first].b]);
    for (SInt16 last = edges[first].b;;) {
      const SInt16 step = nextFrom(last);
      if (step < 0) break;  // an open chain ends here
      used.get()[step] = 1;
      if (edges[step].b == start) break;  // closed
      last = edges[step].b;
      AppendPoint(&count, &loop.block, &PiecePoints(source)[last]);
    }
    Handle piece = PortAllocHandle(Size(sizeof(TrimPiece)));
    ThrowIfNil(piece);
    PieceOf(piece) = TrimPiece{loop.block, count, made.Head()};
    made.Head() = piece;
    loop.block = nullptr;
  }
  if (!made.Head()) return false;
  Handle last = made.Head();
  while (PieceOf(last).next) last = PieceOf(last).next;
  PieceOf(last).next = PieceOf(source).next;
  *node = made.Release();
  PortFreeHandle(PieceOf(source).points);
  PortFreeHandle(source);
  return true;
}
