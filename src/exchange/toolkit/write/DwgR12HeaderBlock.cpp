/*
 * Assembles the header block as a byte image in the toolkit's output buffer and hands it to the
 * record writer. DwgR12WriteHeaderBlock builds it in layers: the constants, then the variables
 * listed in a field table, then the values placed one by one from the header record and
 * context->r12. BlockFiller turns each value into bytes at its offset. The current-record indexes
 * must already stand in context->r12, since no Handle is looked up here.
 */
#include "DwgR12HeaderBlock.h"

#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12HeaderLayout.h"
#include "RecordBuffer.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Indexed by the version code, so the order of the five entries must follow the codes 0 to 4.
constexpr u8 kVersionBytes[5] = {0x72, 0x7A, 0x81, 0xA0, 0xCD};
constexpr double kConstantAt15C = 1.4117214163822525;
constexpr double kConstantsAt53F[4] = {412148564080.0, 1.0, 1.0, 1.0};
constexpr u16 kIdentityOffset = 0x251;
constexpr u16 kPrototypeOffset = 0x53F;

// Numbers are stored byte by byte, low byte first, so odd offsets such as 0x251 raise no alignment
// question. The block is borrowed, and keeping the offsets inside it is up to the caller.
class BlockFiller {
 public:
  explicit BlockFiller(u8* block) : block_(block) {}
  // Keeps the low 16 bits: 0x1234 becomes 34 12, and -1 becomes FF FF.
  void Word(u16 offset, i32 value) {
    block_[offset] = u8(value);
    block_[offset + 1] = u8(u32(value) >> 8);
  }
  void Long(u16 offset, i32 value) {
    for (int i = 0; i < 4; ++i) block_[offset + i] = u8(u32(value) >> (8 * i));
  }
  void Double(u16 offset, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) block_[offset + i] = u8(bits >> (8 * i));
  }
  // Copies at most room characters and no terminator; the bytes after a shorter text stay as they
  // were.
  void Text(u16 offset, const char* text, u32 room) {
    const std::size_t length = strnlen(text, room);
    std::memcpy(block_ + offset, text, length);
  }
  // A descriptor takes ten bytes: the record size as a word, then the count and the start as
  // longs.
  void Table(u16 offset, const R12TableDescriptor& table) {
    Word(offset, table.recordSize);
    Long(offset + 2, table.count);
    Long(offset + 6, table.start);
  }
  // Finds the variable by its byte position inside HeaderRecord, so field.kind must agree with the
  // member's real type. The values are read with memcpy because the pointer is a plain byte
  // pointer.
  void Field(const R12HeaderField& field, const HeaderRecord& header) {
    const u8* value = reinterpret_cast<const u8*>(&header) + field.member;
    auto at = [value](int i) {
      double d;
      std::memcpy(&d, value + 8 * i, 8);
      return d;
    };
    switch (field.kind) {
      case kR12Word: {
        i16 word;
        std::memcpy(&word, value, 2);
        Word(field.offset, word);
        break;
      }
      case kR12Byte: block_[field.offset] = *value; break;
      case kR12Double: Double(field.offset, at(0)); break;
      case kR12Point2:
      case kR12Point3:
        for (int i = 0; i < (field.kind == kR12Point2 ? 2 : 3); ++i) Double(u16(field.offset + 8 * i), at(i));
        break;
      case kR12Date: {
        i32 halves[2];
        std::memcpy(halves, value, 8);
        Long(field.offset, halves[0]);
        Long(u16(field.offset + 4), halves[1]);
        break;
      }
      default: Text(field.offset, reinterpret_cast<const char*>(value), field.length); break;
    }
  }

 private:
  u8* block_;
};

// The fixed parts that do not come from the drawing.
void FillConstants(BlockFiller& put, u8* block, i16 code) {
  // Six characters without a terminator; the bytes set next begin at 0x0C.
  std::memcpy(block, kVersionStrings[code], 6);
  block[0x0C] = code >= kVersionAC1003 ? 1 : 0;
  block[0x0D] = 3;
  block[0x0F] = 5;
  block[0x11] = kVersionBytes[code];
  put.Word(0x14C, 15);
  put.Double(0x15C, kConstantAt15C);
  // Before AC1006 the 18 doubles at 0x251 are two identity matrices; from it on they are 0.
  if (code <= kVersionAC1004)
    for (int i = 0; i < 18; ++i) put.Double(u16(kIdentityOffset + 8 * i), i % 9 % 4 == 0 ? 1.0 : 0.0);
  put.Word(0x317, 100);
  // In AC1009 the same offset opens the APPID descriptor, so the fixed word is limited to AC1006.
  if (code == kVersionAC1006) put.Word(kR12OffsetAppIdTable, 33);
  if (code == kVersionAC1009) {
    for (int i = 0; i < 4; ++i) put.Double(u16(kPrototypeOffset + 8 * i), kConstantsAt53F[i]);
    block[0x55F] = 0x6D;
  }
}

// Exchanges the two markers that LinetypeIndexOfHandle gives for the special linetypes for the
// indexes the context holds for them; ordinary positions pass through.
i16 WrittenLinetypeIndex(const Drawing& context, i16 index) {
  if (index == kByLayerNew) return context.byLayerIndex;
  if (index == kByBlockNew) return context.byBlockIndex;
  return index;
}

}  // namespace

i16 DwgR12WriteHeaderBlock(Drawing* context, const HeaderRecord* header) {
  const i16 code = context->outputVersion;
  // The check comes first because the code indexes the version bytes, the version strings and the
  // block lengths.
  if (code < kVersionAC1002 || code > kVersionAC1009)
    return Fail(kErrOutputWriteFailed, "a header block is written only for the R12-family versions");
  if (!StartR12Record(kR12HeaderZeroed)) return 0;
  u8* block = gToolkitContext->outputBuffer;
  BlockFiller put(block);
  FillConstants(put, block, code);

  // Each field carries the first and last version code it belongs to, both inclusive. The writes
  // further down come later, so they win wherever they share an offset with a field.
  int count = 0;
  const R12HeaderField* fields = R12HeaderFields(&count);
  for (int i = 0; i < count; ++i)
    if (code >= fields[i].firstCode && code <= fields[i].lastCode) put.Field(fields[i], *header);

  const DwgR12HeaderState& state = context->r12;
  put.Text(kR12OffsetMenuStart, header->menu, kR12MenuFirstPart);
  const std::size_t menuLength = strnlen(header->menu, sizeof header->menu);
  // The second part is touched only when the name runs past the first; otherwise the pointer would
  // start at or beyond the end of the text. Characters beyond both parts are dropped.
  if (menuLength > kR12MenuFirstPart)
    put.Text(kR12OffsetMenuRest, header->menu + kR12MenuFirstPart, kR12MenuRestPart);
  put.Word(kR12OffsetCurrentLayer, state.currentLayer);
  put.Word(kR12OffsetTextStyle, state.currentTextStyle);
  put.Word(kR12OffsetLinetype, WrittenLinetypeIndex(*context, state.currentLinetype));
  for (int i = 0; i < 5; ++i) put.Word(u16(kR12OffsetUseri + 2 * i), header->useri[i]);
  for (int i = 0; i < 5; ++i) put.Double(u16(kR12OffsetUserr + 8 * i), header->userr[i]);
  if (code >= kVersionAC1004) put.Word(kR12OffsetMirrtext, header->mirrtext);
  if (code >= kVersionAC1006) {
    put.Table(kR12OffsetUcsTable, state.located[kLocatedUcs]);
    if (code == kVersionAC1009) put.Word(kR12OffsetCodePage, header->dwgcodepage);
    put.Word(kR12OffsetHandling, header->handling);
    // Kept in the context as well as in the block. Codes before AC1006 do not reach this line and
    // leave the flag as it was.
    context->r12.handlesFlag = u8(header->handling);
    if (header->handling) std::memcpy(block + kR12OffsetHandseed, header->handseed.bytes, 8);
    put.Table(kR12OffsetVportTable, state.located[kLocatedVport]);
    put.Word(kR12OffsetCurrentUcs, state.currentUcs);
    // The AC1006 long at 0x518 has no source a save could fill; 0 keeps it defined.
    if (code == kVersionAC1009) put.Table(kR12OffsetAppIdTable, state.located[kLocatedAppId]);
    put.Word(kR12OffsetWorldview, header->worldview);
  }
  if (code == kVersionAC1009) {
    put.Table(kR12OffsetDimStyleTable, state.located[kLocatedDimStyle]);
    put.Word(kR12OffsetDimStyle, state.currentDimStyle);
    put.Word(kR12OffsetPaperUcs, state.currentPaperUcs);
    put.Table(kR12OffsetVxTable, state.located[kLocatedVx]);
    put.Word(kR12OffsetVisretain, header->visretain);
  }

  // The length is noted before the write, so it is set even when the write then fails.
  const u16 length = kR12HeaderBlockLengths[code];
  context->r12.blockLength = length;
  return WriteR12Record(code, length, kR12HeaderCrcSeed, context);
}

}  // namespace toolkit
