// The VRML exporter's identity: a 3D export plug-in with two commands (about, export), named by
// string list 8000 of its plug-in file. The commands themselves come with the VRML writers.
#pragma once

#include "DPBuiltinPlugin.h"

class VRMLExporter : public DPBuiltinPlugin<DP3DExportPlugin, 0, 8000, 2> {
 public:
  DPPlugin* Clone() const override;
};
