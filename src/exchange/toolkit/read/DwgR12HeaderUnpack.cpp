/*
 * Turns the header block of an R12-family drawing from raw bytes into the drawing's HeaderRecord
 * and header state. The part before the USERI fields is decoded from bytes already in the input
 * buffer; the rest is then read from the file behind them, and the raw record is opened again over
 * both parts. Both passes take their plain variables from one layout table, while table
 * descriptors, index words and fields that depend on version or header length are fetched by their
 * own offsets. The helpers share the context's raw record, so each seeks before it reads.
 */
#include "DwgR12HeaderUnpack.h"

#include <algorithm>
#include <cstring>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12HeaderLayout.h"
#include "RawReaders.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Header lengths at which the late fields are present.
constexpr i32 kUserFieldsAbove = 104;
// Mind the two kinds of limit: this one is inclusive, so a header length of 81 is enough, while
// the Above limits are exclusive, so a length of 159 has no WORLDVIEW and 160 has it.
constexpr i32 kMirrtextFrom = 81;
constexpr i32 kWorldviewAbove = 159;
constexpr i32 kVisretainAbove = 204;

vlcore::ByteReader& Record() { return gToolkitContext->rawRecord; }

// Whether the block read holds the field: blocks end where the file's entities begin, and
// other writers end theirs before the last fields this toolkit writes.
bool Holds(u16 offset, u32 size) { return offset + size <= Record().size(); }

// The word at the offset; the fallback when the block ends before it.
i16 Word(u16 offset, i16 fallback = 0) {
  if (!Holds(offset, 2)) return fallback;
  Record().Seek(offset);
  return Record().S16();
}

// A table descriptor; a block that ends before it leaves the table absent (count 0).
void Table(u16 offset, R12TableDescriptor* table) {
  // Ten bytes: 2 for the record size, 4 for the count, 4 for the start. When they are missing
  // nothing is assigned, so the count is the one the state held before the call.
  if (!Holds(offset, 10)) return;
  Record().Seek(offset);
  table->recordSize = Record().S16();
  table->count = Record().S32();
  table->start = Record().S32();
}

// Copies up to the first zero byte, or all the bytes if there is none, and then adds a zero, so
// the target needs room for length + 1 characters. When the record cannot give the bytes, the
// target keeps its text.
void Text(u16 offset, char* target, u32 length) {
  Record().Seek(offset);
  const unsigned char* bytes = Record().Take(length);
  if (!bytes) return;
  const std::size_t used = strnlen(reinterpret_cast<const char*>(bytes), length);
  std::memcpy(target, bytes, used);
  target[used] = 0;
}

// The member offset and the kind come from the layout table and must match the type of the
// HeaderRecord member, because the value is copied as bare bytes with no check.
void Field(const R12HeaderField& field, HeaderRecord* header) {
  u8* value = reinterpret_cast<u8*>(header) + field.member;
  Record().Seek(field.offset);
  switch (field.kind) {
    case kR12Word: {
      const i16 word = Record().S16();
      std::memcpy(value, &word, 2);
      break;
    }
    case kR12Byte: *value = Record().U8(); break;
    case kR12Double:
    case kR12Point2:
    case kR12Point3:
      for (u32 i = 0; i < R12FieldSize(field) / 8; ++i) {
        const double d = ReadRawDouble();
        std::memcpy(value + 8 * i, &d, 8);
      }
      break;
    case kR12Date: {
      // A braced list is evaluated from left to right, so the first stored long lands in the first
      // four bytes.
      const i32 halves[2] = {Record().S32(), Record().S32()};
      std::memcpy(value, halves, 8);
      break;
    }
    default: Text(field.offset, reinterpret_cast<char*>(value), field.length); break;
  }
}


// Files before AC1009 use another pair of codes for BYLAYER and BYBLOCK. Both pairs are brought to
// the new one, so later code has one pair to test; other indexes pass unchanged.
i16 ReadLinetypeIndex(i16 code) {
  const i16 index = Word(kR12OffsetLinetype);
  const bool late = code >= kVersionAC1009;
  if (index == (late ? kByLayerNew : kByLayerOld)) return kByLayerNew;
  if (index == (late ? kByBlockNew : kByBlockOld)) return kByBlockNew;
  return index;
}

i16 Refuse(const char* reason) { return Fail(kErrR12HeaderBlock, reason); }

}  // namespace

// The range is tested on a field's offset and is half open, so two calls that meet at one offset
// read no field twice. A field the record does not hold whole is passed over and keeps its
// default.
void DwgR12ReadHeaderFields(i16 code, u16 from, u16 to, HeaderRecord* header) {
  int count = 0;
  const R12HeaderField* fields = R12HeaderFields(&count);
  for (int i = 0; i < count; ++i) {
    const R12HeaderField& field = fields[i];
    if (field.offset >= from && field.offset < to && code >= field.firstCode && code <= field.lastCode &&
        Holds(field.offset, R12FieldSize(field)))
      Field(field, header);
  }
}

i16 DwgR12UnpackHeader(Drawing* drawing, HeaderRecord* header, u32 restLength) {
  ToolkitContext& context = *gToolkitContext;
  DwgR12HeaderState& state = drawing->r12;
  const i16 code = drawing->version;
  // This test also guards kR12HeaderBlockLengths, which is indexed by the same code further down.
  if (code < kVersionAC1002 || code > kVersionAC1009) return Refuse("the drawing is not of the R12 family");

  // Up to the USERI fields the block is in the input buffer already.
  BeginRawRecord(kR12HeaderRestStart);
  DwgR12ReadHeaderFields(code, kR12HeaderUnpackStart, kR12HeaderRestStart, header);
  Text(kR12OffsetMenuRest, header->menu + kR12MenuFirstPart, kR12MenuRestPart);
  state.currentLinetype = ReadLinetypeIndex(code);
  if (!RawRecordIntact()) return Refuse("the header block ends early");

  // Such a short AC1002 header stores no user fields, so they are zeroed and the rest of the block
  // is not read.
  if (code == kVersionAC1002 && state.headerLength <= kUserFieldsAbove) {
    std::fill(header->useri, header->useri + 5, i16(0));
    std::fill(header->userr, header->userr + 5, 0.0);
    return 1;
  }
  // The room is what remains behind the part already held, since the read below appends to it.
  if (restLength > kInputBufferSize - kR12HeaderRestStart)
    return Refuse("the header block's rest is longer than the read buffer");
  if (!drawing->file) return Refuse("the header block's rest has no file to come from");
  const u32 got = BufferedFileRead(context.inputBuffer + kR12HeaderRestStart, 1, restLength, drawing->file);
  if (got < restLength) return Refuse("the file ends inside its header block");
  // The record covers both parts from the block's start, so the layout's offsets stay valid for
  // the second pass.
  BeginRawRecord(kR12HeaderRestStart + got);

  // From here on the block is read as far as it goes: a field past its end keeps its default.
  if (Holds(kR12OffsetUseri, 5 * 2 + 5 * 8)) {
    Record().Seek(kR12OffsetUseri);
    for (i16& value : header->useri) value = Record().S16();
    for (double& value : header->userr) value = ReadRawDouble();
  }
  DwgR12ReadHeaderFields(code, kR12HeaderRestStart, kR12HeaderBlockLengths[code], header);

  if (code >= kVersionAC1004) {
    state.mirrtextPresent = state.headerLength >= kMirrtextFrom && Holds(kR12OffsetMirrtext, 2);
    const i16 mirrtext = state.mirrtextPresent ? Word(kR12OffsetMirrtext) : 0;
    // A missing MIRRTEXT and a stored value other than 1 both become 0; mirrtextPresent keeps the
    // missing case apart.
    header->mirrtext = mirrtext == 1 ? 1 : 0;
  }
  if (code >= kVersionAC1006) {
    Table(kR12OffsetUcsTable, &state.located[kLocatedUcs]);
    header->dwgcodepage = code == kVersionAC1009 ? Word(kR12OffsetCodePage) : 0;
    header->handling = Word(kR12OffsetHandling, header->handling);
    if (Holds(kR12OffsetHandseed, 8)) {
      Record().Seek(kR12OffsetHandseed);
      Record().Read(header->handseed.bytes, 8);
    }
    state.handlesFlag = u8(header->handling);
    drawing->handSeed = header->handseed;
    Table(kR12OffsetVportTable, &state.located[kLocatedVport]);
    state.currentUcs = Word(kR12OffsetCurrentUcs, -1);
    // Without a stored WORLDVIEW the start of the VPORT table serves as ac1006Field, so that
    // descriptor has to be read before this point.
    if (state.headerLength <= kWorldviewAbove || !Holds(kR12OffsetWorldview, 2)) {
      header->worldview = 1;
      state.ac1006Field = state.located[kLocatedVport].start;
    } else {
      if (code == kVersionAC1009) {
        Table(kR12OffsetAppIdTable, &state.located[kLocatedAppId]);
      } else {
        Record().Seek(kR12OffsetAc1006Field);
        state.ac1006Field = Record().S32();
      }
      header->worldview = Word(kR12OffsetWorldview);
    }
  }
  if (code == kVersionAC1009) {
    Table(kR12OffsetDimStyleTable, &state.located[kLocatedDimStyle]);
    state.currentDimStyle = Word(kR12OffsetDimStyle, -1);
    state.currentPaperUcs = Word(kR12OffsetPaperUcs, -1);
    state.keptWord = Word(kR12OffsetKeptWord);
    Table(kR12OffsetVxTable, &state.located[kLocatedVx]);
    if (state.headerLength > kVisretainAbove) header->visretain = Word(kR12OffsetVisretain, header->visretain);
    state.blockCrc = u16(Word(kR12OffsetCrc));
  }
  if (!RawRecordIntact()) return Refuse("the header block ends early");
  if (state.firstFlag && state.located[kLocatedVx].count > 0)
    return Refuse("the drawing's first flag is set and the header block counts VX records");
  return 1;
}

}  // namespace toolkit
