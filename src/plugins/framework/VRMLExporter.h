// The VRML exporter: a 3D export plug-in with two commands named by string list 8000 of its
// plug-in file: 0 shows its about alert (8001), 1 writes the active scene document's model as a
// VRML 2.0 file. The plug-in manager makes it from here; the writing lives with the VRML writers
// in the layer above, which installs it as the program starts (SetExportCommand). Until then the
// export is refused with a beep.
#pragma once

#include "DPBuiltinPlugin.h"

class VRMLExporter : public DPBuiltinPlugin<DP3DExportPlugin, 0, 8000, 2> {
 public:
  static constexpr SInt16 kAboutAlert = 8001;
  static constexpr long kAboutCommand = 0;
  static constexpr long kExportCommand = 1;

  DPPlugin* Clone() const override;
  void GetCompanyString(StringPtr text) const override;
  // "0.1" and two zero characters: five characters in all.
  void GetVersionString(StringPtr text) const override;
  void GetAboutString(StringPtr text) const override;
  Boolean IsCommandChecked(long index) override;
  // 0 the about alert, 1 the export; any other index does nothing.
  void DoCommand(long index) override;

  // The export of command 1, given the plug-in whose document it writes; answers the previous
  // one (null: none, the command is refused).
  using ExportCommand = void (*)(VRMLExporter& exporter);
  static ExportCommand SetExportCommand(ExportCommand command);
};
