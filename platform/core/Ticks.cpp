/*
 * Supplies the tick count from one of two sources, the steady clock since program start or a
 * counter moved by hand. gVirtual picks the source for the calls that read, wait or convert ticks;
 * MsLeft uses the steady clock regardless.
 */
#include "Ticks.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

namespace {
bool gVirtual = false;
UInt32 gVirtualTicks = 0;
const auto gStart = std::chrono::steady_clock::now();
}  // namespace

UInt32 PortTickCount() {
  if (gVirtual) return gVirtualTicks;
  auto elapsed = std::chrono::steady_clock::now() - gStart;
  return UInt32(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 / 1000000);
}

void PortDelay(UInt32 ticks, UInt32* finalTicks) {
  if (gVirtual) {
    gVirtualTicks += ticks;
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(ticks) * 1000000 / 60));
  }
  if (finalTicks) *finalTicks = PortTickCount();
}

namespace vlclock {
void UseVirtualClock(bool on) {
  // Only the switch from the wall clock resets the count; turning it on again keeps the ticks.
  if (on && !gVirtual) gVirtualTicks = 0;
  gVirtual = on;
}
bool IsVirtual() { return gVirtual; }
void Advance(UInt32 ticks) {
  if (gVirtual) gVirtualTicks += ticks;
}
void SetTicks(UInt32 ticks) {
  if (gVirtual) gVirtualTicks = ticks;
}
UInt32 MsUntil(UInt32 ticks) {
  if (gVirtual) return 0;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - gStart).count();
  // The tick count wraps as the clock runs on: the tick asked is the nearest of its value.
  const std::int32_t ahead = std::int32_t(ticks - UInt32(now * 60 / 1000000));
  if (ahead <= 0) return 0;
  // Rounds up twice: from now = 0, tick 1 is reached at 16667 microseconds, so the answer is 17
  // ms.
  const std::int64_t reached = ((now * 60 / 1000000 + ahead) * 1000000 + 59) / 60;
  return UInt32((reached - now + 999) / 1000);
}

int MsLeft(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  return int(std::clamp<std::int64_t>(left, 0, INT_MAX));
}
}  // namespace vlclock
