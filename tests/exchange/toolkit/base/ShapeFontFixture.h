// Shape font files made for the tests: 28 bytes of head, the 16-bit count, the index of shape
// numbers and byte lengths, then the definitions, each beginning with its name.
#pragma once

#include <string>
#include <vector>

#include "ByteReader.h"
#include "ToolkitTypes.h"

namespace toolkittest {

struct Shape {
  toolkit::u16 number;
  std::string definition;  // the name, its 0 byte and the shape's bytes
};

// `count` overrides the count written (to put entries beyond it).
inline std::string ShapeFontFile(const std::vector<Shape>& shapes, int count = -1) {
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  const std::string head = "Velmora test shapes\r\n\x1a";
  out.Bytes(head.data(), head.size());
  out.Zeros(28 - head.size());
  out.U16(unsigned(count < 0 ? int(shapes.size()) : count));
  for (const Shape& shape : shapes) {
    out.U16(shape.number);
    out.U16(unsigned(shape.definition.size()));
  }
  for (const Shape& shape : shapes) out.Bytes(shape.definition.data(), shape.definition.size());
  return std::string(out.bytes().begin(), out.bytes().end());
}

// A shape of that name, its definition padded to `length` bytes.
inline Shape Named(toolkit::u16 number, const std::string& name, std::size_t length = 0) {
  std::string definition = name + std::string(1, '\0') + "\x01\x02";
  if (definition.size() < length) definition.resize(length, '\x07');
  return Shape{number, definition};
}

}  // namespace toolkittest
