// When a point lies in shadow, as sets of time intervals of the regulation day: three lists (the
// main list 0 and the auxiliary lists 1 and 2), each sorted by start, its intervals disjoint and
// not touching. Times are milliseconds of solar time from noon. The lists grow as they need; a
// growth that fails logs error 0 (detail kUmbDetailIntervals) and leaves the list as it was, and
// UmbIntervalsFailed tells the calculation.
#pragma once

#include <cstdint>

namespace shadowlib {

inline constexpr std::uint32_t kUmbDetailIntervals = 48;

// Makes list 1 or 2 current for index 1 or 2, the main list for any other index.
void UmbSelectIntervalList(int index);
// Inserts [min(a, b), max(a, b)] into the current list, merging what it touches: the new count.
std::uint32_t UmbInsertInterval(std::int32_t a, std::int32_t b);
// t's position among the current list's boundaries (start0, end0, start1, ...): even 2i before
// interval i, odd 2i + 1 inside it.
std::uint32_t UmbFindBoundary(std::int32_t t);
// Removes [min(a, b), max(a, b)] from list `list` (0, 1 or 2): its new count.
std::uint32_t UmbSubtractInterval(int list, std::int32_t a, std::int32_t b);
// Lists 1 and 2 combined into the main list (which becomes current): mode 1 list 1 less list 2,
// mode 2 list 2 less list 1, mode 3 the whole period less list 1.
void UmbCombineIntervalLists(int mode);
// The sum of the current list's lengths.
std::int64_t UmbTotalShadow();
// Interval i of the current list; 0 when there is none.
int UmbGetInterval(std::uint32_t i, std::int32_t* start, std::int32_t* end);
// The current list's count, and any list's.
std::uint32_t UmbIntervalCount();
std::uint32_t UmbIntervalCount(int list);
// Empties a list.
void UmbClearIntervalList(int list);
// Whether a list could not grow since UmbResetIntervalFailure; and forgetting it.
bool UmbIntervalsFailed();
void UmbResetIntervalFailure();
// Frees the lists' room (the end of a run).
void UmbFreeIntervalLists();

}  // namespace shadowlib
