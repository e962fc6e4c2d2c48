// The summary at the end of an exported VRML file: comment lines with the state's counts of the
// nodes written and of the objects that could not be, then "#EOF".
#pragma once

#include "SFNode.h"

class VRMLFileTrailer : public SFNode {
 public:
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;
};
