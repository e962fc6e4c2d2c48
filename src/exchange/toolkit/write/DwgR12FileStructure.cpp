/*
 * Writes what surrounds the entity records of an R12-family file: section markers, tables, block
 * addresses, trailer and file header. The start functions note file positions and reset counts in
 * context->r12, and the record writers then count up. A table record is opened by StartRecord,
 * filled by Put calls in the shared record buffer and closed by FinishRecord, a step that BLOCK
 * records replace with their own. Addresses become known late, so DwgR12PatchBlockAddress returns
 * to a BLOCK record when its block begins, and DwgR12FinishFile, called last, completes the header
 * and closes the file. The output must be open for reading as well as writing.
 */
#include "DwgR12FileStructure.h"

#include <cstdio>
#include <cstring>

#include "Crc16.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR12EntityRecords.h"
#include "DwgR12FileLayout.h"
#include "DwgR12HeaderLayout.h"
#include "DwgR13Tables.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "OutputFile.h"
#include "RecordBuffer.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

constexpr u8 kEntitiesSentinel[16] = {0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30,
                                      0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01};
// Indexed by table number, like r12RecordSizes and tableStarts. DwgR12StartTable writes the 32
// bytes ahead of the first record, and the table's start address lies behind them.
constexpr u8 kTableSentinels[10][32] = {
    {0x3B, 0x91, 0x97, 0xAB, 0x07, 0x91, 0xCC, 0xCF, 0x9C, 0xC1, 0x3E, 0x7A, 0xD5, 0x23, 0x6B, 0xFE,
     0xDB, 0xEF, 0xB3, 0xF0, 0xC7, 0x3E, 0x6D, 0xA6, 0xC9, 0xB6, 0x24, 0x5C, 0x4C, 0x6F, 0x32, 0xCB},
    {0x24, 0x10, 0x4C, 0x0F, 0x38, 0xC1, 0x92, 0x59, 0x36, 0x49, 0xDB, 0xA3, 0xB3, 0x90, 0xCD, 0x34,
     0x0E, 0xC4, 0x64, 0x6F, 0xBB, 0x1D, 0xD3, 0x8B, 0x00, 0x49, 0xC2, 0xEF, 0x18, 0xEA, 0x6F, 0xFB},
    {0xF1, 0x3B, 0x9B, 0x90, 0x44, 0xE2, 0x2C, 0x74, 0xFF, 0xB6, 0x3D, 0x10, 0xE7, 0x15, 0x90, 0x04,
     0xE2, 0x3E, 0xC1, 0x82, 0x43, 0x9F, 0x61, 0x77, 0x50, 0xAB, 0xC7, 0x66, 0x96, 0x00, 0x06, 0x18},
    {0x1D, 0xC1, 0x3E, 0x7D, 0xBC, 0x60, 0x9E, 0x88, 0xAF, 0x54, 0x38, 0x99, 0x69, 0xFF, 0xF9, 0xE7,
     0xAC, 0x90, 0x1A, 0xCA, 0x1C, 0xBD, 0x95, 0x15, 0x16, 0x16, 0x4C, 0x14, 0xCE, 0x18, 0x88, 0xAF},
    {0x53, 0x6F, 0xE5, 0x35, 0xE3, 0x42, 0x6A, 0xEA, 0xE9, 0xE9, 0xB3, 0xEB, 0x31, 0xE7, 0x77, 0x50,
     0xC1, 0x3C, 0xAA, 0x56, 0x68, 0xF4, 0xB4, 0x1E, 0x4B, 0x74, 0xF4, 0x08, 0x42, 0x4D, 0xBF, 0xA5},
    {0x3E, 0xC3, 0x55, 0xA9, 0x97, 0x0B, 0x4B, 0xE1, 0xB4, 0x8B, 0x0B, 0xF7, 0xBD, 0xB2, 0x40, 0x5A,
     0x60, 0x4A, 0xFA, 0x3D, 0x84, 0x90, 0xCC, 0x5B, 0xEF, 0xE7, 0xD6, 0xA5, 0x7F, 0x1E, 0x61, 0xCD},
    {0x9F, 0xB5, 0x05, 0xC2, 0x7B, 0x6F, 0x33, 0xA4, 0x10, 0x18, 0x29, 0x5A, 0x80, 0xE1, 0x9E, 0x32,
     0xF6, 0xED, 0x44, 0x61, 0x2A, 0xDC, 0xE4, 0x7B, 0x4E, 0xB9, 0x2B, 0xBB, 0x66, 0x60, 0x63, 0x8D},
    {0x09, 0x12, 0xBB, 0x9E, 0xD5, 0x23, 0x1B, 0x84, 0xB1, 0x46, 0xD4, 0x44, 0x99, 0x9F, 0x9C, 0x72,
     0xE1, 0x25, 0xC2, 0x50, 0x36, 0x68, 0x6C, 0x0C, 0x3B, 0xD3, 0x5D, 0x56, 0xC1, 0x79, 0x1C, 0x3A},
    {0x1E, 0xDA, 0x3D, 0xAF, 0xC9, 0x97, 0x93, 0xF3, 0xC4, 0x2C, 0xA2, 0xA9, 0x3E, 0x86, 0xE3, 0xC5,
     0xB4, 0x18, 0x3E, 0x42, 0xC9, 0x9F, 0xFF, 0xE5, 0xB6, 0xE2, 0xCB, 0xB3, 0x75, 0xC3, 0xC3, 0xB0},
    {0x4B, 0xE7, 0xC1, 0xBD, 0x36, 0x60, 0x00, 0x1A, 0x49, 0x1D, 0x34, 0x4C, 0x8A, 0x3C, 0x3C, 0x4F,
     0xE0, 0xCA, 0x36, 0x7C, 0xCE, 0xE7, 0x58, 0x6F, 0x2B, 0x7D, 0x74, 0x55, 0x05, 0xF1, 0x44, 0x7F},
};
constexpr u8 kBlocksSentinel[32] = {0x1F, 0x35, 0xC9, 0x83, 0x31, 0x18, 0xA7, 0x90, 0xD4, 0x82, 0x8B,
                                    0xAA, 0xFA, 0x0E, 0xBB, 0x80, 0x72, 0x2B, 0x7D, 0xEC, 0x3E, 0x8C,
                                    0x88, 0x6C, 0x7A, 0x72, 0x0A, 0xFD, 0xC8, 0x6C, 0x84, 0x26};
// Written in one piece, but DwgR12FinishFile places the start of the extras 32 bytes in, so the
// marker serves as two halves that must stay together.
constexpr u8 kBlocksEndSentinel[64] = {
    0x8D, 0xD4, 0x82, 0x13, 0xC1, 0x73, 0x77, 0x93, 0x85, 0x8D, 0xF5, 0x02, 0x37, 0x93, 0x7B, 0xD9,
    0xD5, 0xF9, 0xD3, 0xBB, 0x0A, 0xA9, 0x69, 0xA6, 0xCD, 0x1C, 0x87, 0xC7, 0xEE, 0x80, 0x4B, 0x17,
    0x2A, 0x06, 0x2C, 0x44, 0xF5, 0x56, 0x96, 0x59, 0x32, 0xE3, 0x78, 0x38, 0x11, 0x7F, 0xB4, 0xE8,
    0x29, 0x8D, 0xD1, 0x49, 0xA9, 0x73, 0x1F, 0xEA, 0x99, 0xDE, 0x32, 0xF9, 0x4D, 0x0A, 0xE0, 0x19};
constexpr u8 kTrailerEndSentinel[16] = {0xD6, 0x72, 0x2E, 0xB6, 0x56, 0x8C, 0xE0, 0x15,
                                        0x66, 0x21, 0xCD, 0x06, 0xB2, 0xF5, 0x1F, 0xE6};
// The number that stands for each table in the trailer, by table index. The number 4 is passed
// over, so the fourth table carries 5.
constexpr u16 kTrailerTableNumbers[10] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
// Set in the stored size of the blocks section and, from AC1009 on, in a BLOCK record's address.
// It lies above the 26 bits that kAddressMask keeps, so flag and address do not collide.
constexpr u32 kBlockSizeFlag = 0x40000000;
constexpr u32 kAddressMask = 0x3FFFFFF;
constexpr u8 kDeletedFlag = 0x80;
constexpr int kDashesThatFit = 12;

bool Late(const Drawing* context) { return context->outputVersion >= kVersionAC1009; }

i32 Position(Drawing* context) { return i32(std::ftell(context->output)); }

// Offsets count from the start of the file. C requires a positioning call between a read and a
// write on one stream, so the functions that read a record back and rewrite it must call this in
// between, even when the place is the same.
i16 Seek(Drawing* context, long offset) {
  if (!context->output || std::fseek(context->output, offset, SEEK_SET) != 0)
    return Fail(kErrOutputWriteFailed, "the output file cannot be positioned");
  return 1;
}

// A text in a fixed field: cut to the field, padded with zeros, with no terminator when it fills it.
void PutFixedText(const char* text, u32 size) {
  char field[64] = {};
  // The local field limits a text to 64 bytes. The strnlen below reads no further than the field
  // size, so a name that fills its array without a terminator is fine.
  if (size > sizeof field) size = sizeof field;
  std::memcpy(field, text, strnlen(text, size));
  PutRecordBytes(field, size);
}

// The common start of a table record: 0 when the record is deleted (and nothing more goes in).
bool StartRecord(Drawing* context, int table, u8 flags, const char* name, i16 word, u8 deleted) {
  // The layout up to here fixes later offsets: one flag byte and 32 name bytes make 33, and the
  // AC1009 word brings it to 35. DwgR12PatchBlockAddress and LinkVxRecords rely on these numbers.
  StartR12Record(u32(context->r12RecordSizes[table]));
  const u8 flag = deleted ? u8(flags | kDeletedFlag) : flags;
  PutRecordBytes(&flag, 1);
  if (deleted) return false;
  PutFixedText(name, 32);
  if (Late(context)) PutRecordShort(u16(word));
  return true;
}

i16 FinishRecord(Drawing* context, int table) {
  // The record writers do not look at the results of their appends, so this test is where a
  // missing record buffer turns into a failure.
  if (!gToolkitContext->recordStart) return 0;
  if (!WriteR12Record(context->outputVersion, u16(context->r12RecordSizes[table]), kR12TableSeeds[table], context))
    return 0;
  // Counted only after the write succeeded. Until then the count is the index of the record being
  // written, which DwgR12WriteVxRecord uses to recognise the first one.
  ++context->r12.tableCounts[table];
  return 1;
}

// AC1012 and AC1014 table records are objects of the R13/R14 writer, which keeps its state in
// the context while it writes a file.
bool LaterCode(const Drawing* context) { return context->outputVersion > kVersionAC1009; }

i16 WithR13Writer(const Drawing* context) {
  return context->r13 ? 1 : Fail(kErrOutputWriteFailed, "an AC1012 or AC1014 table record outside an R13/R14 file");
}

// Each VX record after the first whose link L lies in 1 to 49 takes the index of the one whose
// link is L + 1 (0 when none); the header word at 1589 names the one of link 1.
i16 LinkVxRecords(Drawing* context) {
  // The link follows the 35 bytes that StartRecord writes and the four-byte address, which puts it
  // at 39.
  constexpr int kLinkAt = 39;
  constexpr u16 kLastLink = 49;
  constexpr long kFirstViewportWord = 1589;
  const u32 size = u32(context->r12RecordSizes[kR12Vx]);
  const i32 count = context->r12.tableCounts[kR12Vx];
  const long start = context->r12.tableStarts[kR12Vx];
  // Two places more than the last link, so that looking up link 50 as the successor of 49 stays
  // inside the array and finds 0. Index 0 can mean none because the loop below skips record 0.
  u16 byLink[kLastLink + 2] = {};
  // Holds one whole VX record, so the size in r12RecordSizes must not exceed 64.
  u8 record[64];
  // All links are gathered before any record changes, because the rewrite puts an index where the
  // link was. If records 1, 2 and 3 have links 2, 1 and 3, the header word becomes 2, record 2
  // gets 1, record 1 gets 3 and record 3 gets 0.
  for (i32 i = 1; i < count; ++i) {
    if (!Seek(context, start + long(i) * long(size)) || std::fread(record, 1, size, context->output) != size)
      return Fail(kErrOutputWriteFailed, "a VX record cannot be read back");
    const u16 link = u16(record[kLinkAt] | record[kLinkAt + 1] << 8);
    // When two records share a link, the first one in the table claims it.
    if (link >= 1 && link <= kLastLink && !byLink[link]) byLink[link] = u16(i);
  }
  u8 first[2] = {u8(byLink[1]), u8(byLink[1] >> 8)};
  if (!Seek(context, kFirstViewportWord) || !WriteBytes(first, 2, context)) return 0;
  for (u16 link = 1; link <= kLastLink; ++link) {
    if (!byLink[link]) continue;
    const long at = start + long(byLink[link]) * long(size);
    if (!Seek(context, at) || std::fread(record, 1, size, context->output) != size)
      return Fail(kErrOutputWriteFailed, "a VX record cannot be read back");
    const u16 next = byLink[link + 1];
    record[kLinkAt] = u8(next);
    record[kLinkAt + 1] = u8(next >> 8);
    // FinishRecord stamped this record with its old link, so the CRC has to be taken again.
    StoreBlockCrc(record, size, kR12TableSeeds[kR12Vx]);
    if (!Seek(context, at) || !WriteBytes(record, u16(size), context)) return 0;
  }
  return 1;
}

}  // namespace

i16 DwgR12StartEntities(Drawing* context) {
  // From here on entity offsets count from the start of the file, until DwgR12StartBlocks switches
  // them to the blocks section.
  context->r12.inBlocks = 0;
  if (Late(context) && !WriteBytes(kEntitiesSentinel, sizeof kEntitiesSentinel, context)) return 0;
  // The end equals the start for now; DwgR12StartTable moves it when the BLOCK table begins.
  context->r12.entitiesStart = context->r12.entitiesEnd = Position(context);
  return 1;
}

i16 DwgR12StartTable(Drawing* context, int table) {
  // Tables from APPID on exist only from AC1009. For older versions the call succeeds and writes
  // nothing, so the caller need not ask.
  if (table >= kR12AppId && !Late(context)) return 1;
  // The BLOCK table directly follows the entities, so its start is their end. This is taken before
  // the sentinel: at position 9000 in AC1009 the entities end at 9000 and the table starts at
  // 9032.
  if (table == kR12Block) context->r12.entitiesEnd = Position(context);
  if (Late(context) && !WriteBytes(kTableSentinels[table], 32, context)) return 0;
  context->r12.tableStarts[table] = Position(context);
  context->r12.tableCounts[table] = 0;
  return 1;
}

i16 DwgR12StartBlocks(Drawing* context) {
  if (Late(context) && !WriteBytes(kBlocksSentinel, sizeof kBlocksSentinel, context)) return 0;
  context->r12.inBlocks = 1;
  // Taken behind the sentinel. The block addresses and the owner offsets of entities inside blocks
  // are counted from here, so it must be set before either is written.
  context->r12.blocksStart = Position(context);
  return 1;
}

i16 DwgR12WriteBlockRecord(Drawing* source, Drawing* context, const BlockHeader& block, u8 deleted) {
  if (LaterCode(context)) {
    if (!WithR13Writer(context)) return 0;
    // The handle is looked up in the source drawing, not in the one being written. The node must
    // also belong to the source's block list, so the handle of another kind of object ends in
    // kErrBlockNotFound.
    ListNode* node = HandleIndexLookup(&source->index, block.handle);
    if (!node || node->owner != source->lists[kListBlock])
      return Fail(kErrBlockNotFound, "the block is not the drawing's");
    return DwgR13WriteBlockRecordEntry(source, context, block, BlockHeaderOf(node)->extra);
  }
  u8 flags = block.flags;
  // A name starting with an asterisk, such as *U1, sets 0x01 even if the block's own flags lack
  // it. Versions before AC1009 get the two bits of 0x30 cleared.
  if (block.name[0] == '*') flags |= 0x01;
  if (!Late(context)) flags &= u8(~0x30);
  if (StartRecord(context, kR12Block, flags, block.name, 0, deleted) && Late(context)) {
    // Keeps the place at offset 35 for the address, which is known only when the block's entities
    // are reached.
    PutRecordLong(0);
    PutRecordLong(0xFFFFFFFFu);
  }
  // The CRC of an AC1009 BLOCK record is stamped once its address is patched.
  if (!WriteBytes(gToolkitContext->outputBuffer, u16(context->r12RecordSizes[kR12Block]), context)) return 0;
  // Deleted records count as well, so a block's index is its place among all records of the table,
  // as DwgR12PatchBlockAddress expects.
  ++context->r12.tableCounts[kR12Block];
  return 1;
}

i16 DwgR12WriteLayerRecord(Drawing* context, const LayerRecord& layer, i16 linetypeIndex) {
  // The linetype arrives as a finished table index. A deleted layer skips the block and leaves
  // only its flag byte, yet FinishRecord still writes a record of full size, which keeps later
  // indexes right.
  if (StartRecord(context, kR12Layer, layer.flags, layer.name, layer.dwgWord, layer.deleted)) {
    PutRecordShort(u16(layer.colour));
    PutRecordShort(u16(linetypeIndex));
  }
  return FinishRecord(context, kR12Layer);
}

i16 DwgR12WriteStyleRecord(Drawing* context, const TextStyleRecord& style) {
  if (StartRecord(context, kR12Style, style.flags, style.name, style.dwgWord, style.deleted)) {
    PutRecordDouble(style.fixedHeight);
    PutRecordDouble(style.widthFactor);
    PutRecordDouble(style.obliqueAngle);
    PutRecordBytes(&style.generationFlags, 1);
    PutRecordDouble(style.lastHeight);
    PutFixedText(style.fontFile, 64);
    PutFixedText(style.bigFontFile, 64);
  }
  return FinishRecord(context, kR12Style);
}

i16 DwgR12WriteLinetypeRecord(Drawing* context, const LinetypeRecord& linetype) {
  // Later versions go to the R13 writer, but only after the check that its state exists.
  if (LaterCode(context)) return WithR13Writer(context) && DwgR13WriteLinetypeEntry(context, linetype);
  if (StartRecord(context, kR12Linetype, linetype.flags, linetype.name, linetype.dwgWord, linetype.deleted)) {
    PutFixedText(linetype.description, 48);
    PutRecordBytes(&linetype.alignment, 1);
    // A negative count gives no dashes, and lengths after the twelfth are not stored.
    const int dashes = linetype.dashCount < 0 ? 0 : linetype.dashCount > kDashesThatFit ? kDashesThatFit : linetype.dashCount;
    const u8 count = u8(linetype.dashCount < 0 ? 0 : linetype.dashCount > 255 ? 255 : linetype.dashCount);
    PutRecordBytes(&count, 1);
    PutRecordDouble(linetype.patternLength);
    for (int i = 0; i < dashes; ++i) PutRecordDouble(linetype.dashes[i].length);
  }
  return FinishRecord(context, kR12Linetype);
}

i16 DwgR12WriteViewRecord(Drawing* context, const ViewRecord& view) {
  if (StartRecord(context, kR12View, view.flags, view.name, view.dwgWord, view.deleted)) {
    PutRecordDouble(view.height);
    PutRecord2dPoint(view.centre);
    PutRecordDouble(view.width);
    PutRecord3dPoint(view.direction);
    // Before AC1006 a view ends with its direction; target, lens, twist, clipping and mode are
    // stored only from there on.
    if (context->outputVersion >= kVersionAC1006) {
      // The record keeps no second flag byte; its word is 0.
      PutRecordShort(0);
      PutRecord3dPoint(view.target);
      PutRecordDouble(view.lensLength);
      PutRecordDouble(view.twist);
      PutRecordDouble(view.frontClip);
      PutRecordDouble(view.backClip);
      PutRecordShort(u16(view.viewMode));
    }
  }
  return FinishRecord(context, kR12View);
}

i16 DwgR12WriteVportRecord(Drawing* context, const VportRecord& vport) {
  // A record size of 0 means the version has no such table. That is success, and the table's count
  // stays as it is.
  if (context->r12RecordSizes[kR12Vport] == 0) return 1;
  if (StartRecord(context, kR12Vport, vport.flags, vport.name, vport.dwgWord, vport.deleted)) {
    PutRecord2dPoint(vport.lowerLeft);
    PutRecord2dPoint(vport.upperRight);
    PutRecord3dPoint(vport.viewTarget);
    PutRecord3dPoint(vport.viewDirection);
    PutRecordDouble(vport.viewTwist);
    PutRecordDouble(vport.viewHeight);
    PutRecord2dPoint(vport.viewCentre);
    for (double value : {vport.aspectRatio, vport.lensLength, vport.frontClip, vport.backClip}) PutRecordDouble(value);
    for (i16 value : {vport.viewMode, vport.circleZoom, vport.fastZoom, vport.ucsIcon, vport.snapOn, vport.gridOn,
                      vport.snapStyle, vport.snapIsoPair})
      PutRecordShort(u16(value));
    PutRecordDouble(vport.snapRotation);
    PutRecord2dPoint(vport.snapBase);
    PutRecord2dPoint(vport.snapSpacing);
    PutRecord2dPoint(vport.gridSpacing);
  }
  return FinishRecord(context, kR12Vport);
}

i16 DwgR12WriteUcsRecord(Drawing* context, const UcsRecord& ucs) {
  if (context->r12RecordSizes[kR12Ucs] == 0) return 1;
  if (StartRecord(context, kR12Ucs, ucs.flags, ucs.name, ucs.dwgWord, ucs.deleted)) {
    PutRecord3dPoint(ucs.origin);
    PutRecord3dPoint(ucs.xAxis);
    PutRecord3dPoint(ucs.yAxis);
  }
  return FinishRecord(context, kR12Ucs);
}

i16 DwgR12WriteAppIdRecord(Drawing* context, const AppIdRecord& appId) {
  if (!Late(context)) return 1;
  // The result can be ignored, because an APPID record has nothing after its name and word,
  // deleted or not.
  StartRecord(context, kR12AppId, appId.flags, appId.name, appId.dwgWord, appId.deleted);
  return FinishRecord(context, kR12AppId);
}

i16 DwgR12WriteDimStyleRecord(Drawing* context, const DimStyleRecord& d) {
  if (!Late(context)) return 1;
  StartRecord(context, kR12DimStyle, d.flags, d.name, d.dwgWord, 0);
  for (double value : {d.dimscale, d.dimasz, d.dimexo, d.dimdli, d.dimexe, d.dimrnd, d.dimdle, d.dimtp, d.dimtm,
                       d.dimtxt, d.dimcen, d.dimtsz, d.dimaltf, d.dimlfac, d.dimtvp})
    PutRecordDouble(value);
  const u8 bytes[14] = {d.dimtol, d.dimlim, d.dimtih, d.dimtoh, d.dimse1, d.dimse2, d.dimtad,
                        d.dimzin, d.dimalt, d.dimaltd, d.dimtofl, d.dimsah, d.dimtix, d.dimsoxd};
  PutRecordBytes(bytes, sizeof bytes);
  PutFixedText(d.dimpost, 16);
  PutFixedText(d.dimapost, 16);
  // Each block name takes 33 bytes, one more than the 32 of a record's own name, so a 32-character
  // name keeps a zero behind it.
  for (const char* name : {d.dimblk, d.dimblk1, d.dimblk2}) PutFixedText(name, 33);
  for (i16 value : {d.dimclrd, d.dimclre, d.dimclrt}) PutRecordShort(u16(value));
  PutRecordDouble(d.dimtfac);
  PutRecordDouble(d.dimgap);
  return FinishRecord(context, kR12DimStyle);
}

i16 DwgR12WriteVxRecord(Drawing* context, u8 flags, const char* name, u16 status, u8 deleted, i32 viewportAddress) {
  if (!Late(context)) return 1;
  // A status of 0xFFFF is stored as link 0, and a record without a link also loses flag 0x01.
  const u16 link = status == 0xFFFF ? 0 : status;
  if (link == 0) flags &= u8(~0x01);
  // The first record of the table is blank like a deleted one, though it keeps its name: address
  // all ones, link 0. LinkVxRecords skips it by starting at index 1.
  const bool blank = deleted || context->r12.tableCounts[kR12Vx] == 0;
  if (!StartRecord(context, kR12Vx, flags, name, 0, deleted)) {
    // A deleted record keeps only its flag byte before the address.
    const u8 zeros[34] = {};
    PutRecordBytes(zeros, sizeof zeros);
  }
  PutRecordLong(blank ? 0xFFFFFFFFu : u32(viewportAddress));
  PutRecordShort(blank ? 0 : link);
  return FinishRecord(context, kR12Vx);
}

i16 DwgR12PatchBlockAddress(Drawing* context, i32 blockIndex) {
  // Call this when the output stands where the block's first entity will be written, after the
  // BLOCK table is complete: the current position becomes the address.
  const i32 here = Position(context);
  const u32 size = u32(context->r12RecordSizes[kR12Block]);
  const u32 address = u32(here - context->r12.blocksStart) & kAddressMask;
  const long record = long(context->r12.tableStarts[kR12Block]) + long(blockIndex) * long(size);
  u8 bytes[64] = {};
  if (!Seek(context, record)) return 0;
  if (std::fread(bytes, 1, size, context->output) != size) return Fail(kErrOutputWriteFailed, "a BLOCK record cannot be read back");
  // With blocksStart at 12000 and a position of 12500 the address is 500, or 0x1F4. AC1009 stores
  // 0x400001F4, which is F4 01 00 40 at offset 35.
  const u32 stored = Late(context) ? address | kBlockSizeFlag : address;
  const int at = Late(context) ? 35 : 33;
  for (int i = 0; i < 4; ++i) bytes[at + i] = u8(stored >> (8 * i));
  // The only CRC an AC1009 BLOCK record receives, since DwgR12WriteBlockRecord writes it without
  // one.
  if (Late(context)) StoreBlockCrc(bytes, size, kR12TableSeeds[kR12Block]);
  if (!Seek(context, record) || !WriteBytes(bytes, u16(size), context)) return 0;
  // Returns to the block's start so that the next entity does not land in the table.
  return Seek(context, here);
}

i16 DwgR12WriteFakeBlock(Drawing* context, i32 blockIndex) {
  // Writes an empty block, a BLOCK directly followed by its ENDBLK, named after its index: FAKE7
  // for index 7.
  const bool handles = context->outputVersion >= kVersionAC1006 && context->r12.handlesFlag;
  EntityHeader header = EntityHeaderTemplate();
  EntityData data{};
  header.type = kEntityBlock;
  std::snprintf(data.block.name, sizeof data.block.name, "FAKE%d", int(blockIndex));
  if (handles) NextHandle(context, &header.handle);
  if (!DwgR12WriteEntity(context, header, data)) return 0;
  header.type = kEntityEndBlock;
  if (handles) NextHandle(context, &header.handle);
  if (!DwgR12WriteEntity(context, header, data)) return 0;
  // A third handle is drawn and written nowhere, so one call uses up three of them when handles
  // are on.
  Handle passed{};
  if (handles) NextHandle(context, &passed);
  return 1;
}

i16 DwgR12FinishFile(Drawing* context) {
  DwgR12HeaderState& r12 = context->r12;
  const i16 code = context->outputVersion;
  // Taken before anything else is written, because the size of the blocks section and the address
  // of the extras both derive from it.
  const i32 blocksEnd = Position(context);
  i32 extrasStart = blocksEnd;
  if (Late(context)) {
    if (!WriteBytes(kBlocksEndSentinel, sizeof kBlocksEndSentinel, context)) return 0;
    // Points at the second half of the 64-byte marker. With the blocks ending at 20000 the extras
    // start at 20032, the trailer record at 20064, and the address stored at the trailer's end is
    // 20048.
    extrasStart = blocksEnd + 32;
    StartR12Record(kR12TrailerSize);
    PutRecordShort(16);
    PutRecordShort(kR12TrailerSize);
    for (i32 address : {r12.entitiesStart, r12.entitiesEnd, r12.blocksStart, extrasStart}) PutRecordLong(u32(address));
    PutRecordShort(u16(context->header->handling));
    PutRecordBytes(context->header->handseed.bytes, 8);
    PutRecordShort(10);
    // Repeats the table descriptors of the header in the same table order, each led by its number
    // from kTrailerTableNumbers. The count takes two bytes here and four in the header.
    for (int t = 0; t < 10; ++t) {
      PutRecordShort(kTrailerTableNumbers[t]);
      PutRecordShort(u16(context->r12RecordSizes[t]));
      PutRecordShort(u16(r12.tableCounts[t]));
      PutRecordLong(u32(r12.tableStarts[t]));
    }
    PutRecordLong(u32(extrasStart + 16));
    if (!WriteR12Record(code, kR12TrailerSize, kR12TrailerSeed, context)) return 0;
    if (!WriteBytes(kTrailerEndSentinel, sizeof kTrailerEndSentinel, context)) return 0;
  }

  // The file header: the version, the section addresses and the table descriptors.
  auto descriptor = [&](int t) {
    // Ten bytes per table, low byte first: record size in two, count in four, start address in
    // four.
    u8 bytes[10];
    const i32 values[2] = {r12.tableCounts[t], r12.tableStarts[t]};
    bytes[0] = u8(context->r12RecordSizes[t]);
    bytes[1] = u8(u16(context->r12RecordSizes[t]) >> 8);
    for (int v = 0; v < 2; ++v)
      for (int i = 0; i < 4; ++i) bytes[2 + 4 * v + i] = u8(u32(values[v]) >> (8 * i));
    return Seek(context, long(kR12DescriptorOffsets[t])) && WriteBytes(bytes, 10, context);
  };
  if (!Seek(context, 0) || !WriteBytes(kVersionStrings[code], 6, context)) return 0;
  // The fourth value is a size, not an address: blocks from 12000 to 20000 give 8000, stored as
  // 0x40001F40.
  const u32 addresses[6] = {u32(r12.entitiesStart), u32(r12.entitiesEnd), u32(r12.blocksStart),
                            u32(blocksEnd - r12.blocksStart) | kBlockSizeFlag, u32(extrasStart), 0x80000000u};
  if (!Seek(context, 20)) return 0;
  for (u32 address : addresses)
    if (!WriteLong(context, address)) return 0;
  // The number of tables grows with the version, so the descriptors stop at VIEW, at VPORT from
  // AC1006 and at VX from AC1009.
  const int lastTable = code >= kVersionAC1009 ? kR12Vx : code >= kVersionAC1006 ? kR12Vport : kR12View;
  for (int t = 0; t <= lastTable; ++t)
    if (!descriptor(t)) return 0;
  // Nothing of a save fills the AC1006 long at 1304; 0 keeps it defined.
  if (code == kVersionAC1006 && !(Seek(context, kR12OffsetAc1006Field) && WriteLong(context, 0))) return 0;

  // Has to run before the header CRC below, because it still writes a header word.
  if (Late(context) && !LinkVxRecords(context)) return 0;

  // The header block's CRC, over the block as patched.
  if (Late(context)) {
    // The output buffer can be reused, since the trailer it held is already in the file. It must
    // have room for blockLength bytes.
    u8* block = gToolkitContext->outputBuffer;
    const u16 length = r12.blockLength;
    if (!Seek(context, 0) || std::fread(block, 1, length, context->output) != length)
      return Fail(kErrOutputWriteFailed, "the header block cannot be read back");
    StoreBlockCrc(block, length, kR12HeaderCrcSeed);
    if (!Seek(context, 0) || !WriteBytes(block, length, context)) return 0;
  }
  // CloseOutputFile reports success with 0, the reverse of the 1 that these functions return.
  return CloseOutputFile(context) == 0 ? 1 : Fail(kErrOutputWriteFailed, "the output file cannot be closed");
}

}  // namespace toolkit
