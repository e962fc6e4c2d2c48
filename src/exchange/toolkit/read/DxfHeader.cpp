#include "DxfHeader.h"

#include <cstring>

#include "CodePages.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfGroups.h"
#include "FileHead.h"
#include "HeaderRecord.h"
#include "Objects.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// A text into a field of `size` bytes, cut to fit.
void CopyCut(char* field, int size) {
  const char* text = DxfGroupText();
  const std::size_t length = std::strlen(text);
  const std::size_t n = length < std::size_t(size - 1) ? length : std::size_t(size - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

template <typename Value>
void Put(u8* field, Value value) {
  std::memcpy(field, &value, sizeof value);
}

i16 CodePageIndex(const char* name) {
  for (int i = 0; i < kCodePageNameCount; ++i)
    if (CompareNameNoCase(CodePageName(i), name) == 0) return i16(i);
  return 0;
}

// Stores the value group by the row's kind and reads the group after it (after a point's y and
// z when they come); whether a group is then current.
bool StoreVariable(Drawing* drawing, HeaderRecord* header, const HeaderDescriptor& row) {
  const DxfGroup& group = gToolkitContext->group;
  u8* field = reinterpret_cast<u8*>(header) + row.offset;
  switch (row.kind) {
    case kHeaderByte: *field = u8(DxfGroupInteger()); break;
    case kHeaderShort: Put(field, i16(DxfGroupInteger())); break;
    case kHeaderReal: Put(field, DxfGroupReal()); break;
    case kHeaderPoint2d:
    case kHeaderPoint3d:
      Put(field, DxfGroupReal());
      if (!DxfReadGroup(drawing)) return false;
      if (group.code == 20) {
        Put(field + 8, DxfGroupReal());
        if (!DxfReadGroup(drawing)) return false;
      }
      if (row.kind == kHeaderPoint3d && group.code == 30) {
        Put(field + 16, DxfGroupReal());
        if (!DxfReadGroup(drawing)) return false;
      }
      return true;
    case kHeaderText: CopyCut(reinterpret_cast<char*>(field), row.lengthOrElement); break;
    case kHeaderDate: {
      // A Julian date: the day number and the milliseconds of its fraction.
      const double value = DxfGroupReal();
      i32 day = 0, milliseconds = 0;
      if (value > -2147483648.0 && value < 2147483648.0) {
        day = i32(value);
        milliseconds = i32((value - day) * 86400000.0);
      }
      Put(field, day);
      Put(field + 4, milliseconds);
      break;
    }
    case kHeaderShortElement: Put(field + 2 * row.lengthOrElement, i16(DxfGroupInteger())); break;
    case kHeaderRealElement: Put(field + 8 * row.lengthOrElement, DxfGroupReal()); break;
    case kHeaderHandle: {
      Handle handle{};
      const char* text = DxfGroupText();
      while (*text == ' ' || *text == '\t') ++text;
      HexToHandle(text, &handle);
      Put(field, handle);
      break;
    }
    case kHeaderCodePage: Put(field, CodePageIndex(DxfGroupText())); break;
    default: break;
  }
  return DxfReadGroup(drawing) == 1;
}

}  // namespace

i16 DxfReadHeaderVariable(Drawing* drawing, HeaderRecord* header) {
  ToolkitContext& context = *gToolkitContext;
  const DxfGroup& group = context.group;
  bool current = DxfReadGroup(drawing) == 1;
  while (current && !DxfGroupIs(0, "ENDSEC")) {
    // A variable's name: its group 9 text without the "$"; longer names than the buffer's are
    // none of the tables'.
    const HeaderDescriptor* row = nullptr;
    bool contextName = false;
    if (group.code == 9 && group.textLength > 0) {
      char name[64];
      std::strncpy(name, DxfGroupText() + 1, sizeof name - 1);
      name[sizeof name - 1] = 0;
      UpperCaseName(name);
      row = FindHeaderDescriptor(name);
      if (!row && (row = FindContextNameDescriptor(name)) != nullptr) contextName = true;
    }
    if (!row) {
      current = DxfReadGroup(drawing) == 1;
      continue;
    }
    if (!DxfReadGroup(drawing)) {
      current = false;
      break;
    }
    if (contextName) {
      CopyCut(context.headerNames[row->offset], row->lengthOrElement);
      current = DxfReadGroup(drawing) == 1;
    } else {
      current = StoreVariable(drawing, header, *row);
    }
  }
  if (!current) return group.refused ? 0 : Fail(kErrDxfHeaderVariable, "the file ends inside its HEADER section");

  if (std::strncmp(header->acadver, "AC2.1", 5) == 0) std::strcpy(header->acadver, "AC1002");
  drawing->version = VersionCodeFromString(header->acadver);
  if (drawing->version < 0 && IsNewerVersion(header->acadver)) {
    // A file of a later version keeps the layout of AC1014 files (classes, handles, objects):
    // read as one, what the reader knows of it comes in; its own stamp is kept to be told.
    std::memcpy(drawing->newerVersion, header->acadver, 6);
    drawing->newerVersion[6] = 0;
    drawing->version = kVersionAC1014;
    std::strcpy(header->acadver, kVersionStrings[kVersionAC1014]);
  } else if (drawing->version < 0) {
    drawing->version = kVersionAC1009;
    std::strcpy(header->acadver, kVersionStrings[kVersionAC1009]);
  }

  for (i16& reference : context.headerReferences) reference = 0;
  const char* linetype = context.headerNames[kNameCelType];
  if (CompareNameNoCase(linetype, "BYLAYER") == 0) context.headerReferences[kNameCelType] = kByLayerNew;
  if (CompareNameNoCase(linetype, "BYBLOCK") == 0) context.headerReferences[kNameCelType] = kByBlockNew;
  return 1;
}

}  // namespace toolkit
