// What the program's own plug-ins share until their commands are built: a kind code, a command
// count and command names from a string list of the plug-in file; each command is refused with a
// beep.
#pragma once

#include "Alerts.h"
#include "DPPlugin.h"

template <class Family, long Kind, SInt16 NameList, long Count>
class DPBuiltinPlugin : public Family {
 public:
  static constexpr long kKind = Kind;
  static constexpr SInt16 kCommandNames = NameList;

  long GetCommandCount() const override { return Count; }
  Boolean GetCommandName(long index, StringPtr name) override {
    return DPListCommandName(NameList, Count, index, name);
  }
  void DoCommand(long) override { PortBeep(1); }
  long GetKind() const override { return Kind; }
};
