// The Group node of a scene group: its members' nodes as children, in group order.
#pragma once

#include <memory>
#include <vector>

#include "SFNode.h"

class VRMLGroup : public SFNode {
 public:
  void AddChild(std::unique_ptr<SFNode> child) { children.push_back(std::move(child)); }
  std::size_t ChildCount() const { return children.size(); }
  SFNode* Child(std::size_t index) const { return children[index].get(); }

  // "Group {", "children [ ", each child after "#child" and its number, "] #children", "} #Group".
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

 private:
  std::vector<std::unique_ptr<SFNode>> children;
};
