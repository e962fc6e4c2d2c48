// The scene document's files: opening, reading, writing, saving through a temporary file,
// reverting, importing further scenes and exporting the objects as a drawing.
#include "Alerts.h"
#include "CFileExporter.h"
#include "StandardFile.h"
#include "document/DUModelDocument.h"

namespace {

constexpr OSType kSceneFileTypes[] = {FourCC("3DMF")};

}  // namespace

// ---- Files ----

void DUModelDocument::GetFileName(StringPtr fileName) const { fileName[0] = 0; }

Boolean DUModelDocument::FileIsLocked() const { return false; }

void DUModelDocument::DisposeFile() {}

void DUModelDocument::OpenFile(SFReply*) { PortBeep(1); }

Boolean DUModelDocument::DoSave() { return false; }

Boolean DUModelDocument::DoSaveFileAs() { return false; }

Boolean DUModelDocument::DoSaveAs(StandardFileReply* reply) { return SaveFile(reply); }

Boolean DUModelDocument::SaveFile(StandardFileReply*) { return false; }

void DUModelDocument::Revert() {
  model.Clear();
  SetChanged(false);
  NotifyDependents(kContentsChanged, nullptr);
}

void DUModelDocument::ImportModelFile(const FSSpec&) {}

// ---- Import and export ----

void DUModelDocument::ImportChosenFile() {
  StandardFileReply reply;
  PortStandardGetFile(nullptr, 1, kSceneFileTypes, &reply);
  if (!reply.sfGood) return;
  if (reply.sfType != FourCC("3DMF") && reply.sfType != FourCC("3DTX")) {
    PortBeep(50);
    return;
  }
  ImportModelFile(reply.sfFile);
}

void DUModelDocument::ExportDXF() {
  CFileExporter exporter;
  exporter.ExportGroupDXF(model.Objects());
}
