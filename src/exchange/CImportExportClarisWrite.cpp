// Writing a Claris CAD drawing: the model projected along the view, every shown edge a line record.
#include <cmath>
#include <cstdint>
#include <string>

#include "CDataFile.h"
#include "CImportExportClaris.h"
#include "ClarisFormat.h"
#include "DETException.h"
#include "DataFileWriter.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "ObjectList.h"
#include "Refusal.h"
#include "ResourceErrors.h"
#include "Resources.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"

using namespace claris;

namespace {

constexpr SInt32 kFirstModelObject = 3;
constexpr double K = kClarisFixedPerUnit;

[[noreturn]] void RefuseExport(const char* reason) {
  vlcore::NoteRefusal(reason);
  ThrowError(kDEErrorErrorWritingClarisFile, Str255(reason));
}

// The objects write their line records into the data part through this.
class DataPartWriter : public DataFileWriter {
 public:
  explicit DataPartWriter(CDataFile* file) : file_(file) {}
  void WriteBytes(const void* bytes, long count) override { file_->WriteSome(bytes, count); }

 private:
  CDataFile* file_;
};

vlcore::ByteWriter LittleEndian() { return vlcore::ByteWriter(vlcore::ByteOrder::kLittleEndian); }

void Put(CDataFile* file, const vlcore::ByteWriter& bytes) { file->WriteSome(bytes.bytes().data(), long(bytes.size())); }

// The frame, top, left, bottom, right in fixed values.
struct Frame {
  SInt32 t = 0, l = 0, b = 0, r = 0;
};

void PutFrame(vlcore::ByteWriter& out, const Frame& f) {
  for (SInt32 v : {f.t, f.l, f.b, f.r}) out.U32(UInt32(v));
}

// Bytes the format does not give are zero, so that one model always gives the same file.
vlcore::ByteWriter FileHeader() {
  vlcore::ByteWriter out = LittleEndian();
  out.U32(kFileType);
  out.U16(0x4432);
  out.U16(1);
  out.Zeros(128 - out.size());
  out.U16(0);  // the system's version number: none here
  out.U16(124);
  out.U32(0x00480000);
  out.U32(0x00480000);
  out.U16(8);
  out.U16(0);
  out.U32(0);
  out.Zeros(kFileHeaderSize - out.size());
  return out;
}

vlcore::ByteWriter DocHeader(const Frame& frame, SInt32 objectTotal) {
  vlcore::ByteWriter out = LittleEndian();
  for (unsigned v : {5u, 1u, 6u, 6u, 0u, 6u, 6u, 54u, 59u, 8u, 0u, 0u, 0u, 0u, 1u, 1u}) out.U16(v);
  for (unsigned long v : {1ul, 2ul, 0ul, 1ul}) out.U32(v);
  PutFrame(out, frame);
  out.Zeros(kObjectTotal - out.size());
  const std::size_t totalAt = out.size();
  out.U32(UInt32(objectTotal));
  out.U32(0);
  PutFrame(out, frame);
  out.Zeros(kFrameCopy - out.size());
  const std::vector<unsigned char> copy(out.bytes().begin() + std::ptrdiff_t(totalAt), out.bytes().end());
  out.Bytes(copy.data(), copy.size());
  for (unsigned long v : {192ul, 72ul, 168ul, 96ul, 0ul, 0ul, 0ul, 0ul, 0ul, 0ul, 128ul, 8ul, 276ul, 0ul, 0ul, 12ul,
                          12ul, 0ul, 0ul, 0ul, 0ul})
    out.U32(v);
  return out;
}

vlcore::ByteWriter Sections() {
  vlcore::ByteWriter out = LittleEndian();
  for (long k = 1; k <= kSectionRecords; ++k) {
    out.U32(0);
    out.U32(0);
    out.F64(9.0);
    out.F64(0.11111);
    out.U16(8);
    out.U16(0x2000);
    out.U32(0);
  }
  for (long k = 1; k <= kSectionRecords; ++k) {
    out.U32(UInt32(k));
    out.U32(187);
    out.U16(1);
    out.U16(1);
  }
  for (long k = 1; k <= kSectionRecords; ++k) {
    out.U32(UInt32(k));
    out.U32(0x00090000);
    out.U32(0x80030000);
    out.Zeros(16);
  }
  for (long k = 1; k <= kSectionRecords; ++k) {
    out.U32(UInt32(k));
    out.U16(1);
    out.U16(0);
    out.U32(0x00090000);
    out.U32(0x0002697C);
  }
  return out;
}

vlcore::ByteWriter LayerRecord(const Frame& frame, SInt32 count) {
  vlcore::ByteWriter out = LittleEndian();
  out.U32(1);
  out.U32(0);
  out.U32(UInt32(count));
  out.Zeros(kLayerFrame - out.size());
  PutFrame(out, frame);
  out.Zeros(kLayerFrame2 - out.size());
  PutFrame(out, frame);
  out.U32(0);
  out.U32(UInt32(count * kObjectRecordSize));
  out.U32(0);
  return out;
}

vlcore::ByteWriter Blocks() {
  vlcore::ByteWriter out = LittleEndian();
  // The layer's name as a length-prefixed string (byte by byte: the string insert of the optimised
  // build trips GCC's bounds warning).
  static const char kLayerName[] = "Layer#1";
  out.U8(sizeof kLayerName - 1);
  out.Bytes(kLayerName, sizeof kLayerName - 1);
  const std::size_t block = out.size();
  out.U32(264);
  out.U32(12);
  out.U32(4);
  out.Zeros(block + 264 - out.size());
  out.U32(8);
  out.Zeros(block + kBlock276Size - out.size());
  for (int twice = 0; twice < 2; ++twice) {
    out.U32(8);
    out.U32(8);
    out.U32(4);
  }
  return out;
}

void AddResource(const vlcore::ByteWriter& bytes, ResType type) {
  Handle block = PortHandleFromBytes(bytes.bytes().data(), Size(bytes.size()));
  ThrowIfNil(block);
  PortAddResource(block, type, kResourceId, ConstStringPtr("\0"));
  if (PortResError() != noErr) {
    PortFreeHandle(block);
    ThrowIfResError(kDEErrorErrorWritingClarisFile);
  }
}

// A fixed value of model units, refused when the file's 16.16 numbers cannot hold it.
SInt32 FixedOf(double units) {
  const double fixed = std::trunc(units * K);
  if (!(fixed >= double(INT32_MIN) && fixed <= double(INT32_MAX)))
    RefuseExport("the drawing is larger than the file's coordinates can hold");
  return SInt32(fixed);
}

// Closes the resource part (writing it) however the write ends.
struct ResourcePart {
  SInt16 refNum = -1;
  ~ResourcePart() {
    if (refNum != -1) PortCloseResFile(refNum);
  }
};

// Every failure of the export reaches the user as a failure to write the Claris file.
// The failure as the alert tells it: once the file is known, its name and why in words (the
// system's error, or the export's own refusal).
[[noreturn]] void RethrowAsClarisFailure(std::exception_ptr failure, const std::string& path,
                                         const vlfiles::Replacement::NotPutBackList& notPutBack) {
  try {
    std::rethrow_exception(failure);
  } catch (const CException& caught) {
    if (!path.empty()) {
      if (caught.GetError() < 0)
        RefuseWriting(path, OSErr(caught.GetError()), kDEErrorErrorWritingClarisFile, notPutBack);
      if (*vlcore::LastRefusal()) RefuseImport(path, RefusalSentence(""), kDEErrorErrorWritingClarisFile);
    }
    RethrowAsDETException(caught, kDEErrorErrorWritingClarisFile);
  } catch (...) {
    ThrowError(kDEErrorErrorWritingClarisFile, Str255("The Claris CAD file could not be written"));
  }
}

}  // namespace

void ClarisSetViewMatrix(VLViewTransform* transform) {
  // The view's direction as the transform keeps it (its plane normal, toward the eye): with it the
  // projection shows what the pane shows, right as right and down as down.
  Vector3d d = transform->planeNormal;
  const double length = std::sqrt(VectorDot(&d, &d));
  if (!(length > 0.0) || !std::isfinite(length)) RefuseExport("the view has no direction");
  d = Vector3d{d.x / length, d.y / length, d.z / length};
  Vector3d s, u;
  VectorCross(&d, &transform->upVector, &s);
  const double side = std::sqrt(VectorDot(&s, &s));
  if (!(side > 0.0) || !std::isfinite(side)) RefuseExport("the view's up vector runs along its direction");
  s = Vector3d{s.x / side, s.y / side, s.z / side};
  VectorCross(&d, &s, &u);
  Matrix4d& m = transform->viewMatrix;
  SetIdentity4x4(&m);
  MatrixFromAxes(&m, &s, &u, &d);
  const Vector3d& p = transform->lookPoint;
  m.at(0, 3) = -VectorDot(&s, &p);
  m.at(1, 3) = -VectorDot(&u, &p);
  m.at(2, 3) = -VectorDot(&d, &p);
}

void ClarisWriteResources(SInt32 w, SInt32 h) {
  vlcore::ByteWriter rset = LittleEndian();
  for (int k = 0; k < 6; ++k) {
    rset.U32(0x00004000);
    rset.U32(0x00010000);
    rset.U16(0x0003);
    rset.U16(0x0103);
    rset.U32(0);
    rset.U32(0);
    rset.U16(8);
    rset.U16(1);
  }
  AddResource(rset, kScaleType);
  vlcore::ByteWriter pset = LittleEndian();
  for (unsigned k = 1; k <= 6; ++k) {
    pset.U32(66);
    pset.U16(0x0104);
    pset.U16(k);
  }
  AddResource(pset, kPsetType);
  static const unsigned char kDinfStart[56] = {
      0x0d, 0x00, 0x3f, 0x64, 0x28, 0x00, 0x04, 0x00, 0xdb, 0x01, 0x7b, 0x02, 0x01, 0x00, 0x01, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
  static const unsigned char kDinfMiddle[20] = {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  vlcore::ByteWriter dinf = LittleEndian();
  dinf.Bytes(kDinfStart, sizeof kDinfStart);
  dinf.U32(UInt32(w));
  dinf.U32(UInt32(h));
  dinf.Bytes(kDinfMiddle, sizeof kDinfMiddle);
  dinf.U32(UInt32(h));
  dinf.U32(UInt32(w));
  AddResource(dinf, kDinfType);
}

void CImportExportClaris::WriteFile() {
  AskForOutputFile();
  if (!reply.good) return;
  std::string path;
  const SInt32 count = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
  const auto forget = [&] {
    for (SInt32 i = 1; i <= count; ++i)
      if (VLUser3DObject* object = ObjectAtListPosition(i)) object->MarkChanged();
    if (refreshView) refreshView();
  };
  vlcore::ClearRefusal();
  // What this export could not put back when its file failed to take its place.
  vlfiles::Replacement::NotPutBackList notPutBack;
  CatchFailures(
      [&] {
        path = PathToWrite(reply.vRefNum, 0, reply.fName, kDEErrorErrorWritingClarisFile);
        if (!viewTransform) RefuseExport("there is no view to project the model along");
        Owned<VLViewTransform> view(static_cast<VLViewTransform*>(viewTransform->Clone()));
        ThrowIfNil(view.get());
        if (view->viewKind == 0) view->UpdateForViewKind();
        ClarisSetViewMatrix(view.get());

        // The bounds of the projected objects (not the planes) and their count.
        Rect bounds{0, 0, 0, 0};
        bool first = true;
        SInt32 total = 0;
        for (SInt32 i = kFirstModelObject; i <= count; ++i) {
          VLUser3DObject* object = ObjectAtListPosition(i);
          if (!object) continue;
          object->ProjectVertices(view.get());
          Rect r;
          object->GetProjectedBounds(&r);
          total += object->CountObjects();
          if (r.top > r.bottom || r.left > r.right) continue;  // no vertices
          if (first)
            bounds = r;
          else
            PortUnionRect(&bounds, &r, &bounds);
          first = false;
        }
        // The planes are written too; they are projected along the same view.
        for (SInt32 i = 1; i < kFirstModelObject && i <= count; ++i)
          if (VLUser3DObject* plane = ObjectAtListPosition(i)) plane->ProjectVertices(view.get());

        const double dx = -double(bounds.left) + 1.0, dy = -double(bounds.top) + 1.0;
        const Frame frame{0, 0, FixedOf(double(bounds.bottom) - bounds.top + 2.0),
                          FixedOf(double(bounds.right) - bounds.left + 2.0)};

        Owned<CDataFile> file(new CDataFile);
        file->SpecifyPath(path);
        file->CreateNew(kCreator, kFileType);
        {
          ResourcePart part;
          part.refNum = file->CreateResources();
          ClarisWriteResources(frame.r - frame.l, frame.b - frame.t);
          PortCloseResFile(part.refNum);
          part.refNum = -1;
          ThrowIfResError(kDEErrorErrorWritingClarisFile);
        }
        Put(file.get(), FileHeader());
        Put(file.get(), DocHeader(frame, total));
        Put(file.get(), Sections());
        Put(file.get(), LayerRecord(frame, 0));
        Put(file.get(), Blocks());

        DataPartWriter writer(file.get());
        SInt32 records = 0;
        for (SInt32 i = 1; i <= count; ++i)
          if (VLUser3DObject* object = ObjectAtListPosition(i)) records += object->WriteClarisLines(&writer, dx, dy);
        file->SetMark(kFirstLayerOffset);
        Put(file.get(), LayerRecord(frame, records));
        // The import reads no larger file: one it would refuse is not written.
        static_assert(kMaxFileSize == std::size_t(256) << 20);
        if (std::size_t(file->GetLength()) > largestFile)
          RefuseExport("the file would be larger than 256 MB, more than Velmora imports: the export stopped before "
                       "it replaced anything, and the file is as it was");
        try {
          file->Commit();
        } catch (...) {
          notPutBack = file->NotPutBack();
          throw;
        }
      },
      [&](std::exception_ptr failure) {
        forget();
        RethrowAsClarisFailure(failure, path, notPutBack);
      });
  forget();
}
