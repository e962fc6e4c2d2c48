// What the DXF output tests share: a write session over an ASCII or binary DXF file whose
// number formats are the save's, a new drawing, saving one, the groups of an ASCII DXF text and
// extended data to give records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfGroupOutput.h"
#include "DxfHeaderWriter.h"
#include "DxfReferenceNames.h"
#include "DxfTablesWriter.h"
#include "EntityLists.h"
#include "NewDrawing.h"
#include "OutputFile.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "TempFolder.h"
#include "TempStream.h"
#include "WriterTestSupport.h"
#include "XDataStream.h"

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

// Names the entity's references, then writes it.
inline toolkit::i16 WriteEntity(toolkit::Drawing* source, toolkit::Drawing* context, toolkit::EntityHeader header,
                                toolkit::EntityData data) {
  if (!toolkit::DxfResolveEntityNames(source, context, &header, &data)) return 0;
  return toolkit::DxfWriteEntity(source, context, &header, &data);
}

// A LINE on the source's defaults.
inline void DefaultEntity(toolkit::Drawing* source, toolkit::i16 type, toolkit::EntityHeader* header,
                          toolkit::EntityData* data) {
  header->type = type;
  toolkit::SetEntityDefaults(source, header, data);
}

// The drawing saved as ASCII DXF of the version, as groups; empty when the save failed.
inline DxfGroups SavedGroups(toolkit::Drawing* source, toolkit::i16 version) {
  vltest::TempFolder folder;
  const std::string path = folder.Path("saved.dxf");
  const toolkit::i16 saved = toolkit::SaveDrawing(source, path.c_str(), 1, version, 0, 6, 1, 1);
  EXPECT_EQ(saved, 1) << "error " << toolkit::gToolkitContext->error;
  return saved ? ParseGroups(FileBytes(path)) : DxfGroups{};
}

// The groups of one section (from its name to its ENDSEC).
inline DxfGroups Section(const DxfGroups& groups, const std::string& name) {
  DxfGroups out;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i] != std::pair<int, std::string>{0, "SECTION"} || groups[i + 1].second != name) continue;
    for (std::size_t j = i + 2; j < groups.size() && groups[j] != std::pair<int, std::string>{0, "ENDSEC"}; ++j)
      out.push_back(groups[j]);
  }
  return out;
}

// The handles of a file's records (groups 5; a DIMSTYLE's 105, as its 5 names a block), header
// variables left out, each with the number of times it is given.
inline std::map<std::string, int> HandleUses(const DxfGroups& file) {
  std::map<std::string, int> uses;
  std::string record;
  for (const char* section : {"TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
    for (const auto& [code, value] : Section(file, section)) {
      if (code == 0) record = value;
      if (code == (record == "DIMSTYLE" ? 105 : 5)) ++uses[value];
    }
  return uses;
}

// The records of a section or table: each from its group 0 up to the next.
inline std::vector<DxfGroups> Records(const DxfGroups& groups) {
  std::vector<DxfGroups> records;
  for (const auto& group : groups) {
    if (group.first == 0) records.emplace_back();
    if (!records.empty()) records.back().push_back(group);
  }
  return records;
}

// The first value of the code in a record, "" without one.
inline std::string Value(const DxfGroups& record, int code) {
  for (const auto& group : record)
    if (group.first == code) return group.second;
  return {};
}

// Extended-data groups as the drawing keeps them, and a stream of them.
inline toolkit::XDataGroup XApplication(toolkit::Drawing* drawing, const char* name) {
  toolkit::XDataGroup group{};
  group.code = 1001;
  EXPECT_EQ(toolkit::FindAppIdByName(drawing, name, &group.value.handle), 1);
  return group;
}
inline toolkit::XDataGroup XText(toolkit::i16 code, const char* text) {
  toolkit::XDataGroup group{};
  group.code = code;
  std::snprintf(group.value.text, sizeof group.value.text, "%s", text);
  return group;
}
inline toolkit::XDataGroup XReal(double value) {
  toolkit::XDataGroup group{};
  group.code = 1040;
  group.value.real = value;
  return group;
}
inline toolkit::XDataGroup XPoint(double x, double y, double z) {
  toolkit::XDataGroup group{};
  group.code = 1010;
  group.value.point[0] = x;
  group.value.point[1] = y;
  group.value.point[2] = z;
  return group;
}
inline toolkit::XDataGroup XLong(toolkit::i32 value) {
  toolkit::XDataGroup group{};
  group.code = 1071;
  group.value.longWord = value;
  return group;
}
inline toolkit::TempStream* XDataStreamOf(std::initializer_list<toolkit::XDataGroup> groups) {
  toolkit::TempStream* stream = toolkit::TempStreamNew();
  toolkit::TempStream* writer = toolkit::TempStreamOpenWrite(stream);
  for (toolkit::XDataGroup group : groups) toolkit::WriteXDataGroup(writer, &group);
  toolkit::TempStreamCloseWrite(writer);
  return stream;
}

// The extended data that marks a paper-space VIEWPORT as a drawing's own viewport; the loader
// refuses a paper-space VIEWPORT without extended data.
inline toolkit::TempStream* ViewportXData(toolkit::Drawing* drawing) {
  return XDataStreamOf({XApplication(drawing, "ACAD"), XText(1000, "MVIEW")});
}

}  // namespace toolkittest
