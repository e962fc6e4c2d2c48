// The plug-in manager as the application holds it, until the plug-in framework is built: it
// finds no plug-ins, builds no menus and declines every command. It notes what is offered, so
// that nothing passing through is lost.
#pragma once

#include <vector>

#include "MacTypes.h"

// The plug-ins' menus (none yet).
struct PluginMenuList {
  std::vector<SInt16> menuIds;
};

class DPPluginManager {
 public:
  // Would scan the plug-in folder; there are no plug-ins to find.
  void Init() {}
  // Would append the plug-ins' menus; there are none.
  void BuildPluginMenus(PluginMenuList*) {}
  // True when a plug-in handled the command: never, unless a test installed an answer.
  Boolean DoCommand(long command);

  const std::vector<long>& OfferedCommands() const { return offered_; }
  // A test's answer to the commands offered (null: decline all); answers the previous one.
  using CommandAnswer = Boolean (*)(long command);
  static CommandAnswer SetCommandAnswerForTest(CommandAnswer answer);

 private:
  std::vector<long> offered_;
};
