// Waiting for input: how long the backend waits, on what, and the waits counted.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

#include "Events.h"
#include "SdlBackend.h"
#include "SdlBackendImpl.h"
#include "Ticks.h"

namespace vlsdl {

int WaitMs(const WaitCase& c) {
  const auto sooner = [&c](int ms) { return c.dueMs == kNoTimeout ? ms : std::min(ms, c.dueMs); };
  if (!c.buttonPoll) return c.dueMs;
  if (c.shown) return sooner(c.sincePictureMs >= kFrameMs ? 0 : int(kFrameMs - c.sincePictureMs));
  if (!c.quietBefore) return 0;
  return c.buttonHeld ? c.dueMs : sooner(kButtonUpLookMs);
}

int SdlBackend::InputWaitNow() const { return WaitNow(Asker::kEvent, false, WatchedFor(Asker::kEvent)); }

long SdlBackend::WakeCount() const { return impl->wakes; }

SdlBackend::Watched SdlBackend::WatchedFor(Asker asker) const {
  Watched watched;
  if (SignalReader() >= 0) watched.descriptors.push_back(SignalReader());
  // Later starts' requests are taken when the program asks for its next event, and only then
  // watched: a poll would find them there again and again.
  if (asker == Asker::kEvent && impl->options.openRequestWakes)
    impl->options.openRequestWakes(&watched.descriptors, &watched.requestsDue);
  return watched;
}

int SdlBackend::WaitNow(Asker asker, bool shown, const Watched& watched) const {
  if (asker == Asker::kLook) return 0;
  const bool event = asker == Asker::kEvent;
  int due = kNoTimeout;
  const auto until = [&due](std::int64_t ms) {
    const int at = int(std::clamp<std::int64_t>(ms, 0, INT_MAX));
    if (due == kNoTimeout || at < due) due = at;
  };
  // A tick the program asked for that has come already is for its next event (a null event, its
  // idle moment); a poll waits only for one still to come. An event after the tick that was no
  // idle moment (one of a loop of the program's own) leaves it to the next at the display's pace.
  if (UInt32 tick = 0; vlui::NextWake(&tick)) {
    const UInt32 ms = vlclock::MsUntil(tick);
    if (ms > 0)
      until(ms);
    else if (event)
      until(impl->seenTick && impl->tickSeen == tick ? kFrameMs : 0);
  }
  const Uint32 now = SDL_GetTicks();
  if (impl->lateAsk) until(SDL_TICKS_PASSED(now, impl->lateAskAt) ? 0 : std::int64_t(impl->lateAskAt - now));
  if (event && impl->options.snapshotAfterTicks >= 0 && !impl->snapshotTaken)
    until(vlclock::MsUntil(impl->openedAt + UInt32(impl->options.snapshotAfterTicks)));
  if (event && watched.requestsDue != std::chrono::steady_clock::time_point::max())
    until(vlclock::MsLeft(watched.requestsDue));
  WaitCase c;
  c.buttonPoll = !event;
  c.shown = shown;
  c.sincePictureMs = impl->pictureBeforeAt == 0 ? kFrameMs : impl->pictureAt - impl->pictureBeforeAt;
  c.quietBefore = impl->quietPoll;
  c.buttonHeld = vlui::ButtonIsDown() && !impl->releasePending;
  c.dueMs = due;
  return WaitMs(c);
}

void SdlBackend::NoteWake(bool input) {
  ++impl->wakes;
  if (!impl->wakeLog) return;
  std::fprintf(impl->wakeLog, "wake %ld %s\n", impl->wakes, input ? "input" : "time");
  std::fflush(impl->wakeLog);
}

unsigned SdlBackend::InputWaits(int ms, const std::vector<int>& descriptors) {
  SystemAllocations system;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return kWindowInput;
  // The window's connection is watched first, the clipboard's second.
  if (impl->onX) return impl->input.Wait(ms, descriptors);
  // SDL's own wait, on a display it tells nothing of: it watches nothing of the program's.
  if (ms == 0) {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ? kWindowInput : 0;
  }
  if (ms < 0 || ms > kOtherDriverWaitMs) return SDL_WaitEventTimeout(nullptr, kOtherDriverWaitMs) != 0 ? kWindowInput : 0;
  // SDL times its wait on a clock of its own, which may run ahead of the program's: a time asked
  // for is waited for until the program's clock has reached it too.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (int left = ms; left > 0; left = vlclock::MsLeft(until))
    if (SDL_WaitEventTimeout(nullptr, left) != 0) return kWindowInput;
  return 0;
}

}  // namespace vlsdl
