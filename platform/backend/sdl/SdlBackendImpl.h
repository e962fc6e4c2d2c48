// The SDL backend's own state, shared by the files that implement SdlBackend.h.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#if defined(VL_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include "Alerts.h"
#include "SdlBackend.h"

namespace vlsdl {

struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Cursor* cursor = nullptr;
  UInt32 shownCursor = 0;
  long presents = 0;
  // SDL is asked again at lateAskAt (SDL's clock) when lateAsk: kLateEventsMs after input.
  bool lateAsk = false;
  Uint32 lateAskAt = 0;
  // When the last present showed a picture, and the one before it (SDL's clock).
  Uint32 pictureAt = 0, pictureBeforeAt = 0;
  // The last poll of the button found nothing come, and nothing came or was drawn since (WaitMs).
  bool quietPoll = false;
  // The tick the program asked for (vlui::WakeAt) that has come, when it had its next event after
  // it: until the program is done with it (its idle moment) it is looked at again only at the
  // display's pace, not at once in every wait.
  bool seenTick = false;
  UInt32 tickSeen = 0;
  // The waits for input that ended, and VELMORA_WAKE_LOG: a line for each.
  long wakes = 0;
  std::FILE* wakeLog = nullptr;
  // Where SDL shows the window on X, the wait for input watches the window's X connection and
  // the clipboard's.
  bool onX = false;
  XInputWatch input;
  // VELMORA_PRESENT_LOG: every present's rectangles, for tests of the real window.
  std::FILE* presentLog = nullptr;
  Options options;
  UInt32 openedAt = 0;
  bool snapshotTaken = false;
  bool initialised = false;
  // The files of the drop under way, handed on when it is complete.
  std::vector<std::string> dropped;
  bool inDrop = false;
  // A press the program has not polled yet keeps the button down: a press and release that
  // come in one pump would otherwise never be seen by a program that polls the button.
  bool pressSeen = true;
  bool releasePending = false;
  // After a release the mouse stays where the button went up until the program has taken that in:
  // until it asks for its next event, polls the button again after reading it up, or a press
  // comes. A menu is chosen, and a drag ends, where the button was let go, not where the mouse
  // went next in input that came in the same pump. The last move meanwhile is kept.
  bool mouseHeld = false;
  bool upRead = false;
  bool movedWhileHeld = false;
  int heldX = 0, heldY = 0;
  // The modifier keys as of the event being handled. SDL's own state is the one after every
  // event of the pump: a Ctrl+A handled after its Ctrl was let go would lose the Ctrl.
  UInt16 modifiers = 0;
  // The beep: the sound device (opened at the first beep; 0 when there is none).
  SDL_AudioDeviceID audio = 0;
  bool audioTried = false;
  int flashes = 0;
  bool beepInstalled = false;
  vlui::BeepHandler previousBeep;
};

// The reading end of the pipe a signal writes into while the window is open; -1 when there is none.
int SignalReader();

// SDL and the display drivers below it keep some of their allocations for the life of the
// process (and unload before the leak check runs): they are not this program's to check.
struct SystemAllocations {
  SystemAllocations();
  ~SystemAllocations();
  SystemAllocations(const SystemAllocations&) = delete;
  SystemAllocations& operator=(const SystemAllocations&) = delete;
};

inline SystemAllocations::SystemAllocations() {
#if defined(VL_ASAN)
  __lsan_disable();
#endif
}

inline SystemAllocations::~SystemAllocations() {
#if defined(VL_ASAN)
  __lsan_enable();
#endif
}

}  // namespace vlsdl
