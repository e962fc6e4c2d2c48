// The base of every VRML node the exporter writes: a node writes its own text, at the indent
// level of the writer state it is given, and answers the stream.
#pragma once

#include <ostream>

class VRMLWriterState;

class SFNode {
 public:
  SFNode() = default;
  SFNode(const SFNode&) = delete;
  SFNode& operator=(const SFNode&) = delete;
  virtual ~SFNode() = default;

  // Writes nothing here; each kind of node writes its text.
  virtual std::ostream& Write(std::ostream& out, VRMLWriterState& state) { return out; }
};
