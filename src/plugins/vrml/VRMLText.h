// The pieces of text every VRML node writes: indentation and numbers. Floating-point values are
// written as "%g" writes them (six significant digits, the shorter of fixed and scientific
// notation), single-precision values widened first; integers in decimal.
#pragma once

#include <cstdint>
#include <ostream>

class VRMLWriterState;

// One tab per indent level of the state, then the stream is flushed; a flush that fails marks
// the stream bad.
void WriteIndent(const VRMLWriterState& state, std::ostream& out);
// The indentation, then the text.
void WriteIndented(const VRMLWriterState& state, std::ostream& out, const char* text);
void WriteNumber(std::ostream& out, double value);
void WriteInteger(std::ostream& out, std::int64_t value);
// The three numbers separated by single spaces.
void WritePoint3(std::ostream& out, float x, float y, float z);
void WriteIndexTriple(std::ostream& out, std::uint32_t a, std::uint32_t b, std::uint32_t c);
