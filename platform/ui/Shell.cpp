// The frame's glue: start-up, the toolbox globals, frame messages and settings.
#include "Shell.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "Events.h"
#include "Menus.h"
#include "Screen.h"

namespace {
// Connects the frame's calls to the virtual screen: start-up makes it if needed, the frame's end
// shuts it down, and menu identifiers become posted commands. Settings and the message watcher
// last as long as the program.
std::map<long, long> gSettings;
PortDebugMessageWatcher gDebugMessageWatcher = nullptr;
}  // namespace

long PortStartup(const void*) { return 0; }

long PortInitToolbox(void*) {
  if (!vlui::ScreenReady()) vlui::InitScreen();
  return vlui::ScreenReady() ? 0 : 102;
}

long PortToolboxReady() { return vlui::ScreenReady() ? 1 : 0; }

void PortSetHelpFile(const char*, const char*) {}

void PortFrameDestroyed() { vlui::ShutdownScreen(); }

void PortMenuCommand(UInt32 identifier) {
  if (identifier == 0xFFFF) {
    vlui::PostCommand(1);  // the quit command
    return;
  }
  SInt16 menuID = SInt16(identifier >> 8), item = SInt16(identifier & 0xFF);
  MenuHandle menu = PortGetMenuHandle(menuID);
  // Items count from 1, so a low byte of 0 posts nothing.
  if (!menu || item < 1 || item > PortCountMenuItems(menu)) return;
  SInt32 command = PortGetMenuItemCommandID(menu, item);
  // An item without a command ID posts its menu and item packed and negated: 0x8103 is menu 129,
  // item 3, posted as -8454147. The UInt16 cast stops a negative menu ID from spreading its sign.
  vlui::PostCommand(command ? command : -((long(UInt16(menuID)) << 16) | item));
}

Boolean PortDefaultWindowMessage(void*, UInt32, unsigned long, long, long* result) {
  if (result) *result = 0;
  return false;
}

long PortCall154(long group, long setting, long value) {
  // Group 2, setting 5 gives key 0x20005; a first call answers 0.
  long key = (group << 16) ^ setting;
  long previous = gSettings.count(key) ? gSettings[key] : 0;
  gSettings[key] = value;
  return previous;
}

void PortDebugMessage(const char* text) {
  if (!text) return;
  if (std::getenv("VELMORA_DEBUG")) std::fprintf(stderr, "%s\n", text);
  if (gDebugMessageWatcher) gDebugMessageWatcher(text);
}

PortDebugMessageWatcher PortSetDebugMessageWatcher(PortDebugMessageWatcher watcher) {
  return std::exchange(gDebugMessageWatcher, watcher);
}
