// The tick clock (sixtieths of a second). The backend drives it: a real window lets it follow
// the wall clock, the headless backend keeps it virtual so runs are repeatable.
#pragma once

#include <chrono>

#include "MacTypes.h"

UInt32 PortTickCount();
// Waits the given ticks (on the virtual clock it only advances) and returns the final count.
void PortDelay(UInt32 ticks, UInt32* finalTicks);

namespace vlclock {
void UseVirtualClock(bool on);
bool IsVirtual();
void Advance(UInt32 ticks);  // virtual clock only
void SetTicks(UInt32 ticks);  // virtual clock only
// The wall clock's milliseconds until the tick count reaches ticks (rounded up, so that it has by
// then); 0 when it has, and always on the virtual clock, which only the backend moves.
UInt32 MsUntil(UInt32 ticks);
// The wall clock's milliseconds from now until that time (rounded up, so that it has come by
// then); 0 once it has.
int MsLeft(std::chrono::steady_clock::time_point until);
}  // namespace vlclock
