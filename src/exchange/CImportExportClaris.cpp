#include "CImportExportClaris.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CDataFile.h"
#include "CRectangle.h"
#include "ClarisFormat.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FlatOutline.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "ObjectList.h"
#include "Refusal.h"
#include "Resources.h"
#include "Unwinding.h"
#include "VLPolyline.h"

using namespace claris;

namespace {

// The file is named and the reason told as a sentence, as every refused file is.
[[noreturn]] void Refuse(const std::string& path, const char* reason) {
  vlcore::NoteRefusal(reason);
  RefuseImport(path, AsSentence(reason), kDEErrorErrorReadingClarisFile);
}

// Model units per fixed-point unit (1/65536 point) of the scale resource, or 0 when it gives no
// positive finite scale.
double ScaleOf(const std::vector<unsigned char>* resource) {
  double scale = 1.0;
  if (resource) {
    vlcore::ByteReader r(resource->data(), resource->size(), vlcore::ByteOrder::kLittleEndian);
    const double a = SInt32(r.U32()) / 65536.0, b = SInt32(r.U32()) / 65536.0;
    const UInt16 subUnit = r.U16(), unit = r.U16();
    if (!r.ok()) return 0.0;
    scale = (b / a) * kUnitFactors[(unit >> 8) & 0x0F] * kSubUnitFactors[(subUnit >> 8) & 0x0F];
  }
  scale *= kInchesPerPoint;
  return std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
}

// The integer part of a fixed value, toward zero.
double IntegerPart(SInt32 fixed) { return double(fixed / 65536); }

// A flat outline of the points appended to the current object list; nothing past the budget.
// Without a budget it is selected at once; with one, when the whole file has come in (a refused
// file's objects go again unselected).
void AppendOutline(Owned<VLPolyline> outline, const std::vector<Vector3d>& points, bool closed, SInt16 growBy,
                   ImportBudget* budget) {
  if (budget && !budget->Take(long(points.size()))) return;
  FillOutline(outline.get(), points, closed, growBy);
  if (gCurrentObjectList) gCurrentObjectList->AppendPointer(outline.get());
  VLPolyline* placed = outline.release();
  if (!budget || !gCurrentObjectList) placed->Select();
}

// The points of a polygon record from the data block; false (with the reason noted) when its
// entry or its points lie outside the block or give fewer than two points.
bool PolygonPoints(vlcore::ByteReader& record, UInt16 flags, double s, const std::vector<unsigned char>& block,
                   std::vector<Vector3d>* points) {
  const SInt32 originV = SInt32(record.From(kObjTop).U32()), originH = SInt32(record.From(kObjLeft).U32());
  const SInt32 entry = SInt32(record.From(kObjPointEntry).U32());
  vlcore::ByteReader data(block.data(), block.size(), vlcore::ByteOrder::kLittleEndian);
  const SInt32 area = SInt32(data.U32());
  if (!data.ok() || entry < 0 || !data.Seek(std::size_t(entry))) {
    vlcore::NoteRefusal("a polygon's entry lies outside the data block");
    return false;
  }
  const SInt32 offset = SInt32(data.U32());
  const long long start = (long long)area + offset;
  if (!data.ok() || area < 0 || offset < 0 || start > (long long)block.size()) {
    vlcore::NoteRefusal("a polygon's point record lies outside the data block");
    return false;
  }
  // A reader of its own, so that the header offsets count from the record's start.
  vlcore::ByteReader rest = data.From(std::size_t(start));
  vlcore::ByteReader pointRecord = rest.Sub(rest.remaining());
  pointRecord.Skip(kPointRecordSizeField);
  const SInt32 length = SInt32(pointRecord.U32());
  const bool longHeader = flags & kFlagLongHeader;
  const long long n = ((long long)length - (longHeader ? kLongHeaderOverhead : kShortHeaderOverhead)) / kPointSize;
  if (!pointRecord.ok() || n < 2 || n > 32767 || !pointRecord.Seek(std::size_t(longHeader ? kLongHeaderPoints : kShortHeaderPoints)) ||
      !pointRecord.Fits(std::uint64_t(n), kPointSize)) {
    vlcore::NoteRefusal("a polygon's point record is too short or gives fewer than two points");
    return false;
  }
  const double ox = IntegerPart(originH) * s, oy = IntegerPart(originV) * s;
  points->clear();
  for (long long i = 0; i < n; ++i) {
    const SInt32 v = SInt32(pointRecord.U32()), h = SInt32(pointRecord.U32());
    points->push_back(Vector3d{IntegerPart(h) * s + ox, IntegerPart(v) * s + oy, 0.0});
  }
  return true;
}

// The object of one record, or nothing.
bool ConvertRecord(vlcore::ByteReader record, double s, const std::vector<unsigned char>& block,
                   ImportBudget* budget) {
  const double top = SInt32(record.From(kObjTop).U32()) * s / 65536.0;
  const double left = SInt32(record.From(kObjLeft).U32()) * s / 65536.0;
  const double bottom = SInt32(record.From(kObjBottom).U32()) * s / 65536.0;
  const double right = SInt32(record.From(kObjRight).U32()) * s / 65536.0;
  const UInt16 flags = record.From(kObjFlags).U16();
  if (flags & kFlagSkipped) return false;
  switch (flags & kTypeMask) {
    case kTypeLine: {
      double x1 = left, x2 = right, y1 = top, y2 = bottom;
      if (flags & kFlagReversedX) std::swap(x1, x2);
      if (flags & kFlagReversedY) std::swap(y1, y2);
      AppendOutline(NewOutline(), {{x1, y1, 0}, {x2, y2, 0}}, false, 0, budget);
      return true;
    }
    case kTypeRect: {
      Owned<VLPolyline> rectangle(new CRectangle);
      static_cast<CRectangle*>(rectangle.get())->InitRectangle();
      AppendOutline(std::move(rectangle), {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}}, true,
                    0, budget);
      return true;
    }
    case kTypePolygon: {
      if (!(flags & kFlagPointData)) return false;
      std::vector<Vector3d> points;
      if (!PolygonPoints(record, flags, s, block, &points)) return false;
      AppendOutline(NewOutline(), points, flags & kFlagReversedX, SInt16(points.size()), budget);
      return true;
    }
    default:
      return false;
  }
}

// Closes the resource part however the read ends.
struct ResourcePart {
  SInt16 refNum = -1;
  ~ResourcePart() {
    if (refNum != -1) PortCloseResFile(refNum);
  }
};

// The scale resource 'Rset' 256 of the file, copied; refused when the file has no resource part
// or no scale resource, or one too short for its fields.
std::vector<unsigned char> ReadScaleResource(const std::string& path) {
  ResourcePart part;
  part.refNum = PortOpenResFilePath(path.c_str(), kResPermRead);
  if (part.refNum == -1 || PortResError() != noErr) {
    part.refNum = -1;
    Refuse(path, "the file has no resource part");
  }
  Handle scale = PortGetResourceHere(kScaleType, kResourceId);
  if (!scale || PortResError() != noErr) Refuse(path, "the file has no scale resource 'Rset' 256");
  std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(*scale),
                                   reinterpret_cast<unsigned char*>(*scale) + PortHandleSize(scale));
  PortReleaseResource(scale);
  if (bytes.size() < std::size_t(kScaleFieldsSize)) Refuse(path, "the scale resource is shorter than its fields");
  return bytes;
}

// Counts and sizes of the document header: a negative one cannot be right.
long HeaderCount(const std::string& path, vlcore::ByteReader& header, long offset) {
  const SInt16 count = SInt16(header.From(std::size_t(offset)).U16());
  if (count < 0) Refuse(path, "a section count of the document header is negative");
  return count;
}
long HeaderSize(const std::string& path, vlcore::ByteReader& header, long offset) {
  const SInt32 size = SInt32(header.From(std::size_t(offset)).U32());
  if (size < 0) Refuse(path, "a block size of the document header is negative");
  return size;
}

}  // namespace

void CImportExportClaris::Init() {
  Reset();
  typeCount = 1;
  fileTypes[0] = kFileType;
}

SInt16 CImportExportClaris::Import() {
  AskForInputFile();
  if (reply.good) ReadFile();
  return 0;
}

SInt16 CImportExportClaris::ReadFile() {
  std::string path;
  if (vlfiles::ResolvePath(reply.vRefNum, 0, reply.fName, &path) != noErr || path.empty())
    ThrowIfOSErr(fnfErr, kDEErrorErrorReadingClarisFile);
  ReadFileAt(path);
  return 0;
}

void CImportExportClaris::ReadFileAt(const std::string& path) {
  // A name that leads to no file (a named pipe) is told as what it is, naming it; the readers
  // below take only a regular file, and never wait on one.
  const vlfiles::FileKind kind = vlfiles::KindOfFile(path);
  if (kind != vlfiles::FileKind::kNone && kind != vlfiles::FileKind::kRegular)
    RefuseFile(path, notAFileErr, kDEErrorErrorReadingClarisFile);
  // The data part is read first: a file that cannot be read at all (one of the system's) is told
  // why, rather than for the resources it lacks.
  Owned<CDataFile> file(new CDataFile);
  file->SpecifyPath(path);
  std::vector<unsigned char> bytes;
  try {
    file->ReadAll(&bytes, largestFile);
  } catch (const CException& caught) {
    if (caught.GetError() == memFullErr) Refuse(path, "the file is larger than 256 MB, more than the import reads");
    RefuseFile(path, caught.GetError(), kDEErrorErrorReadingClarisFile);
  }
  const std::vector<unsigned char> scale = ReadScaleResource(path);
  if (ScaleOf(&scale) == 0.0) Refuse(path, "the scale resource gives no positive finite scale");
  vlcore::ByteReader in(bytes.data(), bytes.size(), vlcore::ByteOrder::kLittleEndian);
  in.Skip(kFileHeaderSize);
  vlcore::ByteReader header = in.Sub(kDocHeaderSize);
  if (!in.ok()) Refuse(path, "the file is shorter than its headers");

  // Every count and size is checked against the bytes before anything is made.
  const long layers = HeaderCount(path, header, kLayerCount);
  const long counts[][2] = {{kCount32, 32}, {kCount12, 12}, {kCount28, 28}, {kCount16, 16}, {kStyleCount, 18}};
  for (const auto& section : counts)
    if (!in.Fits(std::uint64_t(HeaderCount(path, header, section[0])), std::uint64_t(section[1])) ||
        !in.Skip(std::size_t(HeaderCount(path, header, section[0]) * section[1])))
      Refuse(path, "the counted sections run past the end of the file");
  if (!in.Fits(std::uint64_t(layers), kLayerRecordSize)) Refuse(path, "the layer records run past the end of the file");
  vlcore::ByteReader layerRecords = in.Sub(std::size_t(layers * kLayerRecordSize));
  for (long offset : {kLayerNamesSize, kBlock208Size, kLibArrSize, kLibNmsSize})
    if (!in.Skip(std::size_t(HeaderSize(path, header, offset)))) Refuse(path, "a block runs past the end of the file");
  const long blockSize = HeaderSize(path, header, kDataBlockSize);
  const unsigned char* blockBytes = in.Take(std::size_t(blockSize));
  if (!blockBytes) Refuse(path, "the data block runs past the end of the file");
  const std::vector<unsigned char> dataBlock(blockBytes, blockBytes + blockSize);
  for (long offset : {kBlock224Size, kUndDatSize})
    if (!in.Skip(std::size_t(HeaderSize(path, header, offset)))) Refuse(path, "a block runs past the end of the file");

  std::vector<vlcore::ByteReader> layerData;
  std::vector<SInt32> layerCounts;
  long total = 0;
  for (long k = 0; k < layers; ++k) {
    vlcore::ByteReader record = layerRecords.Sub(kLayerRecordSize);
    const SInt32 count = SInt32(record.From(kLayerObjectCount).U32());
    const SInt32 size = SInt32(record.From(kLayerDataSize).U32());
    if (count < 0 || size < 0 || count > size / kObjectRecordSize)
      Refuse(path, "a layer counts more object records than its data holds");
    if (std::size_t(size) > in.remaining()) Refuse(path, "a layer's object data runs past the end of the file");
    layerData.push_back(in.Sub(std::size_t(size)));
    layerCounts.push_back(count);
    total += count;
  }

  // The list grows by the records announced. A failure, or the bounds passed, takes out again
  // what was made: a refused import adds nothing.
  ListGrowthScope growth(total);
  const long before = gCurrentObjectList ? gCurrentObjectList->GetNumItems() : 0;
  ImportBudget budget{objectLimit, vertexLimit};
  CatchFailures(
      [&] {
        for (std::size_t k = 0; k < layerData.size() && !budget.exceeded; ++k)
          ClarisReadLayerObjects(layerData[k], layerCounts[k], &scale, dataBlock, &budget);
        if (budget.exceeded) {
          vlcore::NoteRefusal("the file makes more than one import may");
          RefuseImport(path, budget.Refusal("file"), kDEErrorErrorReadingClarisFile);
        }
        for (long i = before + 1; gCurrentObjectList && i <= gCurrentObjectList->GetNumItems(); ++i)
          static_cast<VLUser3DObject*>(gCurrentObjectList->PointerAt(i))->Select();
      },
      [&](std::exception_ptr failure) {
        DisposeObjectsAfter(gCurrentObjectList, before);
        std::rethrow_exception(failure);
      });
}

SInt32 ClarisReadLayerObjects(vlcore::ByteReader records, SInt32 count, const std::vector<unsigned char>* scale,
                              const std::vector<unsigned char>& dataBlock, ImportBudget* budget) {
  const double s = ScaleOf(scale);
  if (s == 0.0) return 0;
  records.SetOrder(vlcore::ByteOrder::kLittleEndian);
  SInt32 made = 0;
  for (SInt32 i = 0; i < count; ++i) {
    vlcore::ByteReader record = records.Sub(kObjectRecordSize);
    if (!record.ok() || (budget && budget->exceeded)) break;
    if (ConvertRecord(record, s, dataBlock, budget) && !(budget && budget->exceeded)) ++made;
  }
  return made;
}
