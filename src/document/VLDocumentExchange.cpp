// The document's exchange commands: each makes one exporter, runs it once and disposes of it.
// Exports do not mark the document changed.
#include "CFileExporter.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "WatchCursor.h"

namespace {

constexpr long cmdExportModelDrawing = 2202;
constexpr long cmdExportViewDrawing = 2205;

}  // namespace

Boolean VLDocument::DoExchangeCommand(long command) {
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
