#include "VRMLExport.h"

#include <cstdio>
#include <streambuf>
#include <string>

#include "Alerts.h"
#include "BuildVRMLNode.h"
#include "DEErrors.h"
#include "DETException.h"
#include "DPDocument.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "PString.h"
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
#include "model/D3Model.h"

namespace {

constexpr OSType kVRMLFileType = FourCC("VRML");
const Str255 kPrompt("VRML File Name");
const Str255 kDefaultName("export.wrl");
const Str255 kProgressTitle("Writing VRML file..");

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

std::uint32_t Count(TQ3Object object, int depth) {
  if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) return 1;
  if (!Q3Object_IsType(object, kQ3ShapeTypeGroup) || depth >= kMaxVRMLGroupNesting) return 0;
  std::uint32_t sum = 0;
  ForEachMember(object, [&](TQ3Object member) { sum += Count(member, depth + 1); });
  return sum;
}

}  // namespace

std::uint32_t CountGeometries(TQ3Object object) { return object ? Count(object, 0) : 0; }

void WriteVRMLFile(std::ostream& out, const D3Model& model, VRMLProgressBar* progress, VRMLWriterState* counts) {
  VRMLWriterState headerState;
  VRMLWriterState state;
  VRMLNodeNames::Empty();
  VRMLFileHeader().Write(out, headerState);

  const TQ3GroupObject objects = model.Objects();
  if (progress) {
    progress->startValue = 0.0;
    progress->total = double(CountGeometries(objects));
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
}

void ReplaceWithVRMLFile(const std::string& path, const D3Model& model, VRMLProgressBar* progress) {
  const OSErr err = vlfiles::ReplaceFile(path, [&](std::FILE* file) -> OSErr {
    FileOutputBuffer buffer(file);
    std::ostream out(&buffer);
    WriteVRMLFile(out, model, progress);
    out.flush();
    return out.fail() ? OSErr(ioErr) : OSErr(noErr);
  });
  ThrowIfOSErr(err, kDEErrorErrorWritingModelFile);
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
  char path[4096];
  ThrowIfOSErr(PortMakeFileSpec(reply.sfFile.vRefNum, reply.sfFile.parID, reply.sfFile.name, path, sizeof path),
               kDEErrorErrorWritingModelFile);

  VRMLProgressBar progress(kProgressTitle);
  ReplaceWithVRMLFile(path, document->GetModel(), &progress);
}

void InstallVRMLExport() { VRMLExporter::SetExportCommand(ExportVRMLFile); }
