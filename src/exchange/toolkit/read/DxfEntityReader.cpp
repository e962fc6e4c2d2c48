/*
 * Reads one entity of a DXF file into a header, a data area whose layout depends on the type, and
 * streams for whatever has no fixed length. DxfReadEntity finds the next group 0, has TypeNamed
 * turn its name into a type, resets the records and makes an EntityReading for that one entity.
 * Its Read loop sends the groups to shared fields, to per-type collectors or to tables of rows,
 * and Finish hands the collected streams to the data. The current group and the names an entity
 * refers to live in the toolkit context, so one entity is read at a time.
 */
#include "DxfEntityReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DxfGroups.h"
#include "EntityRecords.h"
#include "Handles.h"
#include "ProxyEncoding.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943334;
constexpr double kPi = 3.14159265358979323846;

// The group last read. The next DxfReadGroup changes it, so a value needed after another read is
// copied out first, as Read does with codes and handles.
const DxfGroup& Group() { return gToolkitContext->group; }

// How a group fills a field of the entity's data.
enum RowKind : u8 { kRowByte, kRowShort, kRowDouble, kRowAngle, kRowText, kRowCaretText, kRowHandle, kRowLong };
// One entry of a type's table: a group with this code is converted as `kind` says and stored at
// `offset`. Descriptor stops at the first match, so a second row with the same code in one table
// would have no effect.
struct Row {
  i16 code;
  u16 offset;
  u8 kind;
  u16 size;  // of a text field
};

// Offsets count from the start of EntityData and are added to data_.bytes in Descriptor. They are
// held in 16 bits, which limits how far into the data a row can reach.
#define VL_AT(member) u16(offsetof(EntityData, member))
#define VL_D(code, member) Row{code, VL_AT(member), kRowDouble, 8}
#define VL_A(code, member) Row{code, VL_AT(member), kRowAngle, 8}
#define VL_S(code, member) Row{code, VL_AT(member), kRowShort, 2}
#define VL_B(code, member) Row{code, VL_AT(member), kRowByte, 1}
// A point takes three rows, since DXF gives each coordinate a group of its own, ten codes apart:
// VL_P(10, line.start) makes rows for 10, 20 and 30, filling start[0], start[1] and start[2].
#define VL_P(code, member) VL_D(code, member[0]), VL_D(code + 10, member[1]), VL_D(code + 20, member[2])
// The same without z. For VL_P2(11, ...) the groups 11 and 21 are stored, and a group 31 finds no
// row and is passed over.
#define VL_P2(code, member) VL_D(code, member[0]), VL_D(code + 10, member[1])
// The operand of sizeof is not evaluated, so no EntityData is built. The size is that of the whole
// array member, terminator included, and is where the copying functions cut the text.
#define VL_T(code, member, kind) Row{code, VL_AT(member), kind, u16(sizeof(EntityData{}.member))}

constexpr Row kLine[] = {VL_P(10, line.start), VL_P(11, line.end)};
constexpr Row kPoint[] = {VL_P(10, point.location), VL_A(50, point.xAxisAngle)};
constexpr Row kCircle[] = {VL_P(10, circle.centre), VL_D(40, circle.radius)};
constexpr Row kShape[] = {VL_P(10, shape.insertion), VL_D(40, shape.size), VL_A(50, shape.rotation),
                          VL_D(41, shape.xScale), VL_A(51, shape.oblique)};
constexpr Row kEllipse[] = {VL_P(10, ellipse.centre), VL_P(11, ellipse.majorAxis), VL_D(40, ellipse.ratio),
                            VL_D(41, ellipse.startParameter), VL_D(42, ellipse.endParameter)};
// The groups 10, 11, 40 and 41 with their y and z are left out on purpose: they repeat, and a row
// would keep only the last one. Read collects them before Descriptor is asked.
constexpr Row kSpline[] = {VL_S(70, spline.flags), VL_S(71, spline.degree), VL_D(42, spline.knotTolerance),
                           VL_D(43, spline.controlTolerance), VL_D(44, spline.fitTolerance),
                           VL_P(12, spline.startTangent), VL_P(13, spline.endTangent)};
constexpr Row kText[] = {VL_P(10, text.insertion), VL_D(40, text.options.height), VL_T(1, text.text, kRowCaretText),
                         VL_A(50, text.options.rotation), VL_D(41, text.options.xScale),
                         VL_A(51, text.options.oblique), VL_B(71, text.options.generationFlags),
                         VL_B(72, text.options.horizontal), VL_B(73, text.options.vertical),
                         VL_P2(11, text.options.alignment)};
constexpr Row kArc[] = {VL_P(10, arc.centre), VL_D(40, arc.radius), VL_A(50, arc.startAngle), VL_A(51, arc.endAngle)};
constexpr Row kCorners[] = {VL_P(10, corners.corners[0]), VL_P(11, corners.corners[1]), VL_P(12, corners.corners[2]),
                            VL_P(13, corners.corners[3])};
constexpr Row kFace[] = {VL_P(10, face.corners[0]), VL_P(11, face.corners[1]), VL_P(12, face.corners[2]),
                         VL_P(13, face.corners[3]), VL_S(70, face.invisibleEdges)};
// Groups 2 and 3 both fill the name, so when both are present the later one in the file stays.
constexpr Row kBlock[] = {VL_P(10, block.base), VL_T(2, block.name, kRowText), VL_T(3, block.name, kRowText),
                          VL_T(1, block.path, kRowText)};
// Codes 70 and 44 belong to the columns, 71 and 45 to the rows. Scales and counts the file leaves
// out keep the 1 that ResetEntity put there. The block's name, group 2, is taken by Read.
constexpr Row kInsert[] = {VL_S(66, insert.attributesFollow), VL_P(10, insert.insertion), VL_D(41, insert.scale[0]),
                           VL_D(42, insert.scale[1]), VL_D(43, insert.scale[2]), VL_A(50, insert.rotation),
                           VL_D(45, insert.rowSpacing), VL_D(44, insert.columnSpacing), VL_S(71, insert.rows),
                           VL_S(70, insert.columns)};
// Here 73 is the field length and 74 the vertical alignment, whereas in kText 73 is the vertical
// alignment. The two tables cannot share their rows for that reason.
constexpr Row kAttdef[] = {VL_P(10, attdef.front.insertion), VL_B(70, attdef.front.flags),
                           VL_S(73, attdef.front.fieldLength), VL_D(40, attdef.front.options.height),
                           VL_A(50, attdef.front.options.rotation), VL_D(41, attdef.front.options.xScale),
                           VL_A(51, attdef.front.options.oblique), VL_B(71, attdef.front.options.generationFlags),
                           VL_B(72, attdef.front.options.horizontal), VL_B(74, attdef.front.options.vertical),
                           VL_P2(11, attdef.front.options.alignment), VL_T(3, attdef.prompt, kRowCaretText),
                           VL_T(2, attdef.tag, kRowCaretText), VL_T(1, attdef.value, kRowCaretText)};
constexpr Row kAttrib[] = {VL_P(10, attrib.front.insertion), VL_B(70, attrib.front.flags),
                           VL_S(73, attrib.front.fieldLength), VL_D(40, attrib.front.options.height),
                           VL_A(50, attrib.front.options.rotation), VL_D(41, attrib.front.options.xScale),
                           VL_A(51, attrib.front.options.oblique), VL_B(71, attrib.front.options.generationFlags),
                           VL_B(72, attrib.front.options.horizontal), VL_B(74, attrib.front.options.vertical),
                           VL_P2(11, attrib.front.options.alignment), VL_T(2, attrib.tag, kRowCaretText),
                           VL_T(1, attrib.value, kRowCaretText)};
// Only group 30 of the polyline's point is kept, as its elevation; 10 and 20 have no row and are
// passed over.
constexpr Row kPolyline[] = {VL_D(30, polyline.elevation), VL_D(40, polyline.startWidth), VL_D(41, polyline.endWidth),
                             VL_S(75, polyline.curveType), VL_S(73, polyline.mDensity), VL_S(74, polyline.nDensity),
                             VL_S(71, polyline.mCount), VL_S(72, polyline.nCount), VL_S(70, polyline.flags)};
constexpr Row kVertex[] = {VL_P(10, vertex.location), VL_S(70, vertex.flags), VL_D(40, vertex.startWidth),
                           VL_D(41, vertex.endWidth), VL_D(42, vertex.bulge), VL_A(50, vertex.tangent),
                           VL_S(71, vertex.faces[0]), VL_S(72, vertex.faces[1]), VL_S(73, vertex.faces[2]),
                           VL_S(74, vertex.faces[3])};
// The z stored for the insertion by group 32 does not last: Finish replaces it with the z of the
// text's middle point.
constexpr Row kDimension[] = {VL_P(12, dimension.insertion), VL_B(70, dimension.type), VL_P(13, dimension.point13),
                              VL_P(14, dimension.point14), VL_P(15, dimension.point15), VL_P(16, dimension.point16),
                              VL_D(40, dimension.leaderLength), VL_A(50, dimension.rotation),
                              VL_A(53, dimension.textRotation), VL_A(52, dimension.extensionAngle),
                              VL_P(11, dimension.textMid), VL_P(10, dimension.definition),
                              VL_A(51, dimension.horizontal), VL_A(54, dimension.angle),
                              VL_T(1, dimension.text, kRowCaretText)};
constexpr Row kViewport[] = {VL_P(10, viewport.centre), VL_D(40, viewport.width), VL_D(41, viewport.height),
                             VL_S(68, viewport.status), VL_S(69, viewport.identifier)};
constexpr Row kRay[] = {VL_P(10, ray.base), VL_P(11, ray.direction)};
constexpr Row kMText[] = {VL_P(10, mtext.insertion), VL_P(11, mtext.xAxis), VL_D(40, mtext.height),
                          VL_D(41, mtext.width), VL_B(71, mtext.attachment), VL_B(72, mtext.direction)};
// The codes 211, 212 and 213, and those ten and twenty above them, do not end in 0, so Read's test
// for the extrusion (210, 220, 230) lets them through to these rows. The vertices, group 10, are
// collected in Read.
constexpr Row kLeader[] = {VL_B(71, leader.arrowhead), VL_B(72, leader.pathType), VL_S(73, leader.creation),
                           VL_B(74, leader.hookDirection), VL_B(75, leader.hookline), VL_D(40, leader.textHeight),
                           VL_D(41, leader.textWidth), VL_S(77, leader.colour), VL_P(211, leader.horizontal),
                           VL_P(212, leader.annotationOffset), VL_P(213, leader.blockOffset),
                           Row{340, VL_AT(leader.annotation), kRowHandle, 8}};
constexpr Row kTolerance[] = {VL_P(10, tolerance.insertion), VL_P(11, tolerance.xAxis),
                              VL_T(1, tolerance.text, kRowCaretText)};
// The number of lines, group 73, has to be stored before the first vertex arrives, because
// MLineVertex uses it to know how many parameter lists to read.
constexpr Row kMLine[] = {VL_D(40, mline.scale), VL_S(70, mline.justification), VL_S(71, mline.flags),
                          VL_S(73, mline.lines), VL_P(10, mline.start), Row{340, VL_AT(mline.style), kRowHandle, 8}};
// The class-based entities with layouts of their own (HATCH, IMAGE, OLE2FRAME): their plain
// fields; their counted runs and binary data are read apart.
constexpr Row kImage[] = {VL_P(10, image.insertion), VL_D(13, image.size[0]), VL_D(23, image.size[1]),
                          VL_P(11, image.u), VL_P(12, image.v), VL_S(280, image.clipping),
                          VL_S(281, image.brightness), VL_S(282, image.contrast), VL_S(283, image.fade),
                          VL_S(71, image.boundaryType), VL_S(70, image.display),
                          Row{340, VL_AT(image.definition), kRowHandle, 8},
                          Row{360, VL_AT(image.reactor), kRowHandle, 8}};
// The single point of group 10 is safe from the boundary's and the seeds' own groups 10, since
// HatchGroup reads those as runs that do not pass through this table.
constexpr Row kHatch[] = {VL_P(10, hatch.elevation), VL_T(2, hatch.pattern, kRowText), VL_S(71, hatch.associative),
                          VL_S(70, hatch.solid), VL_S(75, hatch.style), VL_S(76, hatch.patternType),
                          VL_A(52, hatch.patternAngle), VL_D(41, hatch.patternScale), VL_S(77, hatch.doubled)};
constexpr Row kOle2Frame[] = {VL_S(70, ole2frame.version), VL_P(10, ole2frame.upperLeft),
                              VL_P(11, ole2frame.lowerRight)};

struct RowList {
  const Row* rows;
  int count;
};
// The array's length is deduced from the argument, so a row added to a table is counted without
// any number to keep in step.
template <std::size_t n>
constexpr RowList List(const Row (&rows)[n]) {
  return {rows, int(n)};
}

// A type that is not named here gets an empty list, and Descriptor then stores nothing for it.
// That covers the modeler types, whose groups Read handles itself, and the class codes, for which
// Read chooses the list.
RowList RowsOf(int type) {
  switch (type) {
    case kEntityLine: return List(kLine);
    case kEntityPoint: return List(kPoint);
    case kEntityCircle: return List(kCircle);
    case kEntityShape: return List(kShape);
    case kEntityEllipse: return List(kEllipse);
    case kEntitySpline: return List(kSpline);
    case kEntityText: return List(kText);
    case kEntityArc: return List(kArc);
    case kEntityTrace:
    case kEntitySolid: return List(kCorners);
    case kEntity3dFace: return List(kFace);
    case kEntityBlock: return List(kBlock);
    case kEntityInsert: return List(kInsert);
    case kEntityAttdef: return List(kAttdef);
    case kEntityAttrib: return List(kAttrib);
    case kEntityPolyline: return List(kPolyline);
    case kEntityVertex: return List(kVertex);
    case kEntityDimension: return List(kDimension);
    case kEntityViewport: return List(kViewport);
    case kEntityRay:
    case kEntityXLine: return List(kRay);
    case kEntityMText: return List(kMText);
    case kEntityLeader: return List(kLeader);
    case kEntityTolerance: return List(kTolerance);
    case kEntityMLine: return List(kMLine);
    default: return {nullptr, 0};
  }
}

// The size cleared for types that do not need more. A layout that outgrows it needs a case in
// DataSize, or the end of the previous entity's data would show through in the next.
constexpr std::size_t kCommonDataSize = 320;

// The bytes of the data area a type uses, cleared before each entity.
std::size_t DataSize(int type) {
  switch (type) {
    case kEntityText: return sizeof(TextData);
    case kEntityBlock: return sizeof(BlockData);
    case kEntityAttdef: return sizeof(AttdefData);
    case kEntityAttrib: return sizeof(AttribData);
    case kEntityDimension: return sizeof(DimensionData);
    case kEntityMText: return sizeof(MTextData);
    case kEntityTolerance: return sizeof(ToleranceData);
    default: return kCommonDataSize;
  }
}
// Stops the build if one of these class layouts no longer fits the common size. The last condition
// checks the opposite: that a dimension really needs its own case in DataSize.
static_assert(sizeof(LwPolylineData) <= kCommonDataSize && sizeof(LeaderData) <= kCommonDataSize &&
              sizeof(ClassEntityData) <= kCommonDataSize && sizeof(HatchData) <= kCommonDataSize &&
              sizeof(ImageData) <= kCommonDataSize && sizeof(Ole2FrameData) <= kCommonDataSize &&
              sizeof(DimensionData) > kCommonDataSize);

// Copies a text, a caret and the character after it giving that character's control code (a
// caret and a space: a caret), into a field of `size` bytes, cut to fit. A caret that follows
// the first byte of a double-byte character is copied as it is.
void CopyCaretDecoded(const char* from, char* to, std::size_t size) {
  // `i` runs over the source and `n` over the result. A decoded pair gives one character for two,
  // so the result is never longer than the source, and the test n + 1 < size keeps room for the
  // terminator.
  std::size_t n = 0;
  for (std::size_t i = 0; from[i] && n + 1 < size; ++i) {
    const u8 c = u8(from[i]);
    // Counting from the start of the text, a second byte can only stand at an odd index after a
    // byte of 0x80 or more. For the bytes 0x83 0x5E at the start, the 0x5E looks like a caret but
    // is half of a character and must stay.
    const bool secondByte = i > 0 && (i % 2) == 1 && u8(from[i - 1]) >= 0x80;
    // A caret that is the last character has nothing to combine with and is copied as it is.
    // Testing from[i + 1] also keeps the step below from running past the terminator.
    if (c == '^' && from[i + 1] && !secondByte) {
      const char next = from[++i];
      // Control codes lie 64 below their letters: "^I" gives 73 - 64 = 9, a tab, and "^J" gives 74
      // - 64 = 10, a line feed.
      to[n++] = next == ' ' ? '^' : char(next - 64);
      continue;
    }
    to[n++] = char(c);
  }
  to[n] = 0;
}

// The group's text, whose length the reader knows, cut to the buffer.
void CopyGroupText(char* to, std::size_t size) {
  // `size` has to be at least 1, as size - 1 is unsigned and would wrap at 0. One byte is kept for
  // the terminator.
  const std::size_t n = std::min<std::size_t>(Group().textLength, size - 1);
  std::memcpy(to, DxfGroupText(), n);
  to[n] = 0;
}

// The name filled with zeros to the buffer's end, which lets the loader compare names a word
// at a time.
void CopyName(char (&to)[33]) {
  // A name keeps at most 32 characters, the 33rd byte being the terminator. Clearing comes first
  // because the copy writes only the text and one zero after it, which would leave the end of a
  // longer, earlier name in place.
  std::memset(to, 0, sizeof to);
  CopyGroupText(to, sizeof to);
  UpperCaseName(to);
}

// The points a group 38 gives the elevation of, by type.
void ApplyElevation(int type, EntityData& data, double z) {
  // The elevation overwrites the z coordinate directly, so between a group 38 and the point's own
  // z group the later one in the file decides. Class codes reach the default; the elevation of a
  // lightweight polyline is set in Common.
  switch (type) {
    case kEntityLine: data.line.start[2] = data.line.end[2] = z; break;
    case kEntityPoint: data.point.location[2] = z; break;
    case kEntityCircle: data.circle.centre[2] = z; break;
    case kEntityArc: data.arc.centre[2] = z; break;
    case kEntityEllipse: data.ellipse.centre[2] = z; break;
    case kEntityShape: data.shape.insertion[2] = z; break;
    case kEntityText: data.text.insertion[2] = z; break;
    case kEntityAttdef: data.attdef.front.insertion[2] = z; break;
    case kEntityAttrib: data.attrib.front.insertion[2] = z; break;
    case kEntityInsert: data.insert.insertion[2] = z; break;
    case kEntityMText: data.mtext.insertion[2] = z; break;
    case kEntityTolerance: data.tolerance.insertion[2] = z; break;
    case kEntityTrace:
    case kEntitySolid:
      for (auto& corner : data.corners.corners) corner[2] = z;
      break;
    case kEntity3dFace:
      for (auto& corner : data.face.corners) corner[2] = z;
      break;
    case kEntityBlock: data.block.base[2] = z; break;
    case kEntityPolyline: data.polyline.elevation = z; break;
    case kEntityVertex: data.vertex.location[2] = z; break;
    case kEntityDimension: data.dimension.insertion[2] = z; break;
    case kEntityRay:
    case kEntityXLine: data.ray.base[2] = z; break;
    case kEntityMLine: data.mline.start[2] = z; break;
    default: break;
  }
}

// A stream being written while one entity is read. Held, so that it goes with the reading
// whichever way that ends (a group that cannot be kept in memory above all).
struct Collector {
  HeldStream stream;
  HeldStream writer;  // after the stream: closed before it goes
  // Kept by the functions that fill the collector, in units of vertices, knots, paths and so on,
  // not of bytes. Neither Close nor Free resets it, so it can still be read after the stream has
  // been handed over.
  i32 count = 0;
  // The stream is made at the first write, so a collector that gets nothing never creates one.
  // After Close both holders are empty and the next write starts a new stream, which the repacking
  // in Read relies on.
  bool Open() {
    if (writer) return true;
    if (!stream) stream.reset(TempStreamNew());
    if (stream) writer.reset(TempStreamOpenWrite(stream.get()));
    return writer != nullptr;
  }
  bool PutDouble(double value) { return Open() && TempStreamPutDouble(writer.get(), value); }
  bool PutBytes(const void* bytes, i16 n) { return Open() && TempStreamWrite(writer.get(), bytes, n); }
  // The stream, kept in its record's block when it is short.
  TempStream* Close() {
    // The writer has to be closed before the stream is compacted. Both are released from their
    // holders: the writer is used up by the closing, and the stream belongs to the caller from
    // here on.
    if (writer) TempStreamCloseWrite(writer.release());
    return TempStreamCompact(stream.release());
  }
  void Free() {
    // The writer goes first because it writes into the stream.
    writer.reset();
    stream.reset();
  }
};

// One entity being read.
class EntityReading {
 public:
  // Made anew for each entity, so the members start from the values given at their declarations.
  // The header and data must have been through ResetEntity, since only fields with a group in the
  // file are written.
  EntityReading(Drawing* drawing, EntityHeader& header, EntityData& data, u8* hasXData)
      : drawing_(drawing), header_(header), data_(data), hasXData_(hasXData) {}

  // Reads the entity's groups; 1, or 0 when a group cannot be read.
  i16 Read(int type, int classIndex, bool proxyLayout, bool reencode);

 private:
  bool Common();
  bool Descriptor();
  bool ClassGroups();
  bool LwPolylineGroup();
  bool RunGroup();
  bool RunDouble(double* value);
  bool MLineVertex();
  bool ImageGroup();
  bool Ole2FrameGroup();
  bool HatchGroup();
  bool HatchPath(std::vector<u8>& path, std::vector<u8>& sources);
  bool HatchEdge(std::vector<u8>& path);
  bool HatchPatternLine(std::vector<u8>& line);
  bool PutHexBytes(Collector& to, i32* total);
  void Finish();
  // Undoes a reading that cannot be completed: the collected streams go, an encoding under way is
  // ended and its result thrown away, and the reactors are freed. Returning false lets the callers
  // write `return Fail()`, which is 0 in Read. A new Collector member has to be added to this
  // list.
  bool Fail() {
    for (Collector* c : {&knots_, &control_, &weights_, &fit_, &vertices_, &text_, &modeler_, &graphics_, &objectData_,
                         &identifiers_, &paths_, &pattern_, &sources_, &seeds_})
      c->Free();
    // The drawing's proxy encoding was begun in Read and has to be ended here as well. The flag is
    // true only between beginning and ending, so it is not ended twice.
    if (reencoding_) {
      i32 bits = 0;
      TempStreamFree(EndProxyEncoding(drawing_, &bits));
    }
    TempStreamFree(header_.reactors);
    // The header belongs to the caller, who must not be left with a pointer to a freed stream.
    header_.reactors = nullptr;
    return false;
  }

  Drawing* drawing_;
  EntityHeader& header_;
  EntityData& data_;
  u8* hasXData_;
  int type_ = 0;
  bool classLayout_ = false;
  bool reencoding_ = false;
  bool extrusionGiven_ = false;
  bool mtextPieces_ = false;
  Collector knots_, control_, weights_, fit_, vertices_, text_, modeler_, graphics_, objectData_, identifiers_;
  int collecting_ = 0;  // 92 graphics (IMAGE: its data), 93 object data, 90 OLE2FRAME data
  RowList rows_{nullptr, 0};
  bool image_ = false, ole2frame_ = false, hatch_ = false;
  bool derivedPath_ = false;  // a HATCH boundary path flagged 0x04: its pixel size follows
  Collector paths_, pattern_, sources_, seeds_;
  // The vertex being built: x, y, bulge, start width, end width. It is written when the next
  // vertex begins or the entity ends, since the groups for bulge and widths come after the point.
  double lwVertex_[5] = {};
  bool lwOpen_ = false;
  bool lwBulges_ = false, lwWidths_ = false;
};

// Takes the groups whose meaning does not depend on the type and returns true when the group is
// used up. Read asks it before any type-specific code, so these codes never get as far as the
// tables of rows.
bool EntityReading::Common() {
  ToolkitContext& context = *gToolkitContext;
  EntityScratch& scratch = context.entity;
  const i16 code = Group().code;
  switch (code) {
    case 5: header_.handle = Group().handleValue; return true;
    case 6: CopyName(scratch.linetype); return true;
    case 8: CopyName(scratch.layer); return true;
    case 38:
      ApplyElevation(type_, data_, DxfGroupReal());
      // Lines and proxies also leave the elevation in the context, beside what ApplyElevation
      // stores in the data.
      if (type_ == kEntityLine || classLayout_) context.entityElevation = DxfGroupReal();
      if (IsClassCode(type_) && type_ == drawing_->classNumbers[kClassLwPolyline]) data_.lwpolyline.elevation = DxfGroupReal();
      return true;
    case 39: header_.thickness = DxfGroupReal(); return true;
    case 48: header_.linetypeScale = DxfGroupReal(); return true;
    case 60:
      // Zero clears the bit and anything else sets it, so a repeated group 60 leaves the state of
      // the last one. The cast is needed because the bit operations are done in int.
      header_.flags = u8(DxfGroupInteger() ? header_.flags | kEntityInvisible : header_.flags & ~kEntityInvisible);
      return true;
    case 62: header_.colour = i16(DxfGroupInteger()); return true;  // kept whole: 256 is by layer
    case 67:
      header_.flags = u8(DxfGroupInteger() ? header_.flags | kEntityPaperSpace : header_.flags & ~kEntityPaperSpace);
      return true;
    default: break;
  }
  return false;
}

// Stores the current group by the first row with its code. A group without a row is ignored and
// the result is true either way, so callers can return it directly as "nothing went wrong".
bool EntityReading::Descriptor() {
  const RowList list = rows_;
  const i16 code = Group().code;
  for (int i = 0; i < list.count; ++i) {
    const Row& row = list.rows[i];
    if (row.code != code) continue;
    // The fields are written through the byte view with memcpy, which works for each kind of row
    // whatever the type of the member behind the offset.
    u8* field = data_.bytes + row.offset;
    switch (row.kind) {
      case kRowByte: *field = u8(DxfGroupInteger()); break;
      case kRowShort: {
        const i16 value = i16(DxfGroupInteger());
        std::memcpy(field, &value, 2);
        break;
      }
      case kRowLong: {
        const i32 value = DxfGroupInteger();
        std::memcpy(field, &value, 4);
        break;
      }
      case kRowDouble:
      case kRowAngle: {
        // Angles are in degrees in the file and in radians in the data: a group 50 of 90 is stored
        // as about 1.5708.
        const double value = DxfGroupReal() * (row.kind == kRowAngle ? kDegreesToRadians : 1.0);
        std::memcpy(field, &value, 8);
        break;
      }
      case kRowText: CopyGroupText(reinterpret_cast<char*>(field), row.size); break;
      case kRowCaretText: CopyCaretDecoded(DxfGroupText(), reinterpret_cast<char*>(field), row.size); break;
      case kRowHandle: {
        Handle handle = Group().handleValue;
        // The reader has already parsed the handle when it knows the code as a handle; otherwise
        // the hexadecimal text is converted here.
        if (Group().kind != kDxfHandle) HexToHandle(DxfGroupText(), &handle);
        std::memcpy(field, &handle, 8);
        break;
      }
      default: break;
    }
    break;
  }
  if (type_ == kEntityVertex) {
    // Counts the face groups present, whatever their values: a vertex with 71, 72 and 73 ends with
    // a count of 3 even when one of them is 0.
    if (code >= 71 && code <= 74) ++data_.vertex.faceCount;
    // Records that a width was in the file, so that an explicit width of 0 can be told from none
    // at all.
    if (code == 40) data_.vertex.startWidthGiven = 1;
    if (code == 41) data_.vertex.endWidthGiven = 1;
  }
  // One coordinate of the point is enough to count it as given.
  if (type_ == kEntityDimension && (code == 12 || code == 22 || code == 32)) data_.dimension.point12Given = 1;
  return true;
}

// Builds the vertices from single groups. Only a group 10 starts a new vertex; 20, 40, 41 and 42
// fill the one that is open. False means that the stream could not take a vertex.
bool EntityReading::LwPolylineGroup() {
  LwPolylineData& lw = data_.lwpolyline;
  const i16 code = Group().code;
  // Writes the open vertex as five doubles, 40 bytes, whatever it really uses. Which of them are
  // needed is known only after the last vertex, so Read packs them again at the end. Without an
  // open vertex it does nothing, which covers the first group 10.
  const auto flush = [&] {
    if (!lwOpen_) return true;
    lwOpen_ = false;
    ++vertices_.count;
    for (double value : lwVertex_)
      if (!vertices_.PutDouble(value)) return false;
    return true;
  };
  switch (code) {
    case 10:
      if (!flush()) return false;
      lwOpen_ = true;
      lwVertex_[0] = DxfGroupReal();
      // A vertex without bulge or width groups must get zeros, not the values of the one before
      // it.
      lwVertex_[1] = lwVertex_[2] = lwVertex_[3] = lwVertex_[4] = 0;
      return true;
    case 20: lwVertex_[1] = DxfGroupReal(); return true;
    case 42:
      lwVertex_[2] = DxfGroupReal();
      // Stays set once one vertex has a bulge. A file that writes only zeros leaves it unset, and
      // the bulges are then dropped from the packed vertices.
      lwBulges_ = lwBulges_ || lwVertex_[2] != 0;
      return true;
    case 40:
    case 41:
      lwVertex_[code == 40 ? 3 : 4] = DxfGroupReal();
      lwWidths_ = lwWidths_ || DxfGroupReal() != 0;
      return true;
    case 70: {
      const i32 flags = DxfGroupInteger();
      // The file's bits are translated one by one into the record's own flags; other bits of the
      // group 70 are dropped.
      if (flags & 1) lw.flags |= kLwClosed;
      if (flags & 128) lw.flags |= kLwLinetypeGeneration;
      return true;
    }
    case 43:
      lw.constantWidth = DxfGroupReal();
      if (lw.constantWidth != 0) lw.flags |= kLwConstantWidth;
      return true;
    case 0x7FFF: return flush();  // the entity's end
    // Other groups are ignored, the announced number of vertices among them: the count stored is
    // that of the vertices actually read.
    default: return true;
  }
}

// ---- Counted runs ----
// A run takes the groups that follow as its values, whatever their codes, as many as the file's
// counts say, but never past the entity's end: the group 0 that ends it is put back (so is a
// group that cannot be read, for the main loop to meet again).

bool EntityReading::RunGroup() {
  // The mark is taken before the read so that the group can be given back whole. Since the group 0
  // is seen again by Read, a run that announces more values than there are cannot swallow the next
  // entity.
  const u32 mark = DxfMark(drawing_);
  if (DxfReadGroup(drawing_) && Group().code != 0) return true;
  DxfPutBack(drawing_, mark);
  return false;
}

// Leaves *value untouched when the run is over, so callers see their own starting value in that
// case.
bool EntityReading::RunDouble(double* value) {
  if (!RunGroup()) return false;
  *value = DxfGroupReal();
  return true;
}

// One MLINE vertex from its group 11: position, direction and miter direction, then for each
// line of the style its parameters (a count, then that many) and its fill parameters likewise.
// A vertex cut off by the entity's end is dropped whole; false only when the stream cannot take
// the vertex.
bool EntityReading::MLineVertex() {
  // The vertex is gathered in memory first, so that one cut off halfway leaves nothing in the
  // stream and does not count.
  std::vector<u8> vertex;
  const auto put = [&vertex](const void* bytes, std::size_t n) {
    vertex.insert(vertex.end(), static_cast<const u8*>(bytes), static_cast<const u8*>(bytes) + n);
  };
  // The group 11 that led here is still current and holds the first of nine doubles; the loop
  // reads the other eight. Groups 21 and 31 and the two directions are used up this way and do not
  // return to Read.
  double value = DxfGroupReal();
  put(&value, 8);
  for (int k = 1; k < 9; ++k) {
    if (!RunDouble(&value)) return true;
    put(&value, 8);
  }
  // With two lines, each having one parameter and no fill parameter, a vertex takes 72 bytes for
  // the points and 2 * (2 + 8 + 2) = 24 for the lists, 96 in all.
  for (int line = 0; line < data_.mline.lines; ++line) {
    for (int part = 0; part < 2; ++part) {
      if (!RunGroup()) return true;
      const i32 announced = DxfGroupInteger();
      // The count is stored in 16 bits and is limited to 0 to 32767 first. The limited value also
      // drives the loop, so the number written agrees with the values that follow.
      const i16 count = i16(announced < 0 ? 0 : announced > 0x7FFF ? 0x7FFF : announced);
      put(&count, 2);
      for (i16 i = 0; i < count; ++i) {
        if (!RunDouble(&value)) return true;
        put(&value, 8);
      }
    }
  }
  // PutBytes takes a signed 16-bit length, so long data goes in pieces of 16384 bytes: 40000 bytes
  // are written as 16384, 16384 and 7232.
  for (std::size_t at = 0; at < vertex.size(); at += 0x4000)
    if (!vertices_.PutBytes(vertex.data() + at, i16(std::min<std::size_t>(0x4000, vertex.size() - at)))) return false;
  ++vertices_.count;
  return true;
}

// Hexadecimal text of a 310 group as bytes, added to the stream and to *total.
bool EntityReading::PutHexBytes(Collector& to, i32* total) {
  // Two hexadecimal digits make one byte, so half the longest text is enough room.
  u8 bytes[kDxfMaxTextLength / 2 + 1];
  u16 count = 0;
  HexToBytes(DxfGroupText(), bytes, &count, u16(sizeof bytes));
  // An empty group adds nothing and does not cause a stream to be created.
  if (count == 0) return true;
  *total += count;
  return to.PutBytes(bytes, i16(count));
}

// Handles the groups that need more than a row and leaves the rest to Descriptor. False is
// returned only when a stream cannot be written; a boundary that ends early is no failure.
bool EntityReading::ImageGroup() {
  ImageData& image = data_.image;
  switch (Group().code) {
    case 90: return true;  // the class version comes only from DWG files
    case 92: collecting_ = 92; return true;
    case 310: {
      i32 ignored = 0;
      // Binary data counts only after the group 92 that announces it. The byte total is not needed
      // for an image, hence the throwaway counter.
      return collecting_ != 92 || PutHexBytes(objectData_, &ignored);
    }
    case 91: {
      // The clip boundary: two corners (rectangular) or as many x, y pairs as announced.
      const i32 announced = DxfGroupInteger();
      // The type of boundary comes from a group 71 read earlier, or is the 1 that Read sets
      // beforehand. For a rectangle the announced count is not used: two corners are expected.
      if (image.boundaryType == 1) {
        // Counted as the pairs read, kept in the record.
        for (int pair = 0; pair < 2; ++pair) {
          if (!RunDouble(&image.corners[2 * pair]) || !RunDouble(&image.corners[2 * pair + 1])) break;
          // The corners go into the record and not the stream, but are counted here all the same,
          // because Finish takes the clip count from this collector for both kinds of boundary.
          ++vertices_.count;
        }
        return true;
      }
      for (i32 i = 0; i < announced; ++i) {
        double x = 0, y = 0;
        if (!RunDouble(&x) || !RunDouble(&y)) break;
        if (!vertices_.PutDouble(x) || !vertices_.PutDouble(y)) return false;
        ++vertices_.count;
      }
      return true;
    }
    default: return Descriptor();
  }
}

// Works like ImageGroup, except that group 90 starts the data and the number of bytes is added up
// in the record.
bool EntityReading::Ole2FrameGroup() {
  switch (Group().code) {
    case 90: collecting_ = 90; return true;
    case 310: return collecting_ != 90 || PutHexBytes(objectData_, &data_.ole2frame.dataLength);
    default: return Descriptor();
  }
}

// ---- HATCH ----
// Its paths, pattern lines and seed points are counted runs; each is built apart and kept only
// when read whole, so the counts stored are those of what was kept.

namespace {

// Adds the value's bytes as they lie in memory. The type of the argument decides how many are
// written, 2 for an i16 and 8 for a double, so the casts at the calls are part of the stored
// layout.
template <typename T>
void Append(std::vector<u8>& to, T value) {
  const auto* bytes = reinterpret_cast<const u8*>(&value);
  to.insert(to.end(), bytes, bytes + sizeof value);
}

// Cut into pieces for the same reason as in MLineVertex: the length passed to PutBytes has 16
// bits.
bool PutAll(Collector& to, const std::vector<u8>& bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += 0x4000)
    if (!to.PutBytes(bytes.data() + at, i16(std::min<std::size_t>(0x4000, bytes.size() - at)))) return false;
  return true;
}

// A count from the file, never negative.
i32 Count() {
  // Looks only at the group already read; the caller advances with RunGroup first.
  const i32 value = DxfGroupInteger();
  return value < 0 ? 0 : value;
}

}  // namespace

// For the three runs, `break` means that the entity ended inside an item, which is then dropped
// while those before it stay. If three paths are announced and the second is cut off, one path is
// stored. `return false` means that a stream refused the data.
bool EntityReading::HatchGroup() {
  switch (Group().code) {
    case 91: {
      const i32 announced = Count();
      for (i32 i = 0; i < announced; ++i) {
        std::vector<u8> path, sources;
        if (!HatchPath(path, sources)) break;
        // Both are written only after the whole path has been read, so the handles in one stream
        // stay in step with the handle counts in the other.
        if (!PutAll(paths_, path) || !PutAll(sources_, sources)) return false;
        ++paths_.count;
      }
      return true;
    }
    case 78: {
      const i32 announced = Count();
      for (i32 i = 0; i < announced; ++i) {
        std::vector<u8> line;
        if (!HatchPatternLine(line)) break;
        if (!PutAll(pattern_, line)) return false;
        ++pattern_.count;
      }
      return true;
    }
    case 98: {
      const i32 announced = Count();
      for (i32 i = 0; i < announced; ++i) {
        double x = 0, y = 0;
        if (!RunDouble(&x) || !RunDouble(&y)) break;
        if (!seeds_.PutDouble(x) || !seeds_.PutDouble(y)) return false;
        ++seeds_.count;
      }
      return true;
    }
    case 47:
      // The value is kept only if an earlier path had the flag for it; otherwise the group is used
      // up without effect.
      if (derivedPath_) data_.hatch.pixelSize = DxfGroupReal();
      return true;
    default: return Descriptor();
  }
}

// One boundary path into `path`, its source-object handles into `sources`; false when the
// entity ended first.
bool EntityReading::HatchPath(std::vector<u8>& path, std::vector<u8>& sources) {
  // The path is written as flags, then either a polyline or a list of edges, then the number of
  // source objects. The handles themselves go to `sources`, and the count in the path tells how
  // many of them belong to it.
  if (!RunGroup()) return false;
  const i32 flags = DxfGroupInteger();
  Append(path, flags);
  if (flags & 0x04) derivedPath_ = true;
  double value = 0;
  // Bit 0x02 marks a path given as a polyline. A rectangle without bulges takes 4 bytes of flags,
  // 2 + 2 + 4 for the header, 4 * 2 * 8 = 64 for the points and 4 for the handle count: 80 bytes.
  if (flags & 0x02) {
    if (!RunGroup()) return false;
    const i16 bulges = i16(DxfGroupInteger());
    if (!RunGroup()) return false;
    const i16 closed = i16(DxfGroupInteger());
    if (!RunGroup()) return false;
    const i32 vertices = Count();
    Append(path, bulges), Append(path, closed), Append(path, vertices);
    for (i32 v = 0; v < vertices; ++v)
      for (int k = 0; k < (bulges ? 3 : 2); ++k) {
        if (!RunDouble(&value)) return false;
        Append(path, value);
      }
  } else {
    if (!RunGroup()) return false;
    const i32 edges = Count();
    Append(path, edges);
    for (i32 e = 0; e < edges; ++e)
      if (!HatchEdge(path)) return false;
  }
  if (!RunGroup()) return false;
  const i32 count = Count();
  Append(path, count);
  for (i32 i = 0; i < count; ++i) {
    if (!RunGroup()) return false;
    Handle handle = Group().handleValue;
    if (Group().kind != kDxfHandle) HexToHandle(DxfGroupText(), &handle);
    sources.insert(sources.end(), handle.bytes, handle.bytes + 8);
  }
  return true;
}

// Writes one edge as a type byte and the values of that type, with no length stored, so a reader
// of the stream has to know the layout of each type. False means that the entity ended inside the
// edge.
bool EntityReading::HatchEdge(std::vector<u8>& path) {
  if (!RunGroup()) return false;
  const u8 type = u8(DxfGroupInteger());
  path.push_back(type);
  // Values are first read into this array and appended only when the edge has them all, because
  // some are converted on the way.
  double v[8] = {};
  const auto values = [&](int n) {
    for (int k = 0; k < n; ++k)
      if (!RunDouble(&v[k])) return false;
    return true;
  };
  // Reads one more group and stores it as a 16-bit number; false when the run is over.
  const auto flag = [&]() {
    if (!RunGroup()) return false;
    Append(path, i16(DxfGroupInteger()));
    return true;
  };
  switch (type) {
    case 1:
      if (!values(4)) return false;
      for (int k = 0; k < 4; ++k) Append(path, v[k]);
      return true;
    case 2:
      if (!values(5)) return false;
      for (int k = 0; k < 3; ++k) Append(path, v[k]);
      // The centre and radius go in unchanged, and the two angles are turned into radians.
      Append(path, v[3] * kDegreesToRadians), Append(path, v[4] * kDegreesToRadians);
      return flag();
    case 3: {
      if (!values(7)) return false;
      for (int k = 0; k < 5; ++k) Append(path, v[k]);
      // The angles become parameters of the ellipse of that ratio; both move on by a turn when
      // either is negative.
      const double ratio = v[4];
      // The parameter for an angle a is atan2(sin a, ratio * cos a). With a ratio of 0.5 an angle
      // of 45 degrees becomes about 1.107, or 63.4 degrees; with a ratio of 1 the angle stays as
      // it is.
      double start = std::atan2(std::sin(v[5] * kDegreesToRadians), ratio * std::cos(v[5] * kDegreesToRadians));
      double end = std::atan2(std::sin(v[6] * kDegreesToRadians), ratio * std::cos(v[6] * kDegreesToRadians));
      // atan2 gives values from -pi to pi. On a circle, 270 to 90 degrees comes out as -1.571 and
      // 1.571 and is moved to 4.712 and 7.854. Moving both keeps the distance between them.
      if (start < 0 || end < 0) {
        start += 2 * kPi;
        end += 2 * kPi;
      }
      Append(path, start), Append(path, end);
      return flag();
    }
    case 4: {
      if (!RunGroup()) return false;
      Append(path, i32(DxfGroupInteger()));  // degree
      if (!RunGroup()) return false;
      const i16 rational = i16(DxfGroupInteger());
      Append(path, rational);
      if (!flag()) return false;  // periodic
      if (!RunGroup()) return false;
      const i32 knots = Count();
      if (!RunGroup()) return false;
      const i32 controls = Count();
      Append(path, knots), Append(path, controls);
      // The knots come first, then the control points with two values each, or three when
      // rational. Eight knots and four points make 16 values, or 20 when rational. The sum is
      // taken in 64 bits because the counts from the file could overflow 32.
      const i64 total = i64(knots) + i64(rational ? 3 : 2) * controls;
      for (i64 i = 0; i < total; ++i) {
        double value = 0;
        if (!RunDouble(&value)) return false;
        Append(path, value);
      }
      return true;
    }
    default: return true;  // an unknown edge type carries nothing known
  }
}

// Writes the angle in radians, four more doubles, a 16-bit number of dashes and the dashes. A line
// with two dashes takes 40 + 2 + 16 = 58 bytes. A line cut off by the entity's end returns false
// and HatchGroup drops it.
bool EntityReading::HatchPatternLine(std::vector<u8>& line) {
  double v[5] = {};
  for (double& value : v)
    if (!RunDouble(&value)) return false;
  Append(line, v[0] * kDegreesToRadians);
  for (int k = 1; k < 5; ++k) Append(line, v[k]);
  if (!RunGroup()) return false;
  const i32 announced = Count();
  const i16 dashes = i16(announced > 0x7FFF ? 0x7FFF : announced);
  Append(line, dashes);
  for (i16 d = 0; d < dashes; ++d) {
    double value = 0;
    if (!RunDouble(&value)) return false;
    Append(line, value);
  }
  return true;
}

// Class numbers belong to the drawing and are known only when it is read, so the class-based types
// are recognised by comparison here, while the built-in ones are cases of a switch.
i16 EntityReading::Read(int type, int classIndex, bool proxyLayout, bool reencode) {
  type_ = type;
  classLayout_ = proxyLayout;
  const bool lwpolyline = IsClassCode(type) && type == drawing_->classNumbers[kClassLwPolyline];
  image_ = IsClassCode(type) && type == drawing_->classNumbers[kClassImage];
  ole2frame_ = IsClassCode(type) && type == drawing_->classNumbers[kClassOle2Frame];
  hatch_ = IsClassCode(type) && type == drawing_->classNumbers[kClassHatch];
  rows_ = image_ ? List(kImage) : ole2frame_ ? List(kOle2Frame) : hatch_ ? List(kHatch) : RowsOf(type);
  // These starting values are set here and not in ResetEntity, which goes by built-in codes. A
  // group 71 for the image or 70 for the OLE frame replaces them.
  if (image_) data_.image.boundaryType = 1;
  if (ole2frame_) data_.ole2frame.version = 2;
  if (reencode) {
    // The flag is set only after the encoding has begun, because Fail ends the encoding whenever
    // it finds the flag set. At this point nothing has been collected, so a plain 0 is enough.
    if (!BeginProxyEncoding(drawing_)) return 0;
    reencoding_ = true;
    ProxyWriteLong(kProxyEntity);
    ProxyWriteLong(kFirstClassNumber + classIndex);
  }
  double pending[3] = {};
  int pendingCode = 0;
  // The count runs on across entities; comparing it at the end shows whether a number in this one
  // could not be read, wherever in the entity it stood, runs included.
  const u32 unreadableBefore = Group().unreadableCount;
  // The order of the tests matters: the end of the entity, extended data, bracketed groups and
  // common fields come before anything that depends on the type. `continue` means that the group
  // is used up; a group that reaches the bottom goes to Descriptor.
  for (;;) {
    const u32 mark = DxfMark(drawing_);
    if (!DxfReadGroup(drawing_)) {
      // A refused group spoils the entity. Any other failure to read ends it as a group 0 would,
      // and what has been read is kept.
      if (Group().refused) return Fail();
      break;
    }
    const i16 code = Group().code;
    if (code == 0) {
      // The group 0 belongs to the next entity, whose name DxfReadEntity will read from it.
      DxfPutBack(drawing_, mark);
      break;
    }
    if (code >= 1000) {
      if (DxfReadXDataGroup(drawing_)) *hasXData_ = 1;
      continue;
    }
    if (code == 102) {
      // "{ACAD_REACTORS" and "{ACAD_XDICTIONARY": the handle that follows, then the closing group.
      const bool reactors = std::strcmp(DxfGroupText(), "{ACAD_REACTORS") == 0;
      const bool dictionary = std::strcmp(DxfGroupText(), "{ACAD_XDICTIONARY") == 0;
      // Other bracketed groups are not skipped as a whole: only this 102 is passed over, and what
      // stands between the brackets goes through the loop like other groups.
      if (!reactors && !dictionary) continue;
      const u32 next = DxfMark(drawing_);
      if (!DxfReadGroup(drawing_)) return Group().refused ? Fail() : 0;
      if (Group().code == 0) {
        DxfPutBack(drawing_, next);
        break;
      }
      Handle handle = Group().handleValue;
      if (Group().kind != kDxfHandle) HexToHandle(DxfGroupText(), &handle);
      // The handle has to be taken here. For an image, say, a dictionary's 360 would otherwise
      // match the table's row for 360 and be stored as the image's reactor.
      if (dictionary) {
        header_.xdict = handle;
      } else if (!header_.reactors) {
        // The one handle kept in the stream record's own block.
        header_.reactors = TempStreamFromBytes(handle.bytes, sizeof handle.bytes);
        header_.reactorCount = header_.reactors ? 1 : 0;
      }
      const u32 after = DxfMark(drawing_);
      if (!DxfReadGroup(drawing_)) return Group().refused ? Fail() : 0;
      if (Group().code == 0) {
        DxfPutBack(drawing_, after);
        break;
      }
      continue;
    }
    if (Common()) continue;
    // 210, 220 and 230 give the indexes 0, 1 and 2. While re-encoding they are left for the code
    // below, which writes them into the encoded data as a point.
    if (code >= 210 && code <= 230 && code % 10 == 0 && !reencoding_) {
      header_.extrusion[(code - 210) / 10] = DxfGroupReal();
      extrusionGiven_ = true;
      continue;
    }
    // An entity of a class without a layout here is turned into proxy data: each group is written
    // as its code and then its value, in a form chosen by the range of the code. Finish adds a 0
    // after the last one.
    if (reencoding_) {
      // Marks the start of the common part, whose groups Common has taken, so it has no place in
      // the class's own data.
      if (code == 100 && std::strcmp(DxfGroupText(), "AcDbEntity") == 0) continue;
      if (code >= 330 && code <= 369) {
        Handle handle = Group().handleValue;
        // Only the code goes into the encoded data; the handle goes to the identifiers as 8 bytes.
        // It is counted only if it could be written, so the count matches the stream.
        ProxyWriteShort(code);
        identifiers_.count += identifiers_.PutBytes(handle.bytes, 8) ? 1 : 0;
        continue;
      }
      if (code == 310 && collecting_ == 92) {
        graphics_.PutBytes(DxfGroupText(), i16(Group().textLength));
        continue;
      }
      // Group 92 announces graphics, which are kept in a stream of their own, so neither the code
      // nor the value is written to the encoded data.
      if (code != 92) ProxyWriteShort(code);
      if ((code >= 10 && code <= 18) || code == 210) {
        pending[0] = DxfGroupReal();
        pendingCode = code;
        // The point's y and z follow.
        for (int k = 1; k < 3; ++k) {
          const u32 at = DxfMark(drawing_);
          if (!DxfReadGroup(drawing_)) break;
          // A group that does not continue the point is put back and the coordinate stays 0. After
          // 10 and 20, a 40 instead of a 30 gives a point with z = 0, and the 40 is met again by
          // the main loop.
          if (Group().code != pendingCode + 10 * k) {
            DxfPutBack(drawing_, at);
            break;
          }
          pending[k] = DxfGroupReal();
        }
        ProxyWrite3dPoint(pending);
        // The array lives across groups, so it is cleared for the next point, which may lack a
        // coordinate.
        pending[0] = pending[1] = pending[2] = 0;
      } else if (code >= 40 && code <= 48) {
        ProxyWriteDouble(DxfGroupReal());
      } else if (code >= 50 && code <= 58) {
        ProxyWriteDouble(DxfGroupReal() * kDegreesToRadians);
      } else if ((code >= 70 && code <= 78) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289)) {
        ProxyWriteShort(i16(DxfGroupInteger()));
      } else if (code == 92) {
        collecting_ = 92;
      } else if (code >= 90 && code <= 99) {
        ProxyWriteLong(DxfGroupInteger());
      } else if ((code >= 1 && code <= 4) || code == 100 || (code >= 300 && code <= 309)) {
        ProxyWriteText(DxfGroupText());
      } else if (code >= 320 && code <= 329) {
        Handle handle = Group().handleValue;
        // These handles stay in the encoded data itself, each byte as one short, and are not added
        // to the identifiers.
        for (u8 byte : handle.bytes) ProxyWriteShort(byte);
      }
      continue;
    }
    if (lwpolyline) {
      if (!LwPolylineGroup()) return Fail();
      continue;
    }
    if (image_ || ole2frame_ || hatch_) {
      if (!(image_ ? ImageGroup() : ole2frame_ ? Ole2FrameGroup() : HatchGroup())) return Fail();
      continue;
    }
    if (classLayout_) {
      ClassEntityData& entity = data_.classEntity;
      if (code == 90) entity.proxyClass = i16(DxfGroupInteger());
      if (code == 91) entity.classNumber = i16(DxfGroupInteger());
      if (code == 92 || code == 93) {
        // Remembers which of the two announced blocks the following groups 310 belong to: object
        // data after 93, graphics otherwise.
        collecting_ = code;
        if (code == 93) entity.dataSize = DxfGroupInteger();
      }
      if (code == 310) (collecting_ == 93 ? objectData_ : graphics_).PutBytes(DxfGroupText(), i16(Group().textLength));
      if (code >= 330 && code <= 369) {
        // The kind of reference follows from the tens of the code: 330 to 339 give 0, 340 to 349
        // give 1, 350 to 359 give 2, 360 to 369 give 3. Each identifier takes 9 bytes here, while
        // the re-encoded form has 8 because the code stands in the encoded data.
        const u8 kind = u8(code / 10 - 33);
        identifiers_.PutBytes(&kind, 1);
        identifiers_.PutBytes(Group().handleValue.bytes, 8);
        ++identifiers_.count;
      }
      continue;
    }
    // Runs and name groups by type.
    EntityScratch& scratch = gToolkitContext->entity;
    switch (type_) {
      case kEntitySpline:
        if (code == 40) {
          ++knots_.count;
          if (!knots_.PutDouble(DxfGroupReal())) return Fail();
          continue;
        }
        if (code == 41) {
          ++weights_.count;
          if (!weights_.PutDouble(DxfGroupReal())) return Fail();
          continue;
        }
        if (code == 10 || code == 20 || code == 30 || code == 11 || code == 21 || code == 31) {
          // Codes ending in 0 are control points and those ending in 1 fit points. Only the x
          // groups, 10 and 11, are below 20, so each point is counted once although its
          // coordinates arrive one by one.
          Collector& points = code % 10 == 0 ? control_ : fit_;
          if (code < 20) ++points.count;
          if (!points.PutDouble(DxfGroupReal())) return Fail();
          continue;
        }
        break;
      case kEntityLeader:
        if (code == 10 || code == 20 || code == 30) {
          // Counted at x only; y and z belong to the same vertex.
          if (code == 10) ++vertices_.count;
          if (!vertices_.PutDouble(DxfGroupReal())) return Fail();
          continue;
        }
        if (code == 3) {
          CopyName(scratch.dimStyle);
          continue;
        }
        break;
      case kEntityMText:
        if (code == 7) {
          CopyName(scratch.textStyle);
          continue;
        }
        // A long text comes as groups 3 with a last group 1. Once a 3 has been seen, the 1 has to
        // go to the stream too, or the end of the text would be parted from its beginning.
        if (code == 3 || (code == 1 && mtextPieces_)) {
          mtextPieces_ = true;
          char piece[kDxfMaxTextLength + 1];
          CopyCaretDecoded(DxfGroupText(), piece, sizeof piece);
          if (!text_.PutBytes(piece, i16(std::strlen(piece)))) return Fail();
          continue;
        }
        if (code == 1) {
          // One piece: the buffer when it fits, else the stream.
          char piece[kDxfMaxTextLength + 1];
          CopyCaretDecoded(DxfGroupText(), piece, sizeof piece);
          // The terminator needs a byte as well, so a text of exactly kMTextBufferSize characters
          // goes to the stream.
          if (std::strlen(piece) < kMTextBufferSize) {
            std::memcpy(data_.mtext.buffer, piece, std::strlen(piece) + 1);
          } else if (!text_.PutBytes(piece, i16(std::strlen(piece)))) {
            return Fail();
          }
          continue;
        }
        break;
      case kEntityRegion:
      case kEntity3dSolid:
      case kEntityBody:
        if (code == 1 || code == 3) {
          // The modeler text's own encoding, which is its own inverse.
          char line[kDxfMaxTextLength + 3];
          std::size_t n = 0;
          for (const char* c = DxfGroupText(); *c && n < kDxfMaxTextLength; ++c, ++n)
            line[n] = (*c >= 0x21 && *c <= 0x7E) ? char(159 - *c) : *c;
          if (code == 1) {
            line[n++] = '\r';
            line[n++] = '\n';
          }
          if (!modeler_.PutBytes(line, i16(n))) return Fail();
          continue;
        }
        if (code == 70) {
          data_.modeler.flag = u8(DxfGroupInteger());
          continue;
        }
        break;
      case kEntityShape:
        if (code == 2) {
          // The name is kept in the context's scratch area and not in the entity's data, as are
          // the other names of styles and blocks below.
          CopyName(scratch.shape);
          continue;
        }
        break;
      case kEntityText:
      case kEntityAttdef:
      case kEntityAttrib:
        if (code == 7) {
          CopyName(scratch.textStyle);
          continue;
        }
        break;
      case kEntityInsert:
        if (code == 2) {
          CopyName(scratch.block);
          continue;
        }
        break;
      case kEntityDimension:
        if (code == 2) {
          CopyName(scratch.block);
          continue;
        }
        if (code == 3) {
          CopyName(scratch.dimStyle);
          continue;
        }
        break;
      case kEntityTolerance:
        if (code == 3) {
          CopyName(scratch.dimStyle);
          continue;
        }
        break;
      case kEntityMLine:
        if (code == 2) {
          CopyName(scratch.mlineStyle);
          continue;
        }
        if (code == 11) {
          // The call also uses up the groups that follow, up to the end of this vertex, so the
          // loop goes on at the next vertex or at the entity's end.
          if (!MLineVertex()) return Fail();
          continue;
        }
        break;
      default: break;
    }
    Descriptor();
  }
  if (lwpolyline) {
    LwPolylineData& lw = data_.lwpolyline;
    const i16 saved = gToolkitContext->group.code;
    // A made-up group with the code LwPolylineGroup takes for the end writes the last vertex,
    // which no further group 10 has pushed out. The real code is put back afterwards.
    gToolkitContext->group.code = 0x7FFF;
    const bool flushed = LwPolylineGroup();
    gToolkitContext->group.code = saved;
    if (!flushed) return Fail();
    // Re-packed: x and y, the bulge when there are bulges, the widths when there are widths.
    lw.vertexCount = vertices_.count;
    if (lwBulges_) lw.flags |= kLwBulges;
    if (lwWidths_) lw.flags |= kLwWidths;
    if (lw.elevation != 0) lw.flags |= 8;
    if (header_.thickness != 0) lw.flags |= 2;
    bool ok = true;
    {
      // Close hands over the stream of 40-byte vertices and leaves the collector empty, so the
      // writes below go to a new stream while the old one is read. With bulges and no widths,
      // three vertices shrink from 120 bytes to 72. The count stays as it was.
      const HeldStream all{vertices_.Close()};
      const HeldStream reader{all ? TempStreamOpenRead(all.get()) : nullptr};
      double v[5];
      while (reader && TempStreamRead(reader.get(), v, sizeof v)) {
        ok = ok && vertices_.PutDouble(v[0]) && vertices_.PutDouble(v[1]);
        if (lwBulges_) ok = ok && vertices_.PutDouble(v[2]);
        if (lwWidths_) ok = ok && vertices_.PutDouble(v[3]) && vertices_.PutDouble(v[4]);
      }
    }
    if (!ok) return Fail();
    if (vertices_.count > 0 && !vertices_.Open()) return Fail();
    lw.vertices = vertices_.Close();
  }
  if (Group().unreadableCount != unreadableBefore) header_.flags |= kEntityUnreadableNumber;
  Finish();
  return 1;
}

// Moves counts and streams from the collectors to the data, which owns the streams from then on.
// It runs once, after the last group, because several steps need values that can come at any place
// in the entity.
void EntityReading::Finish() {
  switch (type_) {
    case kEntityDimension: data_.dimension.insertion[2] = data_.dimension.textMid[2]; break;
    case kEntitySpline: {
      SplineData& spline = data_.spline;
      spline.knotCount = i16(knots_.count);
      spline.controlCount = i16(control_.count);
      spline.fitCount = i16(fit_.count);
      const bool rational = (spline.flags & 4) != 0;
      // The geometry is one run of doubles: knots, then control points, then fit points. A
      // rational spline with 8 knots and 4 control points gives 8 + 4 * 4 = 24 doubles before the
      // fit points.
      Collector geometry;
      {
        // The holders free the separate streams at the end of this block, after their contents
        // have been copied.
        const HeldStream parts[3] = {HeldStream(knots_.Close()), HeldStream(control_.Close()),
                                     HeldStream(fit_.Close())};
        const HeldStream weights{weights_.Close()};
        const HeldStream weightReader{rational && weights ? TempStreamOpenRead(weights.get()) : nullptr};
        for (int p = 0; p < 3; ++p) {
          const HeldStream reader{parts[p] ? TempStreamOpenRead(parts[p].get()) : nullptr};
          double value;
          int n = 0;
          while (reader && TempStreamRead(reader.get(), &value, 8)) {
            geometry.PutDouble(value);
            // After each control point's z, its weight.
            if (p == 1 && rational && ++n % 3 == 0) {
              // Used when the file has no weights although the spline is flagged as rational.
              double weight = 1.0;
              if (weightReader) TempStreamRead(weightReader.get(), &weight, 8);
              geometry.PutDouble(weight);
            }
          }
        }
      }
      spline.geometry = geometry.Close();
      break;
    }
    case kEntityLeader: {
      LeaderData& leader = data_.leader;
      HeldStream all{vertices_.Close()};
      i32 count = vertices_.count;
      // With four vertices, the one at index 2 is left out and 0, 1 and 3 are kept. With fewer
      // than two there is none before the last.
      if (leader.hookline && count >= 2 && all) {
        // The vertex before the last goes.
        Collector kept;
        {
          const HeldStream reader{TempStreamOpenRead(all.get())};
          double vertex[3];
          for (i32 i = 0; reader && TempStreamRead(reader.get(), vertex, sizeof vertex); ++i)
            if (i != count - 2)
              for (double value : vertex) kept.PutDouble(value);
        }
        all.reset(kept.Close());
        --count;
      }
      leader.vertices = all.release();
      leader.vertexCount = i16(count);
      break;
    }
    case kEntityMText: data_.mtext.text = text_.Close(); break;
    case kEntityMLine:
      data_.mline.vertexCount = i16(vertices_.count);
      data_.mline.vertices = vertices_.Close();
      break;
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityBody: data_.modeler.modeler = modeler_.Close(); break;
    default: break;
  }
  if (image_) {
    // For a rectangular boundary this is the number of corners read into the record; nothing was
    // written to the stream.
    data_.image.clipCount = vertices_.count;
    data_.image.clipVertices = vertices_.Close();
    data_.image.data = objectData_.Close();
  }
  if (ole2frame_) data_.ole2frame.data = objectData_.Close();
  if (hatch_) {
    HatchData& hatch = data_.hatch;
    hatch.pathCount = paths_.count;
    hatch.boundary = paths_.Close();
    hatch.patternLines = i16(pattern_.count);
    hatch.patternStream = pattern_.Close();
    // No total is stored for the handles; each path in the boundary stream carries the number that
    // belongs to it.
    hatch.sources = sources_.Close();
    hatch.seedCount = seeds_.count;
    hatch.seeds = seeds_.Close();
  }
  if (classLayout_ || reencoding_) {
    ClassEntityData& entity = data_.classEntity;
    entity.graphics = graphics_.Close();
    entity.data = objectData_.Close();
    entity.identifierCount = identifiers_.count;
    entity.identifiers = identifiers_.Close();
    if (reencoding_) {
      // Ends the list of groups. No group in the encoded data has the code 0, since the loop stops
      // there.
      ProxyWriteShort(0);
      i32 bits = 0;
      // The data of a re-encoded entity is the encoder's result, so whatever the collector gave is
      // freed before the pointer is replaced.
      TempStreamFree(entity.data);
      entity.data = EndProxyEncoding(drawing_, &bits);
      // The size is the number of bits the encoder reports, not of bytes.
      entity.dataSize = bits;
      // The encoding has been ended, so the flag must no longer claim one is under way.
      reencoding_ = false;
    }
  }
  // A HATCH keeps its extrusion the same way: without the flag a mirrored one would be lost.
  if (extrusionGiven_) header_.flags |= kEntityExtruded;
  // The direction (0, 0, 1) is the ordinary one, so an entity that states it explicitly is treated
  // like one without an extrusion.
  if (header_.extrusion[0] == 0 && header_.extrusion[1] == 0 && header_.extrusion[2] == 1)
    header_.flags &= u8(~kEntityExtruded);
}

// The type the group 0 names: a built-in code, 498 for proxies and zombies (class layout), the
// code of a declared class (*classIndex its place), or 0 for none.
i16 TypeNamed(Drawing* drawing, const char (&name)[64], int* classIndex, bool* proxyLayout, bool* reencode) {
  *proxyLayout = *reencode = false;
  // The built-in names by their first letters, looked up once: most letters begin one or two.
  struct BuiltIn {
    char name[16];  // zero-filled: every name is shorter
    i16 code;
  };
  struct ByLetter {
    std::array<u8, 257> first{};  // the names of letter c are at [first[c], first[c + 1])
    std::array<BuiltIn, kEntityNameCount> names{};
  };
  // Built once by a counting sort. The first pass counts the names per letter, the sums give each
  // letter its start, and the last pass puts the names in place. If three names began with A and
  // two with B, and none with a smaller letter, A would start at 0, B at 3 and C at 5.
  static const ByLetter table = [] {
    ByLetter built;
    std::array<u8, 256> counts{};
    for (int code = 1; code <= kEntityNameCount; ++code) ++counts[u8(EntityTypeName(code)[0])];
    for (int c = 0; c < 256; ++c) built.first[std::size_t(c) + 1] = u8(built.first[std::size_t(c)] + counts[std::size_t(c)]);
    std::array<u8, 256> next{};
    for (int c = 0; c < 256; ++c) next[std::size_t(c)] = built.first[std::size_t(c)];
    for (int code = 1; code <= kEntityNameCount; ++code) {
      BuiltIn& entry = built.names[next[u8(EntityTypeName(code)[0])]++];
      std::strncpy(entry.name, EntityTypeName(code), sizeof entry.name - 1);
      entry.code = i16(code);
    }
    return built;
  }();
  const u8 letter = u8(name[0]);
  // The extra element at the end of `first` makes the upper bound valid for the letter 255 too. A
  // letter without names has equal bounds and the loop does not run.
  for (u8 i = table.first[letter]; i < table.first[std::size_t(letter) + 1]; ++i) {
    const BuiltIn& builtIn = table.names[i];
    // Both zero-filled, equal names are equal in all their first 16 bytes.
    if (builtIn.name[0] && std::memcmp(builtIn.name, name, sizeof builtIn.name) == 0)
      return builtIn.code == kEntity3dLine ? i16(kEntityLine) : builtIn.code;
  }
  if (std::strcmp(name, "ACAD_PROXY_ENTITY") == 0 || std::strcmp(name, "ACAD_ZOMBIE_ENTITY") == 0) {
    *proxyLayout = true;
    return kProxyEntity;
  }
  // `n` is the place of the class in the list, which Read adds to kFirstClassNumber for the
  // encoded data.
  int n = 0;
  for (ListNode* node = ListFirst(drawing->lists[kListClass]); node; node = node->next, ++n) {
    const ClassRecord& record = *RecordOf<ClassRecord>(node);
    if (std::strcmp(record.recordName, name) != 0) continue;
    *classIndex = n;
    const i16 number = record.number;
    // These classes have layouts of their own and keep their class number as type. The others
    // become proxies whose groups are re-encoded.
    if (number == drawing->classNumbers[kClassLwPolyline]) return number;
    if (number == drawing->classNumbers[kClassImage] || number == drawing->classNumbers[kClassOle2Frame] ||
        number == drawing->classNumbers[kClassHatch])
      return number;
    *reencode = true;
    return kProxyEntity;
  }
  return 0;
}

// Counts the skipped entities by name in a fixed number of slots. Slots fill from the front, so
// the first with a count of 0 means that the name is new. When all are taken by other names, only
// the common counter grows.
void NotePassedOver(Drawing* drawing, const char* name) {
  for (Drawing::PassedOverKind& kind : drawing->passedOver) {
    // Only as many characters are compared as a slot can hold, so a longer name still matches its
    // own shortened copy.
    if (kind.count > 0 && std::strncmp(kind.name, name, sizeof kind.name - 1) != 0) continue;
    if (kind.count == 0) std::snprintf(kind.name, sizeof kind.name, "%s", name);
    ++kind.count;
    return;
  }
  ++drawing->passedOverOthers;
}

// Has to run before Read, since the same header and data serve one entity after another. Whatever
// a type needs other than zero when its group is missing is set here.
void ResetEntity(int type, EntityHeader& header, EntityData& data) {
  EntityScratch& scratch = gToolkitContext->entity;
  header = EntityHeaderTemplate();
  header.type = i16(type);
  // The plain geometric types, most of a file's entities, clear their own layouts only; most
  // other types the common size. Constant sizes let the compiler clear them inline.
  switch (type) {
    case kEntityLine: std::memset(data.bytes, 0, sizeof(LineData)); break;
    case kEntityPoint: std::memset(data.bytes, 0, sizeof(PointData)); break;
    case kEntityCircle: std::memset(data.bytes, 0, sizeof(CircleData)); break;
    case kEntityArc: std::memset(data.bytes, 0, sizeof(ArcData)); break;
    case kEntityPolyline: std::memset(data.bytes, 0, sizeof(PolylineData)); break;
    case kEntityVertex: std::memset(data.bytes, 0, sizeof(VertexData)); break;
    case kEntity3dFace: std::memset(data.bytes, 0, sizeof(FaceData)); break;
    case kEntitySeqEnd: break;
    default:
      if (DataSize(type) == kCommonDataSize)
        std::memset(data.bytes, 0, kCommonDataSize);
      else
        std::memset(data.bytes, 0, DataSize(type));
      break;
  }
  // Filled with zeros to the end, as CopyName leaves a name.
  static constexpr char kLayerZero[sizeof scratch.layer] = "0";
  static constexpr char kByLayer[sizeof scratch.linetype] = "BYLAYER";
  std::memcpy(scratch.layer, kLayerZero, sizeof scratch.layer);
  std::memcpy(scratch.linetype, kByLayer, sizeof scratch.linetype);
  scratch.linetypeIndex = 0x7FFF;
  scratch.shape[0] = 0;
  scratch.block[0] = 0;
  // The names an entity has when its style group is left out. A dimension starts with an empty
  // name and an index of -1 instead.
  switch (type) {
    case kEntityText:
    case kEntityAttdef:
    case kEntityAttrib:
    case kEntityMText: std::strcpy(scratch.textStyle, "STANDARD"); break;
    case kEntityDimension:
      scratch.dimStyle[0] = 0;
      scratch.dimStyleIndex = -1;
      break;
    case kEntityLeader:
    case kEntityTolerance: std::strcpy(scratch.dimStyle, "STANDARD"); break;
    default: break;
  }
  // Zero would be a wrong default for these fields: a text without a group 41 has to have a width
  // factor of 1, and an insert without 70 and 71 has one column and one row.
  switch (type) {
    case kEntityShape: data.shape.xScale = 1.0; break;
    case kEntityText: data.text.options.xScale = 1.0; break;
    case kEntityAttdef: data.attdef.front.options.xScale = 1.0; break;
    case kEntityAttrib: data.attrib.front.options.xScale = 1.0; break;
    case kEntityInsert:
      data.insert.scale[0] = data.insert.scale[1] = data.insert.scale[2] = 1.0;
      data.insert.rows = data.insert.columns = 1;
      break;
    case kEntityViewport:
      data.viewport.on = 1;
      data.viewport.word = -1;
      break;
    case kEntityMText: data.mtext.xAxis[0] = 1.0; break;
    case kEntityLeader:
      data.leader.horizontal[0] = 1.0;
      data.leader.arrowhead = 1;
      break;
    case kEntityTolerance: data.tolerance.xAxis[0] = 1.0; break;
    default: break;
  }
}

}  // namespace

// Returns 1 with the next entity that has a known type, or 0 at the end of the section, at the end
// of the range or when reading fails. The records are reset for each entity found, so nothing has
// to be cleared by the caller.
i16 DxfReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* hasXData) {
  DxfFindings& scan = drawing->dxfScan;
  *hasXData = 0;
  DxfClearXData();
  for (;;) {
    // Only in mode 0 does the range found by the scan limit the reading; otherwise the loop goes
    // on until ENDSEC or until a group cannot be read.
    if (scan.entityMode == 0 && DxfMark(drawing) >= scan.entitiesEnd) return 0;
    if (!DxfReadGroup(drawing)) return 0;
    if (Group().code != 0) continue;  // stray groups between entities
    if (DxfGroupTextIs("ENDSEC")) return 0;
    int classIndex = 0;
    bool proxyLayout = false, reencode = false;
    // The name zero-filled to the end, as the lookup compares it.
    char name[64] = {};
    // At most 63 characters are copied, so the name always ends with a zero. The fill matters as
    // well, because TypeNamed compares 16 bytes however short the name is.
    std::memcpy(name, DxfGroupText(), std::min<std::size_t>(Group().textLength, sizeof name - 1));
    const i16 type = TypeNamed(drawing, name, &classIndex, &proxyLayout, &reencode);
    if (type == 0) {
      // The groups up to the next group 0 are passed over; the kind is noted for the caller.
      NotePassedOver(drawing, name);
      // The loop then meets the skipped entity's groups as stray ones, none having the code 0,
      // until the next entity begins.
      continue;
    }
    ResetEntity(type, *header, *data);
    EntityReading reading(drawing, *header, *data, hasXData);
    if (!reading.Read(type, classIndex, proxyLayout, reencode)) return 0;
    return 1;
  }
}

}  // namespace toolkit
