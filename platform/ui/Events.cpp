#include "Events.h"

#include <cstdint>
#include <deque>
#include <utility>

#include "QuickDraw.h"
#include "Ticks.h"
#include "Windows.h"

namespace {
std::deque<EventRecord> gQueue;
Point gMouse;
Boolean gButton = false;
UInt16 gModifiers = 0;
vlui::EventSource* gSource = nullptr;
vlui::EventGenerator gGenerator = nullptr;
UInt32 gDoubleClickTicks = 30;
std::vector<long> gCommands;
// The earliest wake-up asked (WakeAt), when one is.
bool gWakeAsked = false;
UInt32 gWakeTick = 0;
// The earliest wake-up asked, still to come, after the one above had passed: a loop without an idle
// moment asks its own ticks there (a menu scrolling while the mouse rests on its strip).
bool gComingAsked = false;
UInt32 gComingTick = 0;
// While a loop that takes only some events asks for more (a point picked with a click), or polls
// the input: it has no idle moment, so a tick that has passed is no longer one to wake it for.
bool gAskedForSome = false;
bool gChangeWithoutEvent = false;

bool TickPassed(UInt32 tick) { return std::int32_t(PortTickCount() - tick) >= 0; }
// Whether a wake-up is asked whose tick has come.
bool WakeTickPassed() { return gWakeAsked && TickPassed(gWakeTick); }
bool ComingTickHolds() { return gComingAsked && !TickPassed(gComingTick); }

bool Matches(const EventRecord& e, SInt16 mask) {
  return e.what < 16 && (UInt16(mask) & (1u << e.what)) != 0;
}

void MakeNull(EventRecord* event) {
  if (!event) return;
  *event = EventRecord{};
  event->what = nullEvent;
  event->when = PortTickCount();
  event->where = gMouse;
  event->modifiers = gModifiers;
}

std::deque<EventRecord>::iterator FindFirst(SInt16 mask) {
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it)
    if (Matches(*it, mask)) return it;
  return gQueue.end();
}

// What the program asks for while the source refills the queue or is polled (a poll is a loop's,
// with no idle moment); as it was after, as the refill may run a loop of its own (files dropped on
// the window are opened) or end the program.
class AskingFor {
 public:
  explicit AskingFor(SInt16 mask) : before_(std::exchange(gAskedForSome, mask != everyEvent)) {}
  ~AskingFor() { gAskedForSome = before_; }
  AskingFor(const AskingFor&) = delete;
  AskingFor& operator=(const AskingFor&) = delete;

 private:
  bool before_;
};

void Poll(vlui::PollKind kind) {
  if (!gSource) return;
  const AskingFor asking(0);
  gSource->PollFor(kind);
}

// The window manager's activate and update events.
Boolean Generate(SInt16 mask, EventRecord* event, Boolean remove) {
  if (!gGenerator) return false;
  EventRecord e;
  if (!gGenerator(mask, &e, remove)) return false;
  e.when = PortTickCount();
  e.where = gMouse;
  if (e.what != activateEvt) e.modifiers = gModifiers;
  if (event) *event = e;
  return true;
}

// The first event of the mask, in the toolbox's order: activations, then the queue, then
// updates. Input that came while a window's activation was pending goes to that window, not to
// the one that was active before (a key equivalent or a menu right after a document opened or
// closed).
Boolean Next(SInt16 mask, EventRecord* event, Boolean remove) {
  if (Generate(SInt16(mask & activMask), event, remove)) return true;
  auto it = FindFirst(mask);
  if (it == gQueue.end()) return Generate(mask, event, remove);
  if (event) *event = *it;
  if (remove) gQueue.erase(it);
  return true;
}

Boolean Look(SInt16 mask, EventRecord* event) {
  Poll(vlui::PollKind::kEvents);
  if (Next(mask, event, false)) return true;
  MakeNull(event);
  return false;
}
}  // namespace

Boolean PortGetNextEvent(SInt16 mask, EventRecord* event) {
  if (Next(mask, event, true)) return true;
  if (gSource) {
    {
      const AskingFor asking(mask);
      gSource->Refill();
    }
    if (Next(mask, event, true)) return true;
  }
  MakeNull(event);
  // The program's idle moment: what it asked to be woken for by now is done with.
  // A tick asked after it that is still to come holds on.
  if (mask == everyEvent && WakeTickPassed()) {
    gWakeAsked = ComingTickHolds();
    gWakeTick = gComingTick;
    gComingAsked = false;
  }
  return false;
}

Boolean PortEventAvail(SInt16 mask, EventRecord* event) { return Look(mask, event); }

Boolean PortPeekEvent(SInt16 mask, EventRecord* event) { return Look(mask, event); }

void PortFlushEvents(SInt16 mask, SInt16 stopMask) {
  // A command is the frame's message, not input a flush throws away: a quit posted while a
  // splash screen waits for its click still ends the run.
  for (auto it = gQueue.begin(); it != gQueue.end();) {
    if (Matches(*it, stopMask)) break;
    if (Matches(*it, mask) && it->what != commandEvt)
      it = gQueue.erase(it);
    else
      ++it;
  }
}

Boolean PortButton() {
  Poll(vlui::PollKind::kButton);
  return gButton;
}

Boolean PortMouseButton() { return PortButton(); }
Boolean PortMouseDown() { return PortButton(); }

Boolean PortStillDown() {
  if (!PortButton()) return false;
  return FindFirst(mUpMask) == gQueue.end();
}

Boolean PortWaitMouseUp() {
  Boolean down = PortButton();
  auto up = FindFirst(mUpMask);
  if (up != gQueue.end()) {
    gQueue.erase(up);
    return false;
  }
  return down;
}

UInt32 PortDoubleClickTicks() { return gDoubleClickTicks; }
UInt32 PortGetDblTime() { return gDoubleClickTicks; }
UInt32 PortGetCaretTime() { return 32; }

WindowRecord* PortEventWindow(const EventRecord* event) {
  if (!event || (event->what != updateEvt && event->what != activateEvt)) return nullptr;
  return vlui::WindowFromId(event->message);
}

void PortGetMouse(Point* where) {
  Poll(vlui::PollKind::kMouse);
  if (!where) return;
  *where = gMouse;
  // The mouse in the current port's local coordinates, as tracking loops expect.
  PortGlobalToLocal(where);
}

UInt32 PortKeyMessage(unsigned char c) {
  UInt32 code = 0;
  switch (c) {
    case kReturnChar:
      code = kReturnKeyCode;
      break;
    case kEnterChar:
      code = kEnterKeyCode;
      break;
    case kTabChar:
      code = kTabKeyCode;
      break;
    case kEscapeChar:
      code = kEscapeKeyCode;
      break;
    case kBackspaceChar:
      code = kBackspaceKeyCode;
      break;
    case kDeleteChar:
      code = kForwardDeleteKeyCode;
      break;
    case kLeftArrowChar:
      code = kLeftArrowKeyCode;
      break;
    case kRightArrowChar:
      code = kRightArrowKeyCode;
      break;
    case kUpArrowChar:
      code = kUpArrowKeyCode;
      break;
    case kDownArrowChar:
      code = kDownArrowKeyCode;
      break;
    case kHomeChar:
      code = kHomeKeyCode;
      break;
    case kEndChar:
      code = kEndKeyCode;
      break;
    case kPageUpChar:
      code = kPageUpKeyCode;
      break;
    case kPageDownChar:
      code = kPageDownKeyCode;
      break;
    default: break;
  }
  return UInt32(c) | (code << 8);
}

Boolean PortIsCommandPeriod(unsigned char character, UInt16 modifiers) {
  return character == '.' && (modifiers & cmdKey) != 0;
}

void PortExitToShell(int status) { throw vlui::ExitToShellSignal{status}; }

namespace vlui {

void PostEvent(const EventRecord& event) {
  if (gQueue.size() >= kEventQueueCapacity) gQueue.pop_front();
  gQueue.push_back(event);
  if (gQueue.back().when == 0) gQueue.back().when = PortTickCount();
}

void PostEvent(UInt16 what, UInt32 message, UInt16 modifiers) {
  EventRecord e;
  e.what = what;
  e.message = message;
  e.where = gMouse;
  e.modifiers = modifiers;
  PostEvent(e);
}

void PostCommand(long command) { PostEvent(commandEvt, UInt32(command), gModifiers); }

std::size_t PendingEventCount() { return gQueue.size(); }

void ResetEvents() {
  gQueue.clear();
  gMouse = Point{};
  gButton = false;
  gModifiers = 0;
  gWakeAsked = false;
  gComingAsked = false;
  gChangeWithoutEvent = false;
}

void SetMouse(Point where) { gMouse = where; }
void SetButton(Boolean down) { gButton = down; }
Boolean ButtonIsDown() { return gButton; }
void SetModifiers(UInt16 modifiers) { gModifiers = modifiers; }
UInt16 CurrentModifiers() { return gModifiers; }

EventSource* SetEventSource(EventSource* source) {
  EventSource* old = gSource;
  gSource = source;
  return old;
}

EventSource* CurrentEventSource() { return gSource; }

namespace {
bool Take(bool* flag) {
  const bool was = *flag;
  *flag = false;
  return was;
}
}  // namespace

void WakeAt(UInt32 ticks) {
  // The earliest tick has passed and waits for the idle moment: one still to come is kept beside it.
  if (WakeTickPassed() && !TickPassed(ticks)) {
    if (!ComingTickHolds() || std::int32_t(ticks - gComingTick) < 0) gComingTick = ticks;
    gComingAsked = true;
    return;
  }
  if (!gWakeAsked || std::int32_t(ticks - gWakeTick) < 0) gWakeTick = ticks;
  gWakeAsked = true;
}

bool NextWake(UInt32* ticks) {
  if (!gWakeAsked) return false;
  UInt32 tick = gWakeTick;
  if (gAskedForSome && WakeTickPassed()) {
    if (!ComingTickHolds()) return false;
    tick = gComingTick;
  }
  if (ticks) *ticks = tick;
  return true;
}

void NoteChangeWithoutEvent() { gChangeWithoutEvent = true; }

bool TakeChangeWithoutEvent() { return Take(&gChangeWithoutEvent); }

void NoteCommand(long command) { gCommands.push_back(command); }
const std::vector<long>& CommandLog() { return gCommands; }
void ClearCommandLog() { gCommands.clear(); }

void SetDoubleClickTicks(UInt32 ticks) { gDoubleClickTicks = ticks; }

void SetEventGenerator(EventGenerator generator) { gGenerator = generator; }

}  // namespace vlui
