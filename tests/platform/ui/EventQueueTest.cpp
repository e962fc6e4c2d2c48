// The event queue and the event source.
#include <gtest/gtest.h>

#include <vector>

#include "Events.h"
#include "Ticks.h"

namespace {

class EventQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlclock::UseVirtualClock(true);
    vlui::ResetEvents();
    vlui::SetEventSource(nullptr);
  }
  void TearDown() override {
    vlui::SetEventSource(nullptr);
    vlui::SetEventGenerator(nullptr);
    vlui::ResetEvents();
    vlclock::UseVirtualClock(false);
  }
};

std::vector<UInt16> TakeAll(SInt16 mask) {
  std::vector<UInt16> kinds;
  EventRecord e;
  while (PortGetNextEvent(mask, &e)) kinds.push_back(e.what);
  return kinds;
}

TEST_F(EventQueueTest, EventsComeInOrderByMask) {
  vlclock::SetTicks(100);
  vlui::PostEvent(mouseDown, 0, shiftKey);
  vlui::PostEvent(keyDown, 'a' | (12 << 8), cmdKey);
  vlui::PostEvent(mouseUp, 0, 0);
  vlui::PostCommand(2001);
  EventRecord e;
  ASSERT_TRUE(PortGetNextEvent(keyDownMask, &e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & charCodeMask, UInt32('a'));
  EXPECT_EQ((e.message & keyCodeMask) >> 8, 12u);
  EXPECT_EQ(e.modifiers, cmdKey);
  EXPECT_EQ(e.when, 100u);
  ASSERT_TRUE(PortGetNextEvent(commandMask, &e));
  EXPECT_EQ(e.message, 2001u);
  EXPECT_EQ(TakeAll(everyEvent), (std::vector<UInt16>{mouseDown, mouseUp}));
}

TEST_F(EventQueueTest, NoEventGivesANullEventWithTheCurrentState) {
  vlclock::SetTicks(42);
  vlui::SetMouse(Point{10, 20});
  vlui::SetModifiers(optionKey);
  vlui::PostEvent(keyDown, 'x', 0);
  EventRecord e;
  EXPECT_FALSE(PortGetNextEvent(mDownMask, &e));
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_EQ(e.when, 42u);
  EXPECT_EQ(e.where, (Point{10, 20}));
  EXPECT_EQ(e.modifiers, optionKey);
  EXPECT_EQ(vlui::PendingEventCount(), 1u);
}

TEST_F(EventQueueTest, LookingLeavesTheEventAndFlushingStopsAtTheStopMask) {
  vlui::PostEvent(keyDown, 'a', 0);
  vlui::PostEvent(mouseDown, 0, 0);
  vlui::PostEvent(keyDown, 'b', 0);
  vlui::PostEvent(mouseUp, 0, 0);
  vlui::PostEvent(keyDown, 'c', 0);
  EventRecord e;
  ASSERT_TRUE(PortEventAvail(mDownMask, &e));
  EXPECT_EQ(e.what, mouseDown);
  ASSERT_TRUE(PortPeekEvent(everyEvent, &e));
  EXPECT_EQ(e.message, UInt32('a'));
  EXPECT_EQ(vlui::PendingEventCount(), 5u);
  // Key events are discarded up to the mouse-up; the one after it stays.
  PortFlushEvents(keyDownMask, mUpMask);
  EXPECT_EQ(TakeAll(everyEvent), (std::vector<UInt16>{mouseDown, mouseUp, keyDown}));
  vlui::PostEvent(keyDown, 'a', 0);
  vlui::PostCommand(1);
  vlui::PostEvent(mouseDown, 0, 0);
  PortFlushEvents(everyEvent, 0);
  // Input goes; the frame's command stays.
  EXPECT_EQ(TakeAll(everyEvent), (std::vector<UInt16>{commandEvt}));
}

// The toolbox's order: a pending activation comes before input already queued (which belongs to
// the newly active window), and updates come after it. Looking sees the same order.
TEST_F(EventQueueTest, ActivationsComeBeforeQueuedInputAndUpdatesAfterIt) {
  static std::vector<UInt16> made;
  made = {activateEvt, activateEvt, updateEvt};
  vlui::SetEventGenerator([](SInt16 mask, EventRecord* event, Boolean remove) -> Boolean {
    for (auto it = made.begin(); it != made.end(); ++it) {
      if (!(UInt16(mask) & (1u << *it))) continue;
      *event = EventRecord{};
      event->what = *it;
      if (remove) made.erase(it);
      return true;
    }
    return false;
  });
  vlui::PostEvent(keyDown, 'w', cmdKey);
  vlui::PostEvent(mouseDown, 0, 0);
  EventRecord e;
  ASSERT_TRUE(PortEventAvail(everyEvent, &e));
  EXPECT_EQ(e.what, activateEvt);
  ASSERT_TRUE(PortEventAvail(mDownMask | updateMask, &e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(TakeAll(everyEvent), (std::vector<UInt16>{activateEvt, activateEvt, keyDown, mouseDown, updateEvt}));
}

TEST_F(EventQueueTest, AFullQueueDropsItsOldestEvent) {
  for (std::size_t i = 0; i < vlui::kEventQueueCapacity + 5; ++i) vlui::PostEvent(keyDown, UInt32(i), 0);
  EXPECT_EQ(vlui::PendingEventCount(), vlui::kEventQueueCapacity);
  EventRecord e;
  PortGetNextEvent(everyEvent, &e);
  EXPECT_EQ(e.message, 5u);
}

TEST_F(EventQueueTest, TheSourceIsAskedOnlyForTheNextEventAndPolledOtherwise) {
  struct Source : vlui::EventSource {
    int refills = 0, polls = 0;
    void Refill() override {
      ++refills;
      vlui::PostEvent(keyDown, 'r', 0);
    }
    void Poll() override { ++polls; }
  } source;
  vlui::SetEventSource(&source);
  vlui::PostEvent(mouseDown, 0, 0);
  EventRecord e;
  EXPECT_FALSE(PortEventAvail(keyDownMask, &e));  // looking never pulls input
  EXPECT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_EQ(source.refills, 0);  // the queue had an event
  EXPECT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.message, UInt32('r'));
  EXPECT_EQ(source.refills, 1);
  vlui::SetButton(true);
  EXPECT_TRUE(PortButton());
  EXPECT_TRUE(PortMouseButton());
  EXPECT_EQ(source.polls, 3);
}

// A wake-up the program asks for (a caret's next blink) holds, the earliest of them, until the
// program has its idle moment at or after it: a null event for every kind of event. A loop of its
// own that asks for some kinds only, or an event that comes, is none.
TEST_F(EventQueueTest, AWakeUpHoldsUntilTheProgramIsIdleAfterIt) {
  UInt32 tick = 0;
  EXPECT_FALSE(vlui::NextWake(&tick));
  vlclock::SetTicks(100);
  vlui::WakeAt(140);
  vlui::WakeAt(120);
  vlui::WakeAt(130);
  ASSERT_TRUE(vlui::NextWake(&tick));
  EXPECT_EQ(tick, 120u);
  EventRecord e;
  EXPECT_FALSE(PortGetNextEvent(everyEvent, &e));  // idle before its time
  EXPECT_TRUE(vlui::NextWake(&tick));
  vlclock::SetTicks(125);
  EXPECT_FALSE(PortGetNextEvent(mUpMask, &e));
  EXPECT_TRUE(vlui::NextWake(&tick));
  vlui::PostEvent(keyDown, 'k', 0);
  EXPECT_TRUE(PortGetNextEvent(everyEvent, &e));
  EXPECT_TRUE(vlui::NextWake(&tick));
  EXPECT_FALSE(PortGetNextEvent(everyEvent, &e));
  EXPECT_FALSE(vlui::NextWake(&tick));
}

// A loop that waits for some kinds of event only (a point picked with a click) has no idle moment:
// a wake-up whose tick has passed is not one its source waits for, or it would wake it at every
// pass; one still to come is. The program's next idle moment still has it.
TEST_F(EventQueueTest, ALoopForSomeEventsIsNotWokenForATickPassed) {
  struct Source : vlui::EventSource {
    std::vector<bool> wakes;
    void Refill() override { wakes.push_back(vlui::NextWake(nullptr)); }
  } source;
  vlui::SetEventSource(&source);
  vlclock::SetTicks(100);
  vlui::WakeAt(120);
  EventRecord e;
  EXPECT_FALSE(PortGetNextEvent(mDownMask | keyDownMask, &e));  // to come: waited for
  vlclock::SetTicks(121);
  EXPECT_FALSE(PortGetNextEvent(mDownMask | keyDownMask, &e));  // passed: not
  EXPECT_TRUE(vlui::NextWake(nullptr));
  EXPECT_FALSE(PortGetNextEvent(everyEvent, &e));  // the idle moment
  EXPECT_EQ(source.wakes, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(vlui::NextWake(nullptr));
}

// A loop with no idle moment (the mouse held on a menu's scroll strip, polling the button; a menu
// let go on its title, waiting for some events) that asks for its own ticks after one asked earlier
// has passed is woken for each of them; the passed one waits for the idle moment, and a tick still
// to come then holds on after it.
TEST_F(EventQueueTest, ALoopWithoutIdleIsWokenForTheTicksItAsksAfterOnePassed) {
  struct Source : vlui::EventSource {
    std::vector<long> wakes;  // the tick each wait is woken by, -1 for none
    void Note() {
      UInt32 tick = 0;
      wakes.push_back(vlui::NextWake(&tick) ? long(tick) : -1);
    }
    void Refill() override { Note(); }
    void PollFor(vlui::PollKind) override { Note(); }
  } source;
  vlui::SetEventSource(&source);
  vlclock::SetTicks(100);
  vlui::WakeAt(120);  // a caret's blink
  vlclock::SetTicks(121);
  vlui::WakeAt(124);  // the loop's own steps
  PortButton();
  EventRecord e;
  EXPECT_FALSE(PortGetNextEvent(mDownMask | keyDownMask, &e));
  vlclock::SetTicks(125);
  PortButton();  // its step passed: none until it asks the next
  vlui::WakeAt(127);
  PortButton();
  EXPECT_FALSE(PortGetNextEvent(everyEvent, &e));  // the idle moment, for the blink
  PortButton();                                    // the step still to come holds on
  vlclock::SetTicks(128);
  EXPECT_FALSE(PortGetNextEvent(everyEvent, &e));
  PortButton();
  EXPECT_EQ(source.wakes, (std::vector<long>{124, 124, -1, 127, 120, 127, 127, -1}));
}

TEST_F(EventQueueTest, ExitToShellCarriesItsStatus) {
  try {
    PortExitToShell(3);
  } catch (const vlui::ExitToShellSignal& signal) {
    EXPECT_EQ(signal.status, 3);
  }
}

}  // namespace
