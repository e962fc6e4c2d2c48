#include "VRMLExport.h"

#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

#include "Alerts.h"
#include "BuildVRMLNode.h"
#include "DEErrors.h"
#include "DETException.h"
#include "ImportNotice.h"
#include "DPDocument.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "PString.h"
#include "Q3Core.h"
#include "Q3Group.h"
#include "SafeReplace.h"
#include "SceneObjectOwner.h"
#include "StandardFile.h"
#include "VRMLExporter.h"
#include "VRMLFileHeader.h"
#include "VRMLFileTrailer.h"
#include "VRMLNodeNames.h"
#include "VRMLProgressBar.h"
#include "VRMLViewPoint.h"
#include "VRMLWriterState.h"
#include "geometry/D3GroupEditing.h"
#include "model/D3Model.h"

namespace {

constexpr OSType kVRMLFileType = FourCC("VRML");
const Str255 kPrompt("VRML File Name");
const Str255 kDefaultName("export.wrl");
const Str255 kProgressTitle("Writing VRML file..");
// ^0 the file's name, ^1 how many objects it lacks, ^2 why.
constexpr SInt16 kTooDeepAlert = 8002;

// A stream buffer that hands its text to a C stream in blocks; a block the C stream does not
// take in full fails the buffer, and so the std::ostream over it.
class FileOutputBuffer final : public std::streambuf {
 public:
  explicit FileOutputBuffer(std::FILE* file) : file_(file) { setp(block_, block_ + sizeof block_); }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  // The writers flush after every line: the block goes on to the C stream, which buffers it, and
  // the file replacement flushes that once at the end.
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const std::size_t count = std::size_t(pptr() - pbase());
    const bool written = count == 0 || std::fwrite(pbase(), 1, count, file_) == count;
    setp(block_, block_ + sizeof block_);
    return written;
  }

  std::FILE* file_;
  char block_[16384];
};

// Each member of the group, in group order, with a reference held while f runs.
template <class F>
void ForEachMember(TQ3GroupObject group, F&& f) {
  if (!group) return;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
    TQ3Object member = nullptr;
    if (Q3Group_GetPositionObject(group, position, &member) != kQ3Success || !member) continue;
    const SceneObjectOwner held(member);
    f(member);
  }
}

// The geometries an export writes, and those in groups nested deeper than its node trees go.
struct GeometryCounts {
  std::uint32_t kept = 0;
  std::uint32_t tooDeep = 0;
};

// The groups still to count are kept on a list, not on the stack: a scene made by a program may
// nest its groups deeper than a recursion can safely follow.
GeometryCounts CountByLevel(TQ3Object root) {
  GeometryCounts counts;
  if (!root || Q3Object_IsType(root, kQ3ShapeTypeGeometry)) {
    counts.kept = root ? 1 : 0;
    return counts;
  }
  if (!Q3Object_IsType(root, kQ3ShapeTypeGroup)) return counts;
  struct Open {
    SceneObjectOwner group;
    TQ3Uns32 level;
  };
  std::vector<Open> open;
  Open current{nullptr, 1};
  TQ3Object group = root;
  for (;;) {
    const bool tooDeep = current.level > kQ3GroupMaximumNesting;
    ForEachMember(group, [&](TQ3Object member) {
      if (Q3Object_IsType(member, kQ3ShapeTypeGeometry))
        ++(tooDeep ? counts.tooDeep : counts.kept);
      else if (Q3Object_IsType(member, kQ3ShapeTypeGroup))
        open.push_back({SceneObjectOwner(Q3Shared_GetReference(member)), current.level + 1});
    });
    if (open.empty()) return counts;
    current = std::move(open.back());
    open.pop_back();
    group = current.group.get();
  }
}

}  // namespace

std::uint32_t CountGeometries(TQ3Object object) { return CountByLevel(object).kept; }

std::uint32_t WriteVRMLFile(std::ostream& out, const D3Model& model, VRMLProgressBar* progress,
                            VRMLWriterState* counts) {
  VRMLWriterState headerState;
  VRMLWriterState state;
  VRMLNodeNames::Empty();
  VRMLFileHeader().Write(out, headerState);

  const TQ3GroupObject objects = model.Objects();
  const GeometryCounts geometries = CountByLevel(objects);
  if (progress) {
    progress->startValue = 0.0;
    progress->total = double(geometries.kept);
    progress->Start();
    state.progressStep = [progress] { progress->Step(); };
  }
  state.SetDefaults();

  const SceneObjectOwner viewHints(model.CopyViewHintsGroup());
  ForEachMember(viewHints.get(), [&](TQ3Object hints) { VRMLViewPoint(hints).Write(out, state); });
  ForEachMember(objects, [&](TQ3Object object) {
    if (std::unique_ptr<SFNode> tree = BuildVRMLNode(object, state)) {
      state.ResetIndent();
      tree->Write(out, state);
    }
  });

  if (progress) progress->Close();
  state.progressStep = nullptr;
  VRMLFileTrailer().Write(out, state);
  if (counts) *counts = state;
  return geometries.tooDeep;
}

std::uint32_t ReplaceWithVRMLFile(const std::string& path, const D3Model& model, VRMLProgressBar* progress) {
  std::uint32_t tooDeep = 0;
  vlfiles::Replacement::NotPutBackList notPutBack;
  const OSErr err = vlfiles::ReplaceFile(
      path,
      [&](std::FILE* file) -> OSErr {
        FileOutputBuffer buffer(file);
        std::ostream out(&buffer);
        tooDeep = WriteVRMLFile(out, model, progress);
        out.flush();
        return out.fail() ? OSErr(ioErr) : OSErr(noErr);
      },
      std::nullopt, &notPutBack);
  // The alert names the file and why, once, after what it could not put back.
  if (err != noErr) RefuseWriting(path, err, kDEErrorErrorWritingModelFile, notPutBack);
  return tooDeep;
}

void ExportVRMLFile(VRMLExporter& exporter) {
  DPDocument* document = exporter.GetDocument();
  if (!document) {
    // No scene document is active: nothing to export.
    PortBeep(1);
    return;
  }
  PortOpenFileSpec(1, &kVRMLFileType);
  StandardFileReply reply;
  PortStandardPutFile(kPrompt, kDefaultName, &reply);
  if (!reply.sfGood) return;
  const std::string path =
      PathToWrite(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name, kDEErrorErrorWritingModelFile);

  std::uint32_t tooDeep = 0;
  {
    VRMLProgressBar progress(kProgressTitle);
    tooDeep = ReplaceWithVRMLFile(path, document->GetModel(), &progress);
  }
  if (tooDeep == 0) return;
  // Once, after the file is in place: what it lacks and why.
  const std::string objects = std::to_string(tooDeep) + (tooDeep == 1 ? " object" : " objects");
  PortSetAlertTexts(reply.sfFile.name, Str255(objects), Str255(D3GroupNestingRefusal()), nullptr);
  PortAlert(kTooDeepAlert, nullptr);
}

void InstallVRMLExport() { VRMLExporter::SetExportCommand(ExportVRMLFile); }
