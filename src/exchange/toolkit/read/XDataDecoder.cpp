/*
 * Turns raw extended-data bytes into one group per call. BeginXDataRead resets the cursor; each
 * DecodeXDataGroup call then builds a reader over the buffer, resumes at the cursor kept in the
 * toolkit context and moves it past the group. R13/R14 DWG data has a second level: a block header
 * comes out as a 1001 group, and the block's start and byte count in the context tell when the
 * next header is due.
 */
#include "XDataDecoder.h"

#include <cstring>

#include "BitReader.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {

namespace {

// The forms differ in how groups 1000, 1001 and 1003 are stored and in whether blocks wrap the
// groups; the other codes are read alike.
enum class XDataForm { kR12Dwg, kDxf, kR13Dwg };

XDataForm FormOf(const Drawing* drawing) {
  if (drawing->fileKind != kFileKindDwg) return XDataForm::kDxf;
  return drawing->version >= kVersionAC1012 ? XDataForm::kR13Dwg : XDataForm::kR12Dwg;
}

// A length byte and that many characters, terminated (destination: 256 bytes). The length is
// 0 to 255.
bool ReadShortText(vlcore::ByteReader& in, char* destination, u16* length) {
  const u8 count = in.U8();
  const unsigned char* text = in.Take(count);
  if (!text) return false;
  std::memcpy(destination, text, count);
  destination[count] = 0;
  if (length) *length = count;
  return true;
}

bool ReadDouble(vlcore::ByteReader& in, double* value) {
  const unsigned char* bytes = in.Take(8);
  if (!bytes) return false;
  *value = CleanDouble(bytes);
  return true;
}

// The group's value from the raw bytes after its code byte; false when they run past the data.
bool ReadValue(vlcore::ByteReader& in, XDataForm form, XDataGroup* group) {
  ToolkitContext& context = *gToolkitContext;
  switch (group->code) {
    case 1000:
      if (form == XDataForm::kR13Dwg) {
        const u8 count = in.U8();
        in.Skip(2);  // the code page
        const unsigned char* text = in.Take(count);
        if (!text) return false;
        std::memcpy(group->value.text, text, count);
        group->value.text[count] = 0;
        group->length = count;
        return true;
      }
      return ReadShortText(in, group->value.text, &group->length);
    case 1001:
    case 1003: {
      const bool application = group->code == 1001;
      // The context has one slot for an application and one for a layer, so the index must be used
      // before another group of the same code is decoded.
      if (form == XDataForm::kR12Dwg) {
        const i16 index = in.S16();
        (application ? context.xdataApplicationIndex : context.xdataLayerIndex) = index;
        return in.ok();
      }
      if (form == XDataForm::kDxf)
        return ReadShortText(in, application ? context.xdataApplicationName : context.xdataLayerName, nullptr);
      if (application) return true;  // R13/R14 names applications only at a block's start
      const unsigned char* bytes = in.Take(8);
      if (!bytes) return false;
      std::memcpy(group->value.handle.bytes, bytes, 8);
      return true;
    }
    case 1002:
      std::strcpy(group->value.text, in.U8() == 0 ? "{" : "}");
      group->length = 1;
      return in.ok();
    case 1004: {
      const u8 count = in.U8();
      const unsigned char* bytes = in.Take(count);
      if (!bytes) return false;
      std::memcpy(group->value.bytes, bytes, count);
      group->length = count;
      return true;
    }
    case 1005: {
      const unsigned char* bytes = in.Take(8);
      if (!bytes) return false;
      std::memcpy(group->value.handle.bytes, bytes, 8);
      return true;
    }
    case 1010:
    case 1011:
    case 1012:
    case 1013:
      return ReadDouble(in, &group->value.point[0]) && ReadDouble(in, &group->value.point[1]) &&
             ReadDouble(in, &group->value.point[2]);
    case 1040:
    case 1041:
    case 1042:
      return ReadDouble(in, &group->value.real);
    case 1070:
      group->value.word = in.S16();
      return in.ok();
    case 1071:
      group->value.longWord = in.S32();
      return in.ok();
    default:
      return true;
  }
}

}  // namespace

void BeginXDataRead(Drawing* drawing) {
  ToolkitContext& context = *gToolkitContext;
  context.xdataReadCursor = 0;
  // A zero count makes the next call read a block header; a count left from an earlier record
  // would make it take the header's bytes for a group.
  if (FormOf(drawing) == XDataForm::kR13Dwg) context.xdataBlockCount = 0;
}

i16 DecodeXDataGroup(Drawing* drawing, XDataGroup* group) {
  ToolkitContext& context = *gToolkitContext;
  const XDataForm form = FormOf(drawing);
  // The announced length may exceed the buffer, so the smaller of the two bounds the reader.
  const u32 limit = context.xdataLength < kObjectBufferSize ? context.xdataLength : kObjectBufferSize;
  if (context.xdataReadCursor >= limit) return 0;
  vlcore::ByteReader in(context.readObjectBuffer, limit, vlcore::ByteOrder::kLittleEndian);
  in.Seek(context.xdataReadCursor);

  if (form == XDataForm::kR13Dwg && context.xdataBlockCount == 0) {
    context.xdataBlockStart = context.xdataReadCursor;
    const u16 size = in.U16();
    // Neither the cursor nor the count has changed, so calls after the end marker stop here again.
    if (!in.ok() || size == 0) return 0;
    const u8 code = in.U8();
    const int count = code & 0x0F;
    const unsigned char* bytes = in.Take(u32(count));
    if (!bytes || count > 8) return 0;  // a Handle has at most 8 bytes
    // The size covers only the groups, so the size field, the code byte and the Handle's bytes are
    // added: size 20 with a 2-byte Handle gives 25, counted from the block's start.
    context.xdataBlockCount = u16(size + 2 + 1 + count);
    group->code = 1001;
    group->length = 8;
    std::memset(group->value.handle.bytes, 0, 8);
    std::memcpy(group->value.handle.bytes + 8 - count, bytes, std::size_t(count));
    context.xdataReadCursor = u32(in.pos());
    return 1;
  }

  // The code byte is signed: 70 gives 1070, while 200 counts as -56 and gives 944, which ReadValue
  // accepts without taking a value.
  group->code = i16(1000 + i8(in.U8()));
  group->length = 0;
  if (!in.ok() || !ReadValue(in, form, group)) {
    context.xdataReadCursor = limit;  // a group that does not fit ends the data
    return 0;
  }
  context.xdataReadCursor = u32(in.pos());
  // Once the block's bytes are used up, the zero count sends the next call to the header branch
  // above.
  if (form == XDataForm::kR13Dwg && context.xdataReadCursor - context.xdataBlockStart >= context.xdataBlockCount)
    context.xdataBlockCount = 0;
  return 1;
}

}  // namespace toolkit
