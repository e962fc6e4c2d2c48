/*
 * Puts the start of the file and the header variables section into the output, and supplies the
 * framing for bit data as a sized section with its check value. The variables pass through Run
 * into the context's bit writer, and DwgR13WriteSizedSection then takes the finished bytes from
 * that writer's buffer. The viewport pairs, the current viewport and the section's position and
 * size are shared through context->r13. The pairs must be in place before
 * DwgR13FindCurrentViewport, and that call must come before DwgR13WriteHeader, which writes the
 * viewport it stored.
 */
#include "DwgR13Header.h"

#include <cstring>

#include "BitWriter.h"
#include "ByteReader.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "ObjectFrames.h"
#include "OutputFile.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

u8 Bit(bool on, u8 mask) { return on ? mask : 0; }

// One flag byte from eight values, the first the top bit.
i16 WriteFlagByte(std::initializer_list<int> values) {
  // The mask moves one bit down per value, so {1, 0, 0, 1, 0, 0, 0, 0} gives 0x80 + 0x10 = 0x90.
  // After eight values the mask is 0, and a ninth would leave no trace.
  u8 byte = 0;
  u8 mask = 0x80;
  for (int value : values) {
    byte |= Bit(value != 0, mask);
    mask >>= 1;
  }
  return WriteBitRawChar(byte);
}

// The write calls of one run of values; false once any failed.
class Run {
 public:
  // The casts keep the bit pattern of negative values: -1 goes out as 0xFFFF here and as
  // 0xFFFFFFFF in Long.
  Run& Short(int v) { return Check(WriteBitShort(u16(v))); }
  Run& Long(i32 v) { return Check(WriteBitLong(u32(v))); }
  Run& Real(double v) { return Check(WriteBitDouble(v)); }
  Run& Point(const double* p) { return Check(WriteBit3dPoint(p)); }
  Run& Raw2d(const double* p) { return Check(WriteBit2dPoint(p)); }
  Run& Char(int v) { return Check(WriteBitRawChar(u8(v))); }
  Run& Bit(int v) { return Check(WriteBit(v != 0 ? 1 : 0)); }
  Run& Text(const char* t) { return Check(WriteBitText(t)); }
  Run& Ref(const Handle& h, u8 code) { return Check(WriteBitHandle(h, code)); }
  Run& Flags(std::initializer_list<int> values) { return Check(WriteFlagByte(values)); }
  bool ok() const { return ok_; }

 private:
  // A failure is remembered, not acted on: the calls chained after it still run, and a later
  // success does not set ok_ back to true.
  Run& Check(i16 result) {
    if (result != 1) ok_ = false;
    return *this;
  }
  bool ok_ = true;
};

// The order of these calls is the layout of the section: the stream carries no names for its
// values, so a reader finds each by its place. Adding, dropping or moving one value shifts all
// that follow.
bool WriteVariables(Run& w, const HeaderRecord& h, const Drawing& context, const DwgR13WriteState& state) {
  for (double v : h.r13Reals) w.Real(v);
  for (const auto& t : h.r13Texts) w.Text(t);
  w.Long(h.r13Longs[0]).Long(h.r13Longs[1]).Short(h.r13Short);
  // Null when DwgR13FindCurrentViewport settled on none; the handle is written all the same to
  // keep its place in the stream.
  w.Ref(state.currentViewport, kHandleCodeHardPointer);
  // The literal 0 holds the place of the third flag. Without it plinegen would move from 0x10 to
  // 0x20 and the flags after it would shift as well.
  w.Flags({h.dimaso, h.dimsho, 0, h.plinegen, h.orthomode, h.regenmode, h.fillmode, h.qtextmode});
  w.Flags({h.psltscale, h.limcheck, h.blipmode, h.usrtimer, h.skpoly, h.angdir, h.splframe, h.attreq});
  w.Flags({h.attdia, h.mirrtext, h.worldview, 0, h.tilemode, h.plimcheck, h.visretain, h.delobj});
  w.Bit(h.dispsilh).Bit(h.r13Byte);
  for (int v : {int(h.proxygraphics), int(h.dragmode), int(h.treedepth), int(h.lunits), int(h.luprec), int(h.aunits),
                int(h.auprec), int(h.osmode), int(h.attmode), int(h.coords), int(h.pdmode), int(h.pickstyle)})
    w.Short(v);
  for (i16 v : h.useri) w.Short(v);
  for (i16 v : {h.splinesegs, h.surfu, h.surfv, h.surftype, h.surftab1, h.surftab2, h.splinetype, h.shadedge,
                h.shadedif, h.unitmode, h.maxactvp, h.r13Words[0], h.cmljust, h.r13Words[1]})
    w.Short(v);
  for (double v : {h.ltscale, h.textsize, h.tracewid, h.sketchinc, h.filletrad, h.thickness, h.angbase, h.pdsize,
                   h.plinewid})
    w.Real(v);
  for (double v : h.userr) w.Real(v);
  for (double v : {h.chamfera, h.chamferb, h.chamferc, h.chamferd, h.unnamedReal, h.cmlscale, h.celtscale}) w.Real(v);
  w.Text(h.menu);
  for (const i32* date : {h.tdcreate, h.tdupdate, h.tdindwg, h.tdusrtimer}) w.Long(date[0]).Long(date[1]);
  w.Short(h.cecolor);
  // The seed is the next free handle number and not a reference to an object, hence code 0 in
  // place of a pointer or owner code.
  w.Ref(h.handseed, 0);
  const CurrentRecordHandles& c = h.current;
  for (const Handle* handle : {&c.layer, &c.textStyle, &c.linetype, &c.dimStyle, &c.mlineStyle})
    w.Ref(*handle, kHandleCodeHardPointer);
  w.Point(h.pinsbase).Point(h.pextmin).Point(h.pextmax).Raw2d(h.plimmin).Raw2d(h.plimmax).Real(h.pelevation);
  w.Point(h.pucsorg).Point(h.pucsxdir).Point(h.pucsydir).Ref(c.paperUcs, kHandleCodeHardPointer);
  w.Point(h.insbase).Point(h.extmin).Point(h.extmax).Raw2d(h.limmin).Raw2d(h.limmax).Real(h.elevation);
  w.Point(h.ucsorg).Point(h.ucsxdir).Point(h.ucsydir).Ref(c.ucs, kHandleCodeHardPointer);
  w.Flags({h.dimtol, h.dimlim, h.dimtih, h.dimtoh, h.dimse1, h.dimse2, h.dimalt, h.dimtofl});
  w.Bit(h.dimsah).Bit(h.dimtix).Bit(h.dimsoxd).Char(h.dimaltd).Char(h.dimzin).Bit(h.dimsd1).Bit(h.dimsd2);
  w.Char(h.dimtolj).Char(h.dimjust).Char(h.dimfit).Bit(h.dimupt).Char(h.dimtzin).Char(h.dimaltz);
  w.Char(h.dimalttz).Char(h.dimtad);
  for (i16 v : {h.dimunit, h.dimaunit, h.dimdec, h.dimtdec, h.dimaltu, h.dimalttd}) w.Short(v);
  w.Ref(c.dimTextStyle, kHandleCodeHardPointer);
  for (double v : {h.dimscale, h.dimasz, h.dimexo, h.dimdli, h.dimexe, h.dimrnd, h.dimdle, h.dimtp, h.dimtm, h.dimtxt,
                   h.dimcen, h.dimtsz, h.dimaltf, h.dimlfac, h.dimtvp, h.dimtfac, h.dimgap})
    w.Real(v);
  for (const char* t : {h.dimpost, h.dimapost, h.dimblk, h.dimblk1, h.dimblk2}) w.Text(t);
  w.Short(h.dimclrd).Short(h.dimclre).Short(h.dimclrt);
  // The whole array is written, so the order of context.controls is the order of the control
  // handles in the file.
  for (const Handle& control : context.controls) w.Ref(control, kHandleCodeHardOwner);
  w.Ref(context.groupDictionary, kHandleCodeHardPointer).Ref(context.mlineStyleDictionary, kHandleCodeHardPointer);
  w.Ref(context.namedObjectDictionary, kHandleCodeHardOwner);
  w.Ref(context.paperSpaceBlock, kHandleCodeHardPointer).Ref(context.modelSpaceBlock, kHandleCodeHardPointer);
  w.Ref(context.byLayerLinetype, kHandleCodeHardPointer).Ref(context.byBlockLinetype, kHandleCodeHardPointer);
  w.Ref(state.continuousLinetype, kHandleCodeHardPointer);
  return w.ok();
}

}  // namespace

// A linear search in which slot 0 of a pair is the old handle and slot 1 the new one; the first
// match wins. As *out is set on both paths, a caller that must know whether a pair exists has to
// test the result.
i16 DwgR13TranslateHandle(const DwgR13WriteState& state, const Handle& old, Handle* out) {
  for (i16 i = 0; i < state.vxCount; ++i) {
    if (state.vxPairs[i][0] == old) {
      *out = state.vxPairs[i][1];
      return 1;
    }
  }
  *out = old;
  return 0;
}

Handle DwgR13FindCurrentViewport(Drawing* source, Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  // Cleared first, so that each early way out leaves null in the state and not the viewport of an
  // earlier call.
  state.currentViewport = Handle{};
  StorageList* refs = source->lists[kListViewportEntities];
  if (ListCount(refs) < 2) return state.currentViewport;
  for (ListNode* node = ListFirst(refs); node; node = node->next) {
    const auto* ref = reinterpret_cast<const ViewportEntityRef*>(node);
    // The lookup fills the state's scratch header and data, so whatever they held before is lost.
    // An entity that cannot be fetched is passed over in the same way as one whose status is not
    // 1.
    if (!GetEntityByHandle(source, source->paperSpace, ref->handle, state.scratchHeader, state.scratchData) ||
        state.scratchData->viewport.status != 1)
      continue;
    Handle translated{};
    if (DwgR13TranslateHandle(state, ref->handle, &translated)) state.currentViewport = translated;
    // The search ends at the first viewport with status 1 even when it has no pair; later ones are
    // not tried in its place.
    break;
  }
  return state.currentViewport;
}

i16 DwgR13WriteSizedSection(Drawing* context) {
  BitWriterState& bits = context->writer;
  // A flush means that part of the bits has already left the buffer, so the buffer alone no longer
  // holds the section. The spill writer is closed before its stream is freed, and both pointers
  // are cleared so that later use of the bit writer does not meet freed streams.
  if (bits.flushCount != 0 || bits.failed) {
    if (bits.spillWriter) TempStreamCloseWrite(bits.spillWriter);
    TempStreamFree(bits.spill);
    bits.spill = bits.spillWriter = nullptr;
    return Fail(kErrR13Sections, "a section does not fit the bit buffer");
  }
  // A mask of 256 stands for a cursor on a fresh byte; with another mask the byte at the cursor is
  // partly filled and counts as a whole one. With the cursor 10 bytes in, n is 10 in the first
  // case and 11 in the second.
  const u32 n = u32(bits.cursor - bits.buffer) + (bits.mask != 256 ? 1 : 0);
  vlcore::ByteWriter size(vlcore::ByteOrder::kLittleEndian);
  size.U32(n);
  // The second call starts from the result of the first, which gives the same value as one pass
  // over the count and the bytes together.
  u16 crc = Crc16(kObjectCrcSeed, size.bytes().data(), 4);
  crc = Crc16(crc, bits.buffer, n);
  return WriteBytes(size.bytes().data(), 4, context) && WriteBytes(bits.buffer, u16(n), context) &&
         WriteShort(context, crc);
}

i16 DwgR13WriteHeader(Drawing* source, Drawing* context, const HeaderRecord& header) {
  DwgR13WriteState& state = *context->r13;
  const bool r14 = context->outputVersion == kVersionAC1014;
  const u8 locators = r14 ? 5 : 4;
  vlcore::ByteWriter start(vlcore::ByteOrder::kLittleEndian);
  start.Bytes(kVersionStrings[r14 ? kVersionAC1014 : kVersionAC1012], 6);
  for (int i = 0; i < 5; ++i) start.U8(0);
  start.U8(4);
  start.U8(1);
  for (int i = 0; i < 6; ++i) start.U8(0);
  // 6 + 5 + 1 + 1 + 6 = 19 bytes come before the code page. With its 2 bytes and the 4 of the
  // locator count, the locators begin at 25, which is kR13LocatorStart (0x19); a change of width
  // above this point would break the later patching.
  start.U16(u16(header.dwgcodepage));
  start.U32(locators);
  // Each locator takes 9 bytes: its number, then a position and a size that stay zero for now.
  // Four take 36 bytes and five take 45, so the check value after them lies at 61 or at 70.
  for (u8 i = 0; i < locators; ++i) {
    start.U8(i);
    start.U32(0);
    start.U32(0);
  }
  // Keeps two bytes for the check value of the file start, which cannot be known while the
  // locators are still empty.
  start.U16(0);
  start.Bytes(kR13FileHeaderSentinel, 16);
  if (!WriteBytes(start.bytes().data(), u16(start.size()), context)) return 0;

  // Taken before the opening sentinel, so the size noted below covers both sentinels, the count
  // and the CRC: 16 + 4 + n + 2 + 16, or n + 38 for n bytes of variables.
  state.headerStart = OutputPosition(context);
  if (!WriteBytes(kR13HeaderBegin, 16, context)) return 0;
  // Has to come before the first value is written, because DwgR13WriteSizedSection takes
  // everything from the start of the bit buffer up to the cursor as the section.
  StartObjectBits(context);
  Run run;
  WriteVariables(run, header, *context, state);
  if (!DwgR13WriteSizedSection(context) || !WriteBytes(kR13HeaderEnd, 16, context)) return 0;
  state.headerSize = OutputPosition(context) - state.headerStart;
  return 1;
}

}  // namespace toolkit
