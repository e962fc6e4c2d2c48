// The document's exchange commands: each makes one exporter, runs it once and disposes of it.
// Exports do not mark the document changed.
#include "CFileExporter.h"
#include "CImportExportClaris.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "WatchCursor.h"

namespace {

constexpr long cmdImportClaris = 2101;
constexpr long cmdExportClaris = 2201;
constexpr long cmdExportModelDrawing = 2202;
constexpr long cmdExportViewDrawing = 2205;

}  // namespace

Boolean VLDocument::DoExchangeCommand(long command) {
  if (command == cmdImportClaris || command == cmdExportClaris) {
    DoClarisCommand(command);
    return true;
  }
  if (command != cmdExportModelDrawing && command != cmdExportViewDrawing) return false;
  WatchCursor watch;
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->typeCount = 1;
  if (command == cmdExportModelDrawing) {
    exporter->ExportModelDXF();
  } else {
    exporter->viewTransform = itsViews ? itsViews->GetViewTransform() : nullptr;
    exporter->refreshView = [this] {
      if (itsViews) itsViews->Redraw();
    };
    exporter->ExportViewDXF();
  }
  return true;
}

// The Claris CAD translator: the import brings the document up to date whatever it read (a
// failure included, since what was read before it stays); the export changes nothing.
void VLDocument::DoClarisCommand(long command) {
  WatchCursor watch;
  Owned<CImportExportClaris> translator(new CImportExportClaris);
  translator->Init();
  if (command == cmdExportClaris) {
    translator->viewTransform = itsViews ? itsViews->GetViewTransform() : nullptr;
    translator->refreshView = [this] {
      if (itsViews) itsViews->Redraw();
    };
    translator->WriteFile();
    return;
  }
  struct BringUpToDate {
    VLDocument* document;
    ~BringUpToDate() {
      document->RecomputeModelBounds();
      if (document->itsViews) document->itsViews->Redraw();
      document->SetChanged(true);
    }
  } update{this};
  translator->Import();
}
