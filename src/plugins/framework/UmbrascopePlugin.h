// The shadow-analysis plug-in's identity: a view plug-in with six commands (about, the control
// panel, three reports, the settings), named by string list 7000 of its plug-in file. The commands
// themselves come with the shadow analysis.
#pragma once

#include "DPBuiltinPlugin.h"

class UmbrascopePlugin : public DPBuiltinPlugin<DPViewPlugin, 4, 7000, 6> {
 public:
  DPPlugin* Clone() const override;
};
