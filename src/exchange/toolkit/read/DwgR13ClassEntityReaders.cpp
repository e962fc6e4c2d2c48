// The class-based entities of R13/R14 files: OLE2FRAME, LWPOLYLINE, HATCH and IMAGE by their
// layouts, every other class kept as its data bits and handle references.
#include <cstring>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13EntityReaders.h"
#include "DwgR13ObjectReaders.h"
#include "DwgR13ReadParts.h"
#include "EntityRecords.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

using internal::CountFits;
using internal::NoStream;
using internal::StreamOut;

double Real() { return internal::ReadReal(); }

// The stated length is checked against the object before a stream is opened. The data then go to
// the stream piece by piece, while their first bytes are also kept in memory for the corners.
i16 ReadOle2Frame(Ole2FrameData& ole) {
  ole.version = i16(ReadBitShort());
  const u32 length = ReadBitLong();
  if (length > 0x7FFFFFFF || !CountFits(length, 8, "an OLE2FRAME's data are longer than the object")) return 0;
  ole.dataLength = i32(length);
  if (length == 0) return 1;
  StreamOut out(&ole.data);
  if (!out.ok()) return NoStream();
  std::vector<u8> head;
  u8 piece[4096];
  for (u32 left = length; left > 0;) {
    const u32 n = left < sizeof piece ? left : u32(sizeof piece);
    ReadBitBytes(piece, n);
    // The first piece either has 50 bytes or more and fills the head at once, or is shorter and is
    // also the last piece, so this insert runs once.
    if (head.size() < 50) head.insert(head.end(), piece, piece + (n < 50 ? n : 50));
    // Pieces of at most 4096 bytes fit the stream's signed 16-bit count.
    TempStreamWrite(out.get(), piece, i16(n));
    left -= n;
  }
  // The frame's corners lie in the data's first bytes, as stored.
  if (head.size() >= 50) {
    // Two bytes are passed over and 48 bytes of little-endian doubles follow, which makes the 50
    // bytes tested for. With shorter data the corners keep their defaults.
    vlcore::ByteReader bytes(head.data() + 2, 48, vlcore::ByteOrder::kLittleEndian);
    for (double& v : ole.upperLeft) v = bytes.F64();
    for (double& v : ole.lowerRight) v = bytes.F64();
  }
  return 1;
}

// The file stores columns: all points, then all bulges, then all width pairs. The record's stream
// wants the values vertex by vertex, so the columns are first held in memory and then interleaved.
i16 ReadLwPolyline(EntityHeader* h, LwPolylineData& lw) {
  lw.flags = ReadBitShort();
  // The flag bits tell which optional fields are stored. They have no positions of their own, so a
  // field read out of order or without its bit would shift everything behind it.
  if (lw.flags & kLwConstantWidth) lw.constantWidth = Real();
  if (lw.flags & 0x08) lw.elevation = Real();
  if (lw.flags & 0x02) h->thickness = Real();
  if (lw.flags & 0x01) DwgR13ReadExtrusion(h->extrusion);
  const u32 count = ReadBitLong();
  const u32 bulges = (lw.flags & kLwBulges) ? ReadBitLong() : 0;
  const u32 widths = (lw.flags & kLwWidths) ? ReadBitLong() : 0;
  // A column announced without values is no column.
  if (bulges == 0) lw.flags = u16(lw.flags & ~kLwBulges);
  if (widths == 0) lw.flags = u16(lw.flags & ~kLwWidths);
  // A column must have one entry for each vertex, because the loop below indexes the bulges and
  // widths by vertex number.
  if ((bulges != 0 && bulges != count) || (widths != 0 && widths != count)) {
    ReportToCallback(kReasonInconsistentData);
    return Fail(kErrR13Sections, "a LWPOLYLINE counts bulges or widths other than its vertices");
  }
  // A vertex takes 128 bits for its two raw doubles, at least 2 for a bulge and at least 4 for two
  // widths. With both columns, 100 vertices need 13400 bits. The check comes before the vectors
  // are sized by the count.
  if (count > 0x7FFFFFFF ||
      !CountFits(count, 128 + (bulges ? 2 : 0) + (widths ? 4 : 0), "a LWPOLYLINE counts more vertices than its data hold"))
    return 0;
  lw.vertexCount = i32(count);
  std::vector<double> points(std::size_t(count) * 2), bulge(bulges), width(std::size_t(widths) * 2);
  for (double& v : points) ReadBitRawDouble(&v);
  for (double& v : bulge) v = Real();
  for (double& v : width) v = Real();
  StreamOut out(&lw.vertices);
  if (!out.ok()) return NoStream();
  // The step of the stream follows from the flags: 2 doubles a vertex, 3 with bulges, 4 with
  // widths, 5 with both. That is why the flag of an empty column had to be cleared above.
  for (u32 i = 0; i < count; ++i) {
    TempStreamPutDouble(out.get(), points[2 * i]);
    TempStreamPutDouble(out.get(), points[2 * i + 1]);
    if (bulges) TempStreamPutDouble(out.get(), bulge[i]);
    if (widths) {
      TempStreamPutDouble(out.get(), width[2 * i]);
      TempStreamPutDouble(out.get(), width[2 * i + 1]);
    }
  }
  return 1;
}

// One edge of a hatch boundary path into the boundary stream; 1 or 0.
i16 ReadHatchEdge(TempStream* out) {
  // The type byte goes into the stream ahead of the values, since it decides how many of them
  // follow.
  const u8 type = ReadBitRawChar();
  TempStreamWriteByte(out, type);
  double point[2];
  // These helpers read and write in one step, so the stream keeps the file's order of values;
  // single bits are widened to shorts.
  auto pair = [&] {
    ReadBitRaw2dPoint(point);
    TempStreamPutDouble(out, point[0]);
    TempStreamPutDouble(out, point[1]);
  };
  auto real = [&] { TempStreamPutDouble(out, Real()); };
  switch (type) {
    case 1:
      pair();
      pair();
      return 1;
    case 2:
      pair();
      for (int i = 0; i < 3; ++i) real();
      TempStreamPutShort(out, ReadBit());
      return 1;
    case 3:
      pair();
      pair();
      for (int i = 0; i < 3; ++i) real();
      TempStreamPutShort(out, ReadBit());
      return 1;
    case 4: {
      TempStreamPutLong(out, i32(ReadBitLong()));
      const int rational = ReadBit();
      TempStreamPutShort(out, rational);
      TempStreamPutShort(out, ReadBit());
      const u32 knots = ReadBitLong(), controls = ReadBitLong();
      // Knots and control points differ in size, so their least sizes are summed in 64 bits and
      // checked as single bits. Ten knots and six rational control points need 20 + 6 * 130 = 800
      // bits.
      if (knots > 0x7FFFFFFF || controls > 0x7FFFFFFF ||
          !CountFits(std::uint64_t(knots) * 2 + std::uint64_t(controls) * (128 + (rational ? 2 : 0)), 1,
                     "a HATCH spline edge counts more values than its data hold"))
        return 0;
      TempStreamPutLong(out, i32(knots));
      TempStreamPutLong(out, i32(controls));
      for (u32 i = 0; i < knots; ++i) real();
      for (u32 i = 0; i < controls; ++i) {
        pair();
        if (rational) real();
      }
      return 1;
    }
    default:
      return Fail(kErrR13Sections, "a HATCH boundary edge is of an unknown type");
  }
}

// Reads the fields in stored order and fills up to three streams: boundary paths, pattern lines
// and seed points. The handles of the source objects are not here; only their number is summed for
// the caller.
i16 ReadHatch(EntityHeader* h, HatchData& hatch, i64* sourceCount) {
  hatch.elevation[0] = hatch.elevation[1] = 0;
  hatch.elevation[2] = Real();
  DwgR13ReadExtrusion(h->extrusion);
  ReadBitText(hatch.pattern, u16(sizeof hatch.pattern - 1));
  hatch.solid = i16(ReadBit());
  hatch.associative = i16(ReadBit());
  const u32 paths = ReadBitLong();
  // A path takes at least its flags, a count and its source count.
  if (paths > 0x7FFFFFFF || !CountFits(paths, 6, "a HATCH counts more boundary paths than its data hold")) return 0;
  hatch.pathCount = i32(paths);
  bool pixel = false;
  *sourceCount = 0;
  {
    StreamOut out(&hatch.boundary);
    if (!out.ok()) return NoStream();
    // The loop also ends once the bit reader has failed, so a large path count does not keep it
    // running on a spent object.
    for (u32 p = 0; p < paths && !BitReaderFailed(); ++p) {
      const u32 flags = ReadBitLong();
      TempStreamPutLong(out.get(), i32(flags));
      // One path with this bit is enough for the hatch to store a pixel size, which is read once,
      // after the pattern lines.
      if (flags & 4) pixel = true;
      // With this bit the path is one run of vertices with optional bulges; without it, a list of
      // typed edges.
      if (flags & 2) {
        const int bulges = ReadBit();
        TempStreamPutShort(out.get(), bulges);
        TempStreamPutShort(out.get(), ReadBit());
        const u32 count = ReadBitLong();
        if (count > 0x7FFFFFFF || !CountFits(count, 128 + (bulges ? 2 : 0), "a HATCH path counts more vertices than its data hold"))
          return 0;
        TempStreamPutLong(out.get(), i32(count));
        for (u32 i = 0; i < count; ++i) {
          double point[2];
          ReadBitRaw2dPoint(point);
          TempStreamPutDouble(out.get(), point[0]);
          TempStreamPutDouble(out.get(), point[1]);
          if (bulges) TempStreamPutDouble(out.get(), Real());
        }
      } else {
        const u32 edges = ReadBitLong();
        // An edge takes at least the 8 bits of its type.
        if (edges > 0x7FFFFFFF || !CountFits(edges, 8, "a HATCH path counts more edges than its data hold")) return 0;
        TempStreamPutLong(out.get(), i32(edges));
        for (u32 i = 0; i < edges; ++i)
          if (!ReadHatchEdge(out.get())) return 0;
      }
      const u32 sources = ReadBitLong();
      // The handles counted here lie further on in the same object, so the bits left bound their
      // number too, at 8 bits or more for each.
      if (sources > 0x7FFFFFFF || !CountFits(sources, 8, "a HATCH path counts more source objects than its data hold"))
        return 0;
      TempStreamPutLong(out.get(), i32(sources));
      *sourceCount += sources;
    }
  }
  hatch.style = i16(ReadBitShort());
  hatch.patternType = i16(ReadBitShort());
  // A solid hatch stores none of the pattern fields, so they are zeroed before the test.
  hatch.patternAngle = hatch.patternScale = 0;
  hatch.doubled = hatch.patternLines = 0;
  hatch.pixelSize = 0;
  if (!hatch.solid) {
    hatch.patternAngle = Real();
    hatch.patternScale = Real();
    hatch.doubled = i16(ReadBit());
    const u16 lines = ReadBitShort();
    // The least size of a pattern line is five reals and a dash count at two bits each, 12 bits in
    // all.
    if (lines > 0x7FFF || !CountFits(lines, 12, "a HATCH counts more pattern lines than its data hold")) return 0;
    hatch.patternLines = i16(lines);
    StreamOut out(&hatch.patternStream);
    if (!out.ok()) return NoStream();
    for (u16 i = 0; i < lines && !BitReaderFailed(); ++i) {
      for (int k = 0; k < 5; ++k) TempStreamPutDouble(out.get(), Real());
      const u16 dashes = ReadBitShort();
      if (!CountFits(dashes, 2, "a HATCH pattern line counts more dashes than its data hold")) return 0;
      TempStreamPutShort(out.get(), dashes);
      for (u16 k = 0; k < dashes; ++k) TempStreamPutDouble(out.get(), Real());
    }
  }
  if (pixel) hatch.pixelSize = Real();
  const u32 seeds = ReadBitLong();
  if (seeds > 0x7FFFFFFF || !CountFits(seeds, 128, "a HATCH counts more seed points than its data hold")) return 0;
  hatch.seedCount = i32(seeds);
  if (seeds > 0) {
    StreamOut out(&hatch.seeds);
    if (!out.ok()) return NoStream();
    for (u32 i = 0; i < seeds; ++i) {
      double point[2];
      ReadBitRaw2dPoint(point);
      TempStreamPutDouble(out.get(), point[0]);
      TempStreamPutDouble(out.get(), point[1]);
    }
  }
  return 1;
}

// The record takes the graphics stream before any step that can fail, so on a failure the stream
// still belongs to the entity.
i16 ReadImage(ImageData& image, TempStream* graphics) {
  image.data = graphics;
  image.classVersion = ReadBitLong();
  ReadBit3dPoint(image.insertion);
  ReadBit3dPoint(image.u);
  ReadBit3dPoint(image.v);
  ReadBitRaw2dPoint(image.size);
  image.display = i16(ReadBitShort());
  image.clipping = i16(ReadBit());
  image.brightness = ReadBitRawChar();
  image.contrast = ReadBitRawChar();
  image.fade = ReadBitRawChar();
  image.boundaryType = i16(ReadBitShort());
  // Type 1 stores two corner points without a count, so the count is set here and no stream is
  // opened.
  if (image.boundaryType == 1) {
    image.clipCount = 2;
    ReadBitRaw2dPoint(&image.corners[0]);
    ReadBitRaw2dPoint(&image.corners[2]);
    return 1;
  }
  const u32 count = ReadBitLong();
  // The largest 32-bit count is refused as well, because the closing vertex adds one to it below.
  if (count >= 0x7FFFFFFF || !CountFits(count, 128, "an IMAGE counts more clip vertices than its data hold")) return 0;
  image.clipCount = i32(count);
  if (count == 0) return 1;
  StreamOut out(&image.clipVertices);
  if (!out.ok()) return NoStream();
  double first[2] = {};
  for (u32 i = 0; i < count; ++i) {
    double point[2];
    ReadBitRaw2dPoint(point);
    if (i == 0) std::memcpy(first, point, sizeof first);
    TempStreamPutDouble(out.get(), point[0]);
    TempStreamPutDouble(out.get(), point[1]);
  }
  // The stored polygon is closed: its first vertex again at its end.
  TempStreamPutDouble(out.get(), first[0]);
  TempStreamPutDouble(out.get(), first[1]);
  // The count includes the repeated vertex: four stored vertices give 5 here and ten doubles in
  // the stream.
  image.clipCount = i32(count + 1);
  return 1;
}

// The handle references up to the object's check value into the writer, each as its Handle and
// its kind byte; *count counts them.
void ReadReferencesInto(TempStream* writer, i32* count) {
  // The object ends with its 2-byte check value; a reference takes a byte at least.
  constexpr std::uint64_t kEnd = (kObjectCrcSize + 1) * 8;
  while (!BitReaderFailed() && BitsRemaining() >= kEnd) {
    HandleRef reference{};
    reference.kind = -1;
    ReadBitHandleRef(&reference);
    if (BitReaderFailed()) break;
    // The bit reader numbers the kinds by their codes (2 to 6 as 0 to 4); the record keeps them
    // as the writer names them: 1 soft pointer, 2 hard pointer, 3 soft owner, 4 hard owner.
    static constexpr i8 kRecordKind[5] = {3, 4, 1, 2, 0};
    // A hard pointer, code 5, comes from the bit reader as 3 and is kept as 2. Kinds outside 0 to
    // 3 are kept as 0.
    reference.kind = reference.kind >= 0 && reference.kind <= 3 ? kRecordKind[reference.kind] : i8(0);
    TempStreamWriteHandle(writer, reference.handle);
    TempStreamWriteByte(writer, u8(reference.kind));
    ++*count;
  }
}

}  // namespace

// Reads to the end of the object, so nothing else can be read from it afterwards. A reference that
// breaks off ends the list without an error here; for entities, DwgR13ReadEntityObject tests the
// bit reader once more and reports it.
i16 ReadProxyHandleRefs(TempStream** stream, i32* count) {
  *stream = nullptr;
  *count = 0;
  if (BitsRemaining() < (kObjectCrcSize + 1) * 8) return 1;
  {
    StreamOut out(stream);
    if (!out.ok()) return NoStream();
    ReadReferencesInto(out.get(), count);
  }
  // The record owns the stream only while it counts a reference.
  if (*count == 0) {
    TempStreamFree(*stream);
    *stream = nullptr;
  }
  return 1;
}

// Class numbers belong to the drawing, so they are compared one by one instead of in a switch. The
// graphics stream passes to this function: three classes free it before reading, IMAGE and the
// unknown classes keep it in their record.
i16 DwgR13ReadCustomEntity(Drawing* drawing, EntityHeader* header, EntityData* data, TempStream* graphics) {
  const i16 type = header->type;
  if (type == Ole2FrameClassNumber(drawing)) {
    TempStreamFree(graphics);
    return ReadOle2Frame(data->ole2frame);
  }
  if (type == LwPolylineClassNumber(drawing)) {
    TempStreamFree(graphics);
    return ReadLwPolyline(header, data->lwpolyline);
  }
  if (type == HatchClassNumber(drawing)) {
    TempStreamFree(graphics);
    i64 sources = 0;
    if (!ReadHatch(header, data->hatch, &sources)) return 0;
    // The paths' counts were checked one at a time; their sum must still fit the 32-bit field that
    // carries it to DwgR13ReadCustomEntityHandles.
    if (sources > 0x7FFFFFFF) return Fail(kErrR13Sections, "a HATCH counts more source objects than its data hold");
    // The source objects are named after the handle data.
    drawing->entityWalk.hatchSources = u32(sources);
    return 1;
  }
  if (type == ImageClassNumber(drawing)) return ReadImage(data->image, graphics);
  // A class without a layout here keeps its class number and its data as raw bits; its references
  // are added later by DwgR13ReadCustomEntityHandles.
  ClassEntityData& entity = data->classEntity;
  entity.graphics = graphics;
  entity.proxyClass = kProxyEntity;
  entity.classNumber = type;
  return ReadProxyDataBits(&entity.data, &entity.dataSize);
}

// Picks its branch by the same class numbers as DwgR13ReadCustomEntity, and must run after it and
// after the common handle data, because it reads on from where those end.
i16 DwgR13ReadCustomEntityHandles(Drawing* drawing, EntityHeader* header, EntityData* data) {
  const i16 type = header->type;
  if (type == Ole2FrameClassNumber(drawing) || type == LwPolylineClassNumber(drawing)) return 1;
  if (type == HatchClassNumber(drawing)) {
    const u32 sources = drawing->entityWalk.hatchSources;
    if (sources == 0) return 1;
    // Checked again, because the common handles have used up bits since the hatch's paths were
    // counted.
    if (!CountFits(sources, 8, "a HATCH names more source objects than its data hold")) return 0;
    StreamOut out(&data->hatch.sources);
    if (!out.ok()) return NoStream();
    for (u32 i = 0; i < sources; ++i) {
      Handle handle{};
      ReadBitHandle(&handle);
      TempStreamWriteHandle(out.get(), handle);
    }
    return 1;
  }
  if (type == ImageClassNumber(drawing)) {
    ReadBitHandle(&data->image.definition);
    ReadBitHandle(&data->image.reactor);
    return 1;
  }
  return ReadProxyHandleRefs(&data->classEntity.identifiers, &data->classEntity.identifierCount);
}

}  // namespace toolkit
