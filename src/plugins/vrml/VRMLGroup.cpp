/*
 * Prints the children in the order they were added, each after a comment with its number from 1.
 * The indent rises twice and falls twice, so the caller gets its level back unchanged.
 */
#include "VRMLGroup.h"

#include "VRMLText.h"
#include "VRMLWriterState.h"

std::ostream& VRMLGroup::Write(std::ostream& out, VRMLWriterState& state) {
  out << '\n';
  WriteIndented(state, out, "Group {");
  ++state.indent;
  out << '\n';
  WriteIndented(state, out, "children [ \n");
  ++state.indent;
  for (std::size_t k = 0; k < children.size(); ++k) {
    out << '\n';
    WriteIndented(state, out, "#child ");
    WriteInteger(out, std::int64_t(k + 1));
    children[k]->Write(out, state);
  }
  --state.indent;
  out << '\n';
  WriteIndented(state, out, "] #children\n ");
  --state.indent;
  out << '\n';
  WriteIndented(state, out, "} #Group");
  return out;
}
