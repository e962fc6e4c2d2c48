#include "UmbIntervals.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "UmbErrorLog.h"
#include "UmbModule.h"

namespace shadowlib {

namespace {

struct Interval {
  std::int32_t start, end;
};

// A list of intervals that grows as it needs (the original's room of 100 went unchecked).
struct IntervalList {
  Interval* items = nullptr;
  std::uint32_t count = 0, capacity = 0;
};

IntervalList gLists[3];
int gCurrent = 0;
bool gFailed = false;

// Room for n intervals in the list: false (logged) when it cannot grow.
bool Reserve(IntervalList& list, std::uint32_t n) {
  if (n <= list.capacity) return true;
  const std::uint32_t capacity = std::max<std::uint32_t>(n, list.capacity ? 2 * list.capacity : 100);
  auto* grown = static_cast<Interval*>(UmbRealloc(list.items, std::size_t(capacity) * sizeof(Interval)));
  if (!grown) {
    if (!gFailed) UmbLogError(UmbGetOpenStream(), 0, kUmbDetailIntervals);
    gFailed = true;
    return false;
  }
  list.items = grown;
  list.capacity = capacity;
  return true;
}

IntervalList& Current() { return gLists[gCurrent]; }

}  // namespace

void UmbSelectIntervalList(int index) { gCurrent = index == 1 || index == 2 ? index : 0; }

std::uint32_t UmbFindBoundary(std::int32_t t) {
  const IntervalList& list = Current();
  const std::uint32_t n = list.count;
  const auto boundary = [&](std::uint32_t k) { return k % 2 ? list.items[k / 2].end : list.items[k / 2].start; };
  if (n == 0 || t <= boundary(0)) return 0;
  if (t > boundary(2 * n - 1)) return 2 * n;
  if (t == boundary(2 * n - 1)) return 2 * n - 1;
  // The first boundary at or above t (an exact hit is its own position).
  std::uint32_t low = 0, high = 2 * n - 1;
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    if (boundary(middle) < t)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

std::uint32_t UmbInsertInterval(std::int32_t a, std::int32_t b) {
  if (a > b) std::swap(a, b);
  IntervalList& list = Current();
  const std::uint32_t n = list.count;
  if (n == 0) {
    if (!Reserve(list, 1)) return list.count;
    list.items[0] = {a, b};
    return list.count = 1;
  }
  const std::uint32_t pa = UmbFindBoundary(a), pb = UmbFindBoundary(b);
  const std::uint32_t ia = pa / 2, ib = pb / 2;
  Interval* items = list.items;
  if (pa == pb) {
    if (pa % 2 == 1) return n;  // both ends inside one interval
    if (pa > 2 * n - 1 || b < items[ia].start) {
      // In a gap (or after the last): a new interval at ia.
      if (!Reserve(list, n + 1)) return n;
      items = list.items;
      std::memmove(items + ia + 1, items + ia, std::size_t(n - ia) * sizeof(Interval));
      items[ia] = {a, b};
      return list.count = n + 1;
    }
    items[ia].start = a;  // b reaches the next interval's start
    return n;
  }
  // The interval at ia becomes the union of everything from a to b.
  std::uint32_t last = ib;  // the last interval swallowed
  std::int32_t end = b;
  if (pb % 2 == 1 || (pb <= 2 * n - 1 && b >= items[ib].start)) {
    end = items[ib].end;
  } else {
    last = ib - 1;
  }
  if (pa % 2 == 0) items[ia].start = a;
  items[ia].end = end;
  const std::uint32_t swallowed = last - ia;
  std::memmove(items + ia + 1, items + last + 1, std::size_t(n - last - 1) * sizeof(Interval));
  return list.count = n - swallowed;
}

std::uint32_t UmbSubtractInterval(int index, std::int32_t a, std::int32_t b) {
  if (a > b) std::swap(a, b);
  IntervalList& list = gLists[index == 1 || index == 2 ? index : 0];
  const std::uint32_t n = list.count;
  if (n == 0 || b <= list.items[0].start || a >= list.items[n - 1].end) return n;
  // The pieces that stay, written over the list from its start: a split adds one interval, so
  // the room is made first and the list is read from a copy's end backwards.
  if (!Reserve(list, n + 1)) return n;
  Interval* items = list.items;
  std::memmove(items + 1, items, std::size_t(n) * sizeof(Interval));
  std::uint32_t out = 0;
  for (std::uint32_t i = 1; i <= n; ++i) {
    const Interval v = items[i];
    if (b <= v.start || a >= v.end) {
      items[out++] = v;
    } else if (a <= v.start && b >= v.end) {
      // wholly removed
    } else if (a <= v.start) {
      items[out++] = {b, v.end};
    } else if (b >= v.end) {
      items[out++] = {v.start, a};
    } else {
      items[out++] = {v.start, a};
      items[out++] = {b, v.end};
    }
  }
  return list.count = out;
}

void UmbCombineIntervalLists(int mode) {
  UmbSelectIntervalList(0);
  if (mode == 3) {
    IntervalList& whole = gLists[2];
    if (Reserve(whole, 1)) {
      whole.items[0] = {std::min(gUmb.sun.startMs, gUmb.sun.endMs), std::max(gUmb.sun.startMs, gUmb.sun.endMs)};
      whole.count = 1;
    }
    mode = 2;
  }
  const int from = mode == 1 ? 1 : 2, less = mode == 1 ? 2 : 1;
  IntervalList& kept = gLists[from];
  const IntervalList& removed = gLists[less];
  for (std::uint32_t i = 0; i < removed.count && kept.count > 0; ++i)
    UmbSubtractInterval(from, removed.items[i].start, removed.items[i].end);
  for (std::uint32_t i = 0; i < kept.count; ++i) UmbInsertInterval(kept.items[i].start, kept.items[i].end);
}

std::int64_t UmbTotalShadow() {
  std::int64_t total = 0;
  for (std::uint32_t i = 0; i < Current().count; ++i) total += std::int64_t(Current().items[i].end) - Current().items[i].start;
  return total;
}

int UmbGetInterval(std::uint32_t i, std::int32_t* start, std::int32_t* end) {
  if (i >= Current().count) return 0;
  *start = Current().items[i].start;
  *end = Current().items[i].end;
  return 1;
}

std::uint32_t UmbIntervalCount() { return Current().count; }
std::uint32_t UmbIntervalCount(int list) { return gLists[list == 1 || list == 2 ? list : 0].count; }
void UmbClearIntervalList(int list) { gLists[list == 1 || list == 2 ? list : 0].count = 0; }
bool UmbIntervalsFailed() { return gFailed; }
void UmbResetIntervalFailure() { gFailed = false; }

void UmbFreeIntervalLists() {
  for (IntervalList& list : gLists) {
    UmbFree(list.items);
    list = IntervalList{};
  }
  gCurrent = 0;
}

}  // namespace shadowlib
