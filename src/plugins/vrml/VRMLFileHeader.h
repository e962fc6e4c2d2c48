// The first two lines of every VRML file the exporter writes: the format's own line, then the
// line that names the program that wrote it.
#pragma once

#include "SFNode.h"

class VRMLFileHeader : public SFNode {
 public:
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;
};
