// Ordering and painting the list (DrawAll). The head record P is compared with every later record
// Q that could overlap it, in list order; a Q that must be painted first is moved in front of P
// and becomes P, and a Q that cannot be ordered against P is split by P's plane. When nothing
// is left to compare, P is painted and freed.
//
// Comparing P with every later record would make a drawing quadratic in its faces. The records
// are therefore indexed by their screen bounds in a grid, and by their place in the list through
// an ordering key: only those Q whose bounds meet P's and whose far depth lies beyond P's near
// depth are looked at, in list order. The others would be passed by the first three tests of the
// walk anyway, so the painted result is the walk's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "CProgressDialog.h"
#include "DETException.h"
#include "Memory.h"
#include "VLDepthBuffer.h"
#include "internal/DepthPlaneSides.h"

namespace {

constexpr std::uint64_t kKeyStart = std::uint64_t(1) << 62;
constexpr std::uint64_t kKeyStep = std::uint64_t(1) << 20;
// A record covering more grid cells than this is kept in a list that every query looks through.
constexpr long kMaxCellsPerRecord = 64;
constexpr long kMaxColumns = 512;
constexpr std::uint32_t kDead = 0xFFFFFFFF;  // the mark of a slot whose record left the list

bool ProgressShowing() { return gProgressDialog && gProgressDialog->IsShowing(); }

// Step 2 of the walk: the two records' screen bounds overlap on both axes.
bool BoundsOverlap(const Rect& p, const Rect& q) {
  const bool across = (q.left < p.left && q.right >= p.left) || (q.left >= p.left && p.right > q.left);
  const bool down = (q.top < p.top && q.bottom >= p.top) || (q.top >= p.top && p.bottom > q.top);
  return across && down;
}

// Two regions' boxes (right and bottom outside) that leave a gap between them: the regions
// cannot meet. Boxes that only touch are left to the regions themselves.
bool BoxesApart(const Rect& a, const Rect& b) {
  return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

bool SplitAgainst(const DepthPolygon& q, SInt32 serial) {
  if (q.splitCount <= 0) return false;
  const SInt32* serials = RecordSplits(&q);
  return std::find(serials, serials + q.splitCount, serial) != serials + q.splitCount;
}

// What the walk reads of a record most often, kept here in list order rather than in the
// record's scattered block: one cache line. The plane lies apart (SlotPlane), as the candidate
// search reads it alone.
struct Slot {
  DepthPolygonHandle record = nullptr;
  DepthPolygonHandle previous = nullptr;
  double far = 0.0;
  Rect bounds;
  SInt32 serial = 0;
  double shade = 0.0;
  const Vector3d* points = nullptr;  // the record's points
  SInt16 pointCount = 0;
};

struct SlotPlane {
  Vector3d normal;
  double d = 0.0;
};

// Steps 1 to 3 of the walk: q, another face's record, has bounds that meet p's and reaches
// beyond p's near depth, so the walk goes on to compare them.
bool MayMeet(const DepthPolygon& p, const Slot& q) {
  return q.serial != p.serial && BoundsOverlap(p.bounds, q.bounds) && !(p.nearDepth >= q.far);
}

Slot SlotFor(DepthPolygonHandle r, DepthPolygonHandle previous) {
  const DepthPolygon& record = **r;
  return {r, previous, record.farDepth, record.bounds, record.serial, record.shade};
}

const Vector3d* PointsOf(const DepthPolygon& r) { return r.pointCount > 0 ? RecordPoints(&r) : nullptr; }

// A slot as a cell lists it. Its bounds are kept as left, top and the larger of left and right,
// of top and bottom: against a head whose bounds are the right way round (left <= right, top <=
// bottom) the walk's overlap test is then four comparisons (see Reaches).
struct Entry {
  double far;
  SInt16 left, top, reachH, reachV;
  SInt32 slot;
  SInt32 serial;
};

Entry EntryFor(const Slot& slot, SInt32 number) {
  const Rect& b = slot.bounds;
  return {slot.far, b.left, b.top, std::max(b.left, b.right), std::max(b.top, b.bottom), number, slot.serial};
}

// BoundsOverlap(p, q) for p the right way round. Across, the test asks q.right >= p.left when q
// starts left of p and q.left < p.right otherwise; as p.left <= p.right that is max(q.left,
// q.right) >= p.left and q.left < p.right. Down likewise.
bool Reaches(const Rect& p, const Entry& q) {
  return (q.reachH >= p.left) & (q.left < p.right) & (q.reachV >= p.top) & (q.top < p.bottom);
}

// Slots farthest first; those before start are painted.
struct Bucket {
  std::vector<Entry> entries;
  std::size_t start = 0;
};

}  // namespace

// What the ordering keeps from one redraw to the next: the index's arrays, whose memory a large
// drawing would otherwise have to fetch from the system afresh each time.
struct DepthOrderStore {
  std::vector<Slot> slots;
  std::vector<SlotPlane> planes;  // each slot's plane
  // Each slot's ordering key, which grows along the list: apart from the slots, as a query
  // reads only the keys of its candidates.
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> marks;
  std::vector<Entry> entries;
  std::vector<std::uint32_t> cellStart;
  std::vector<std::uint32_t> cellFirst;
  std::vector<std::uint32_t> fill;
  std::vector<Bucket> late;
  Bucket wide;
  std::vector<SInt32> unordered;
  // The slots (and their points) of the list as the preparation left it, noted by the
  // preparation itself while it walks the list; false when the index must walk it again.
  bool slotsNoted = false;
};

namespace {

// The record's slot, after previous. Its points are read where they lie: copying them would
// write out again what the preparation has just read, and nothing moves them while the list is
// ordered (a record is resized only by the preparation's ground clip, before its slot is made).
void AddSlot(DepthOrderStore& store, DepthPolygonHandle r, DepthPolygonHandle previous, std::uint64_t key) {
  (*r)->slot = SInt32(store.slots.size());
  store.slots.push_back(SlotFor(r, previous));
  store.planes.push_back({(*r)->normal, (*r)->planeD});
  store.keys.push_back(key);
  Slot& slot = store.slots.back();
  const Vector3d* p = PointsOf(**r);
  if (!p) return;
  slot.points = p;
  slot.pointCount = (*r)->pointCount;
}

}  // namespace

void VLDepthBuffer::NoteSlot(DepthPolygonHandle record, DepthPolygonHandle previous) {
  DepthOrderStore& store = *orderStore_;
  AddSlot(store, record, previous, kKeyStart + kKeyStep * store.slots.size());
}

namespace {

// The records of the list while DrawAll orders it: each record's slot (its number in the
// record's slot field) keeps its predecessor and its ordering key, which grows along the list,
// and the grid of screen cells lists the slots whose bounds meet each cell, farthest first, so
// that a query stops at the first record lying wholly nearer than P. Painted records are the
// farthest, so they gather at the front of each cell, where the query steps past them for good.
class ListIndex {
 public:
  ListIndex(DepthOrderStore* store, DepthPolygonHandle* head)
      : head_(head),
        store_(store),
        slots_(store->slots),
        planes_(store->planes),
        keys_(store->keys),
        marks_(store->marks),
        entries_(store->entries),
        cellStart_(store->cellStart),
        cellFirst_(store->cellFirst),
        late_(store->late),
        wide_(store->wide),
        unordered_(store->unordered) {
    const bool noted = store->slotsNoted;
    store->slotsNoted = false;
    if (!noted) {
      slots_.clear();
      planes_.clear();
      keys_.clear();
    }
    entries_.clear();
    late_.clear();
    wide_.entries.clear();
    wide_.start = 0;
    unordered_.clear();
    // One walk of the list reads what the index needs of each record, which lie scattered;
    // the preparation may have noted it already.
    DepthPolygonHandle previous = nullptr;
    std::uint64_t key = kKeyStart;
    for (DepthPolygonHandle r = noted ? nullptr : *head; r; previous = r, r = (*r)->next, key += kKeyStep)
      AddSlot(*store, r, previous, key);
    count_ = long(slots_.size());
    marks_.assign(slots_.size(), 0);
    // Room for as many pieces again, kept from one redraw to the next.
    slots_.reserve(slots_.size() * 2);
    planes_.reserve(slots_.capacity());
    keys_.reserve(slots_.size());
    marks_.reserve(slots_.size());
    // Cells about twice the size of a typical record: a record is listed in one to four cells,
    // and a query reads few cells (each a fetch of its own), if more entries in each.
    Rect all{32767, 32767, -32768, -32768};
    double sizes = 0;
    long sized = 0;
    for (const Slot& slot : slots_) {
      const Rect& b = slot.bounds;
      if (b.left > b.right || b.top > b.bottom) continue;
      all.left = std::min(all.left, b.left);
      all.top = std::min(all.top, b.top);
      all.right = std::max(all.right, b.right);
      all.bottom = std::max(all.bottom, b.bottom);
      sizes += std::max(b.right - b.left, b.bottom - b.top) + 1;
      ++sized;
    }
    if (sized > 0) {
      originH_ = all.left;
      originV_ = all.top;
      const double width = double(all.right) - all.left + 1, height = double(all.bottom) - all.top + 1;
      cell_ = std::max({4L, long(2 * sizes / double(sized)), long(std::ceil(std::max(width, height) / kMaxColumns))});
      columns_ = std::min(kMaxColumns, long(width / double(cell_)) + 1);
      rows_ = std::min(kMaxColumns, long(height / double(cell_)) + 1);
    }
    // The cells' entries lie in one array, cell after cell: counted, then placed.
    const std::size_t cells = std::size_t(columns_ * rows_);
    cellStart_.assign(cells + 1, 0);
    for (const Slot& slot : slots_)
      ForCells(slot, [&](std::size_t cell) { ++cellStart_[cell + 1]; });
    for (std::size_t i = 0; i < cells; ++i) cellStart_[i + 1] += cellStart_[i];
    cellFirst_.assign(cellStart_.begin(), cellStart_.end() - 1);
    entries_.resize(cellStart_[cells]);
    std::vector<std::uint32_t>& fill = store->fill;
    fill.assign(cellFirst_.begin(), cellFirst_.end());
    for (SInt32 number = 0; number < SInt32(slots_.size()); ++number) {
      const Slot& slot = slots_[std::size_t(number)];
      if (std::isnan(slot.far)) {
        unordered_.push_back(number);
        continue;
      }
      const Entry entry = EntryFor(slot, number);
      if (!ForCells(slot, [&](std::size_t cell) { entries_[fill[cell]++] = entry; })) wide_.entries.push_back(entry);
    }
    auto farthestFirst = [](const Entry& x, const Entry& y) { return x.far > y.far; };
    // The list is mostly in far-depth order already.
    for (std::size_t i = 0; i < cells; ++i) {
      auto first = entries_.begin() + std::ptrdiff_t(cellStart_[i]), last = entries_.begin() + std::ptrdiff_t(cellStart_[i + 1]);
      if (!std::is_sorted(first, last, farthestFirst)) std::stable_sort(first, last, farthestFirst);
    }
    std::stable_sort(wide_.entries.begin(), wide_.entries.end(), farthestFirst);
  }

  // The records listed when the index was built.
  long Count() const { return count_; }
  DepthPolygonHandle Previous(DepthPolygonHandle r) const { return SlotOf(r).previous; }
  DepthPolygonHandle Record(SInt32 slot) const { return slots_[std::size_t(slot)].record; }
  const Slot& At(SInt32 slot) const { return slots_[std::size_t(slot)]; }
  const SlotPlane& PlaneOf(SInt32 slot) const { return planes_[std::size_t(slot)]; }
  // The number of slots when the last query was made: the later ones are pieces it did not see.
  SInt32 SlotsQueried() const { return slotsQueried_; }
  // The points of the slot's record; null when it has none.
  const Vector3d* Points(const Slot& slot) const {
    return slot.pointCount > 0 ? slot.points : nullptr;
  }
  bool Alive(SInt32 slot) const { return marks_[std::size_t(slot)] != kDead; }

  // The live records other than p whose bounds meet p's and whose far depth lies beyond p's near
  // depth, in list order, less those the walk would pass because p lies behind their plane.
  void Candidates(DepthPolygonHandle p, std::vector<SInt32>* out) {
    out->clear();
    const DepthPolygon& pr = **p;
    while (!waiting_.empty() && !Alive(waiting_.back().slot)) DropWaiting();
    if (!waiting_.empty() && waiting_.back().slot == pr.slot) {
      CandidatesOnReturn(pr, out);
      return;
    }
    NextStamp();
    const double nearDepth = pr.nearDepth;
    const Rect pBounds = pr.bounds;
    const SInt32 pSerial = pr.serial;
    const SInt32 pSlot = pr.slot;
    std::uint32_t* marks = marks_.data();
    const std::uint32_t stamp = stamp_;
    // The walk's plane test of p against Q's plane needs only p's points, which stay at hand,
    // and Q's plane, so it is made here, where most candidates end. A back face or section
    // plane as p may first take the coplanar path, which does not make that test.
    const bool behindTest = !(pr.shade < -998.0);
    const Slot& pSlotData = slots_[std::size_t(pSlot)];
    if (behindTest) headPoints_.Load(Points(pSlotData), pSlotData.pointCount);
    const SlotPlane* planes = planes_.data();
    slotsQueried_ = SInt32(slots_.size());
    // Each live slot once: its mark (kDead, or the stamp of the last query that met it) is all
    // that is read of it, and then its plane.
    auto consider = [&](SInt32 s, SInt32 serial) {
      std::uint32_t& mark = marks[s];
      if (mark == stamp || mark == kDead) return;
      mark = stamp;
      if (serial == pSerial || s == pSlot) return;
      if (behindTest && headPoints_.Behind(planes[s].normal, planes[s].d)) return;
      out->push_back(s);
    };
    // The entries carry far depth, bounds and serial, so that the records a query passes are
    // never read. Only a head whose bounds lie in the grid scans it, and those are the right way
    // round. The entries that reach p are gathered without a branch on each (about half of
    // them do, in no pattern), then considered.
    std::size_t hitCount = 0;
    auto scan = [&](const Entry* entries, std::size_t* start, std::size_t end) {
      while (*start < end && marks[entries[*start].slot] == kDead) ++*start;
      if (hits_.size() < hitCount + (end - *start)) hits_.resize(2 * (hitCount + (end - *start)));
      Hit* hits = hits_.data() + hitCount;
      std::size_t n = 0;
      for (std::size_t i = *start; i < end; ++i) {
        const Entry& entry = entries[i];
        if (!(entry.far > nearDepth)) break;  // this one and all after lie nearer
        hits[n] = {entry.slot, entry.serial};
        n += std::size_t(Reaches(pBounds, entry));
      }
      hitCount += n;
    };
    auto scanBucket = [&](Bucket& bucket) { scan(bucket.entries.data(), &bucket.start, bucket.entries.size()); };
    long c0, c1, r0, r1;
    const bool inGrid = CellRange(pBounds, &c0, &c1, &r0, &r1);
    if (inGrid && !std::isnan(nearDepth) && (c1 - c0 + 1) * (r1 - r0 + 1) <= long(slots_.size())) {
      for (long row = r0; row <= r1; ++row)
        for (long column = c0; column <= c1; ++column) {
          const std::size_t cell = std::size_t(row * columns_ + column);
          std::size_t start = cellFirst_[cell];
          scan(entries_.data(), &start, cellStart_[cell + 1]);
          cellFirst_[cell] = std::uint32_t(start);
          if (!late_.empty()) scanBucket(late_[cell]);
        }
      scanBucket(wide_);
      // Each hit's mark and plane lie scattered: those of a later hit are asked for meanwhile.
      constexpr std::size_t kAhead = 8;
      for (std::size_t k = 0; k < hitCount; ++k) {
        if (k + kAhead < hitCount) {
          __builtin_prefetch(&marks[hits_[k + kAhead].slot]);
          __builtin_prefetch(&planes[hits_[k + kAhead].slot]);
        }
        consider(hits_[k].slot, hits_[k].serial);
      }
      for (SInt32 s : unordered_) {
        const Slot& slot = slots_[std::size_t(s)];
        if (MayMeet(pr, slot)) consider(s, slot.serial);
      }
    } else {
      for (SInt32 s = 0; s < SInt32(slots_.size()); ++s) {
        const Slot& slot = slots_[std::size_t(s)];
        if (MayMeet(pr, slot)) consider(s, slot.serial);
      }
    }
    InListOrder(out);
  }

  // p's walk passed every candidate before candidates[at] and moved that one ahead: the
  // candidates after it are kept for p's next query, when it is back at the front.
  void Interrupted(SInt32 p, const std::vector<SInt32>& candidates, std::size_t at) {
    waiting_.push_back({p, std::uint32_t(slots_.size()), waitingSlots_.size()});
    waitingSlots_.insert(waitingSlots_.end(), candidates.begin() + std::ptrdiff_t(at + 1), candidates.end());
  }

  // The record of the slot leaves the list (before its block goes).
  void Kill(SInt32 number) {
    slots_[std::size_t(number)].record = nullptr;
    marks_[std::size_t(number)] = kDead;
  }
  // The head was unlinked: its successor leads the list.
  void HeadRemoved() {
    if (*head_) SlotOf(*head_).previous = nullptr;
  }

  // q, after previous, was moved to the head of the list.
  void MovedToFront(DepthPolygonHandle q, DepthPolygonHandle previous, DepthPolygonHandle oldHead) {
    DepthPolygonHandle after = (*previous)->next;
    if (after) SlotOf(after).previous = previous;
    Slot& slot = SlotOf(q);
    slot.previous = nullptr;
    SlotOf(oldHead).previous = q;
    const std::uint64_t headKey = KeyOf(oldHead);
    if (headKey > kKeyStep)
      KeyOf(q) = headKey - kKeyStep;
    else
      Relabel();
  }

  // q, which followed previous, was replaced by the records now between previous and following.
  // Answers the new records in list order.
  std::vector<DepthPolygonHandle> Replaced(SInt32 q, DepthPolygonHandle previous, DepthPolygonHandle following) {
    Kill(q);
    std::vector<DepthPolygonHandle> pieces;
    for (DepthPolygonHandle r = (*previous)->next; r != following; r = (*r)->next) pieces.push_back(r);
    std::uint64_t low = KeyOf(previous);
    const std::uint64_t high = following ? KeyOf(following) : low + kKeyStep * (pieces.size() + 1);
    bool relabel = false;
    DepthPolygonHandle before = previous;
    for (DepthPolygonHandle piece : pieces) {
      const std::uint64_t key = low + (high - low) / 2;
      relabel = relabel || key == low;
      Add(piece, before, key);
      low = key;
      before = piece;
    }
    if (following) SlotOf(following).previous = before;
    if (relabel) Relabel();
    return pieces;
  }

  SInt32 SlotNumber(DepthPolygonHandle r) const { return (*r)->slot; }

 private:
  Slot& SlotOf(DepthPolygonHandle r) { return slots_[std::size_t((*r)->slot)]; }
  std::uint64_t& KeyOf(DepthPolygonHandle r) { return keys_[std::size_t((*r)->slot)]; }
  const Slot& SlotOf(DepthPolygonHandle r) const { return slots_[std::size_t((*r)->slot)]; }

  // Candidates for a head back at the front after the records its walk moved ahead were painted:
  // those its walk had not come to yet that are still listed, and the pieces made since that
  // meet it. Those before the record moved ahead were passed, and p and every record it was
  // compared with are as they were then; the records painted meanwhile lay ahead of p, so the
  // others kept their order. The pieces are the slots made since, found from their slots alone.
  void CandidatesOnReturn(const DepthPolygon& pr, std::vector<SInt32>* out) {
    const Waiting waiting = waiting_.back();
    for (std::size_t i = waiting.first; i < waitingSlots_.size(); ++i)
      if (Alive(waitingSlots_[i])) out->push_back(waitingSlots_[i]);
    DropWaiting();
    const bool behindTest = !(pr.shade < -998.0);
    const Slot& pSlotData = slots_[std::size_t(pr.slot)];
    if (behindTest) headPoints_.Load(Points(pSlotData), pSlotData.pointCount);
    for (SInt32 s = SInt32(waiting.slots); s < SInt32(slots_.size()); ++s) {
      const Slot& slot = slots_[std::size_t(s)];
      if (!Alive(s) || !MayMeet(pr, slot)) continue;
      const SlotPlane& plane = planes_[std::size_t(s)];
      if (behindTest && headPoints_.Behind(plane.normal, plane.d)) continue;
      out->push_back(s);
    }
    slotsQueried_ = SInt32(slots_.size());
    InListOrder(out);
  }

  void DropWaiting() {
    waitingSlots_.resize(waiting_.back().first);
    waiting_.pop_back();
  }

  // Sorts slots by key: in list order (the keys grow strictly along the list).
  void InListOrder(std::vector<SInt32>* out) {
    keyed_.clear();
    for (SInt32 s : *out) keyed_.push_back({keys_[std::size_t(s)], s});
    auto earlier = [](const std::pair<std::uint64_t, SInt32>& x, const std::pair<std::uint64_t, SInt32>& y) {
      return x.first < y.first;
    };
    if (keyed_.size() > 24) {
      std::sort(keyed_.begin(), keyed_.end(), earlier);
    } else {
      for (std::size_t i = 1; i < keyed_.size(); ++i) {
        const auto item = keyed_[i];
        std::size_t j = i;
        for (; j > 0 && earlier(item, keyed_[j - 1]); --j) keyed_[j] = keyed_[j - 1];
        keyed_[j] = item;
      }
    }
    for (std::size_t i = 0; i < keyed_.size(); ++i) (*out)[i] = keyed_[i].second;
  }

  // Calls visit with each grid cell the slot's bounds cover; false (and no call) when the slot
  // belongs in the wide list: no bounds, or too many cells.
  template <class Visit>
  bool ForCells(const Slot& slot, Visit visit) const {
    long c0, c1, r0, r1;
    if (!CellRange(slot.bounds, &c0, &c1, &r0, &r1) || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerRecord)
      return false;
    for (long row = r0; row <= r1; ++row)
      for (long column = c0; column <= c1; ++column) visit(std::size_t(row * columns_ + column));
    return true;
  }

  // A piece made after the index was built: listed in cells of its own beside the built ones.
  void Add(DepthPolygonHandle r, DepthPolygonHandle previous, std::uint64_t key) {
    const auto number = SInt32(slots_.size());
    AddSlot(*store_, r, previous, key);
    marks_.push_back(0);
    const Slot& slot = slots_.back();
    if (std::isnan(slot.far)) {
      unordered_.push_back(number);
      return;
    }
    if (late_.empty()) late_.resize(cellFirst_.size());
    if (!ForCells(slot, [&](std::size_t cell) { Place(&late_[cell], number); })) Place(&wide_, number);
  }

  void Place(Bucket* bucket, SInt32 number) {
    const Slot& slot = slots_[std::size_t(number)];
    const Entry entry = EntryFor(slot, number);
    auto at = std::upper_bound(bucket->entries.begin() + std::ptrdiff_t(bucket->start), bucket->entries.end(),
                               entry.far, [](double f, const Entry& e) { return f > e.far; });
    bucket->entries.insert(at, entry);
  }

  // The cells a rectangle covers, clamped to the grid; false for a rectangle without points.
  bool CellRange(const Rect& b, long* c0, long* c1, long* r0, long* r1) const {
    if (columns_ <= 0 || b.left > b.right || b.top > b.bottom) return false;
    auto clampTo = [](long v, long n) { return std::clamp(v, 0L, n - 1); };
    *c0 = clampTo((long(b.left) - originH_) / cell_, columns_);
    *c1 = clampTo((long(b.right) - originH_) / cell_, columns_);
    *r0 = clampTo((long(b.top) - originV_) / cell_, rows_);
    *r1 = clampTo((long(b.bottom) - originV_) / cell_, rows_);
    return true;
  }

  // A new stamp for a query; when the stamps run out the marks start over.
  void NextStamp() {
    if (++stamp_ < kDead) return;
    for (std::uint32_t& mark : marks_)
      if (mark != kDead) mark = 0;
    stamp_ = 1;
  }

  void Relabel() {
    std::uint64_t key = kKeyStart;
    for (DepthPolygonHandle r = *head_; r; r = (*r)->next, key += kKeyStep) KeyOf(r) = key;
  }

  DepthPolygonHandle* head_;
  DepthOrderStore* store_;
  std::vector<Slot>& slots_;
  std::vector<SlotPlane>& planes_;
  std::vector<std::uint64_t>& keys_;
  std::vector<std::uint32_t>& marks_;  // per slot: kDead, or the stamp of the last query that met it
  // The built cells: cell i's entries are entries_[cellStart_[i], cellStart_[i + 1]), farthest
  // first, those before cellFirst_[i] painted.
  std::vector<Entry>& entries_;
  std::vector<std::uint32_t>& cellStart_;
  std::vector<std::uint32_t>& cellFirst_;
  std::vector<Bucket>& late_;       // pieces, by cell; empty until the first
  Bucket& wide_;                    // records covering too many cells, or none
  std::vector<SInt32>& unordered_;  // records whose far depth is not a number
  long originH_ = 0, originV_ = 0, cell_ = 1, columns_ = 0, rows_ = 0;
  long count_ = 0;
  std::uint32_t stamp_ = 0;
  std::vector<std::pair<std::uint64_t, SInt32>> keyed_;  // a query's candidates with their keys
  struct Hit {
    SInt32 slot, serial;
  };
  std::vector<Hit> hits_;  // a query's entries that reach p, a slot perhaps several times
  vlpaint::PlanePoints headPoints_;  // the points of the last query's head
  SInt32 slotsQueried_ = 0;      // the number of slots when the last query was made
  // Heads whose walk moved a record ahead, the last on top: each with the number of slots then
  // and where its candidates not yet compared begin in waitingSlots_. A head comes back to the
  // front only once every head moved ahead of it is painted (or split, and so dead), so the one
  // coming back is on top once the dead are dropped.
  struct Waiting {
    SInt32 slot;
    std::uint32_t slots;
    std::size_t first;
  };
  std::vector<Waiting> waiting_;
  std::vector<SInt32> waitingSlots_;
};

enum class Step { kPass, kMoveAhead, kSplit };

}  // namespace

void VLDepthBuffer::DrawAll() {
  // Outlines are made where a record is first compared by its outline, or painted.
  if (!orderStore_) orderStore_ = std::make_shared<DepthOrderStore>();
  // The preparation notes each record's slot as it goes, unless the section cut will change
  // the list after it.
  orderStore_->slots.clear();
  orderStore_->planes.clear();
  orderStore_->keys.clear();
  const bool note = !(head && (*head)->shade < kShadeSectionPlane);
  {
    noteSlots_ = note;
    struct Noting {
      bool& flag;
      ~Noting() { flag = false; }
    } noting{noteSlots_};
    if (!PrepareRecords(false)) return;
  }
  orderStore_->slotsNoted = note;
  ListIndex index(orderStore_.get(), &head);
  const long count = index.Count();
  if (ProgressShowing()) {
    if (!gProgressContinue) return;
    gProgressDialog->StartSecondPhase(SInt32(count));
  }
  splitsLeft = 16 * count + 1024;
  std::vector<SInt32> candidates;
  // A record painted without an outline of its own is filled through this one.
  std::unique_ptr<Region*, decltype(&PortFreeRegion)> paintOutline(PortNewRegion(), &PortFreeRegion);

  // Steps 4 to 8 of the walk for one candidate Q of P.
  // Q's depth, bounds, shade and plane are read from its slot: most candidates are passed
  // without their record being read.
  auto decide = [&](DepthPolygonHandle pHandle, const Slot& pSlot, DepthPolygonHandle qHandle, SInt32 qNumber) {
    const Slot& qSlot = index.At(qNumber);
    {
      const DepthPolygon& p = **pHandle;
      if (!MayMeet(p, qSlot)) return Step::kPass;
      const bool coplanarBack = p.shade < -998.0 && !(qSlot.shade < -998.0) && LiesInPlane(p, **qHandle);
      // The first plane test was made by the candidate search, for the records it saw.
      const SlotPlane& qPlane = index.PlaneOf(qNumber);
      const bool behindTested = !(p.shade < -998.0) && qNumber < index.SlotsQueried();
      if (!coplanarBack &&
          ((!behindTested && IsBehind(index.Points(pSlot), pSlot.pointCount, qPlane.normal, qPlane.d)) ||
           vlpaint::InFrontOfPlane(index.Points(qSlot), qSlot.pointCount, p.normal, p.planeD)))
        return Step::kPass;
    }
    if (!(*pHandle)->outline) RecordOutline(pHandle);
    if (!(*qHandle)->outline) RecordOutline(qHandle);
    const DepthPolygon& p = **pHandle;
    const DepthPolygon& q = **qHandle;
    const bool pEmpty = !p.outline || PortEmptyRegion(p.outline);
    const bool qEmpty = !q.outline || PortEmptyRegion(q.outline);
    if (!pEmpty && !qEmpty) {
      if (BoxesApart((**p.outline).rgnBBox, (**q.outline).rgnBBox) || !PortRegionsMeet(p.outline, q.outline))
        return Step::kPass;
    }
    const bool neverAhead = p.shade <= kShadeUnpainted;
    if (!SplitAgainst(q, p.serial)) {
      if (SamePlane(pHandle, qHandle)) return Step::kPass;
      if (q.moved) return Step::kSplit;
      if (IsBehindPlane(q, p) || IsInFrontOfPlane(p, q)) return neverAhead ? Step::kPass : Step::kMoveAhead;
      return Step::kSplit;
    }
    if (SamePlane(pHandle, qHandle) || q.moved) return Step::kPass;
    if (!neverAhead && IsMostlyBehindPlane(q, p)) return Step::kMoveAhead;
    return Step::kPass;
  };

  while (head) {
    // Records at the front too small to paint go unpainted.
    if ((*head)->pointCount < 3) {
      index.Kill(index.SlotNumber(head));
      RemoveAfter(nullptr, head);
      index.HeadRemoved();
      continue;
    }
    DepthPolygonHandle p = head;
    (*p)->moved = 1;
    for (bool walking = true; walking;) {
      walking = false;
      // Cleared when a split found no memory: that candidate was passed for now only.
      bool allPassed = true;
      index.Candidates(p, &candidates);
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        const SInt32 slot = candidates[i];
        if (!index.Alive(slot)) continue;
        DepthPolygonHandle q = index.Record(slot);
        // Deciding a candidate mostly waits for its points and then its record, which lie
        // scattered: those of the next are asked for while this one is decided.
        if (i + 1 < candidates.size() && index.Alive(candidates[i + 1])) {
          const Slot& after = index.At(candidates[i + 1]);
          __builtin_prefetch(after.points);
          __builtin_prefetch(&(*after.record)->outline);
        }
        Step step = decide(p, index.At(index.SlotNumber(p)), q, slot);
        if (step == Step::kSplit && splitsLeft <= 0) step = Step::kPass;
        if (step == Step::kPass) continue;
        DepthPolygonHandle previous = index.Previous(q);
        if (step == Step::kMoveAhead) {
          if (allPassed) index.Interrupted(index.SlotNumber(p), candidates, i);
          (*previous)->next = (*q)->next;
          (*q)->next = head;
          DepthPolygonHandle oldHead = head;
          head = q;
          index.MovedToFront(q, previous, oldHead);
          (*q)->moved = 1;
          p = q;
          walking = true;
          break;
        }
        --splitsLeft;
        DepthPolygonHandle following = (*q)->next;
        DepthPolygonHandle holder = q;
        if (!SplitRecord(p, &holder, previous)) {  // no block and no memory error: as it was
          allPassed = false;
          continue;
        }
        const std::vector<DepthPolygonHandle> pieces = index.Replaced(slot, previous, following);
        // The walk goes on with the first piece.
        std::vector<SInt32> numbers;
        for (DepthPolygonHandle piece : pieces) numbers.push_back(index.SlotNumber(piece));
        candidates.erase(candidates.begin() + std::ptrdiff_t(i));
        candidates.insert(candidates.begin() + std::ptrdiff_t(i), numbers.begin(), numbers.end());
        --i;
      }
    }
    DepthPolygonHandle painted = head;
    if ((*painted)->shade > kShadeUnpainted) {
      if ((*painted)->outline || !paintOutline) {
        if (!(*painted)->outline) RecordOutline(painted);
        ShadeFace(painted);
      } else {
        // Lent for the painting only: the record must not free it.
        struct Lent {
          DepthPolygonHandle record;
          ~Lent() { (*record)->outline = nullptr; }
        } lent{painted};
        OutlineInto(**painted, paintOutline.get());
        (*painted)->outline = paintOutline.get();
        ShadeFace(painted);
      }
    }
    index.Kill(index.SlotNumber(painted));
    RemoveAfter(nullptr, painted);
    index.HeadRemoved();
    if (ProgressShowing()) {
      gProgressDialog->StepSecondPhase();
      if (!gProgressContinue) return;
    }
  }
}
