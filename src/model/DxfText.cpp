#include "DxfText.h"

#include <charconv>

#include "DETException.h"

namespace dxftext {

char LayerCharacter(unsigned char c) {
  if (c == ' ') return '_';
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-') return char(c);
  return '$';
}

void AppendNumber(std::string& text, double value) {
  // to_chars rounds the exact binary value as printf does; room for the largest double's 309
  // digits. A number always fills the width of five ("0.000"); only inf and nan are padded.
  char number[400];
  const std::to_chars_result end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 3);
  const std::size_t length = std::size_t(end.ptr - number);
  if (length < 5) text.append(5 - length, ' ');
  text.append(number, length);
  text.push_back('\n');
}

void AppendPoint(std::string& text, int firstCode, const Vector3d& point) {
  const double inches[3] = {point.x * kInches, point.y * -kInches, point.z * kInches};
  for (int k = 0; k < 3; ++k) {
    char code[16];
    text.append(code, std::to_chars(code, code + sizeof code, firstCode + 10 * k).ptr);
    text.push_back('\n');
    AppendNumber(text, inches[k]);
  }
}

void AppendVertex(std::string& text, const Vector3d& point, bool flat) {
  text.append("0\nVERTEX\n8\n0\n");
  AppendPoint(text, 10, flat ? Vector3d{point.x, point.y, 0.0} : point);
  text.append("70\n32\n");
}

void WriteText(std::FILE* file, std::string_view text, std::int32_t context) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) ThrowIfOSErr(ioErr, context);
  ThrowIfFileError(file, context);
}

void WriteVertex(std::FILE* file, const Vector3d& p, bool flat) {
  std::string text;
  AppendVertex(text, p, flat);
  std::fwrite(text.data(), 1, text.size(), file);
}

void CheckWrite(int written, std::FILE* file, std::int32_t context) {
  // The stream's own error first: it keeps why (a full disk).
  ThrowIfFileError(file, context);
  if (written < 0) ThrowIfOSErr(ioErr, context);
}

}  // namespace dxftext
