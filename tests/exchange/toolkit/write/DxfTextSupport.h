// What the DXF output tests share: a write session over an ASCII or binary DXF file whose
// number formats are the save's, and the groups of an ASCII DXF text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DxfGroupOutput.h"
#include "WriterTestSupport.h"

namespace toolkittest {

// A write session for DXF: kind 1 ASCII, 2 binary; the save's number formats (0, 6, 1).
class DxfSession : public WriteSession {
 public:
  explicit DxfSession(toolkit::i16 version = 6, toolkit::u8 kind = 1) : WriteSession(version, kind) {
    toolkit::DxfBuildNumberFormats(0, 6, 1);
    toolkit::gDxfEntityVersion = version;
  }
};

using DxfGroups = std::vector<std::pair<int, std::string>>;

// The groups of an ASCII DXF text (lines ended by CR LF): code, value; codes trimmed.
inline DxfGroups ParseGroups(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  DxfGroups groups;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) groups.emplace_back(std::stoi(lines[i]), lines[i + 1]);
  return groups;
}

// The header variable names (groups 9), in order.
inline std::vector<std::string> VariableNames(const DxfGroups& groups) {
  std::vector<std::string> names;
  for (const auto& [code, value] : groups)
    if (code == 9) names.push_back(value);
  return names;
}

// The groups after the variable up to the next variable or group 0.
inline DxfGroups VariableGroups(const DxfGroups& groups, const std::string& name) {
  DxfGroups out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].first != 9 || groups[i].second != name) continue;
    for (std::size_t j = i + 1; j < groups.size() && groups[j].first != 9 && groups[j].first != 0; ++j)
      out.push_back(groups[j]);
    break;
  }
  return out;
}

inline std::vector<int> Codes(const DxfGroups& groups) {
  std::vector<int> codes;
  for (const auto& group : groups) codes.push_back(group.first);
  return codes;
}

}  // namespace toolkittest

#include "Drawing.h"
#include "NewDrawing.h"

namespace toolkittest {

// A new drawing (every default record) for the time of a test; the writers' caches emptied as
// at the start of a file. Declare it after the session, so that it is closed first.
class NewDrawingFixture {
 public:
  NewDrawingFixture() : drawing_(toolkit::NewDrawing(nullptr)) {
    EXPECT_NE(drawing_, nullptr);
    if (drawing_) toolkit::ResetWriterState(drawing_);
  }
  ~NewDrawingFixture() {
    if (drawing_) toolkit::CloseDrawing(drawing_);
  }
  NewDrawingFixture(const NewDrawingFixture&) = delete;
  NewDrawingFixture& operator=(const NewDrawingFixture&) = delete;
  toolkit::Drawing* get() const { return drawing_; }
  toolkit::Drawing* operator->() const { return drawing_; }

 private:
  toolkit::Drawing* drawing_;
};

}  // namespace toolkittest
