// The document's exchange commands: each makes one importer or exporter, runs it once and
// disposes of it. Exports do not mark the document changed; every import does, read or not.
#include "CFileExporter.h"
#include "CFileImporter.h"
#include "CImportExportClaris.h"
#include <algorithm>

#include "CPreferences.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "WatchCursor.h"

namespace {

constexpr long cmdImportText = 2100;
constexpr long cmdImportClaris = 2101;
constexpr long cmdImportDrawing = 2102;
constexpr long cmdImportPicture = 2103;
constexpr long cmdExportClaris = 2201;
constexpr long cmdExportModelDrawing = 2202;
constexpr long cmdExportRadiance = 2204;
constexpr long cmdExportViewDrawing = 2205;
constexpr long cmdExportRadianceProject = 2208;
constexpr long cmdExportPicture = 2203;
constexpr long cmdSavePicture = 2207;

}  // namespace

Boolean VLDocument::DoExchangeCommand(long command) {
  switch (command) {
    case cmdImportText:
    case cmdImportDrawing:
    case cmdImportPicture:
      Import(command);
      return true;
    case cmdImportClaris:
    case cmdExportClaris:
      DoClarisCommand(command);
      return true;
    case cmdExportPicture:
      ExportPICT();
      return true;
    case cmdSavePicture:
      SavePicture();
      return true;
    case cmdExportModelDrawing:
    case cmdExportViewDrawing:
    case cmdExportRadiance:
    case cmdExportRadianceProject:
      break;
    default:
      return false;
  }
  WatchCursor watch;
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->typeCount = 1;
  GetName(exporter->documentName);
  if (command == cmdExportModelDrawing) {
    exporter->ExportModelDXF();
  } else if (command == cmdExportRadiance || command == cmdExportRadianceProject) {
    exporter->viewTransform = itsViews ? itsViews->GetViewTransform() : nullptr;
    if (command == cmdExportRadianceProject) {
      exporter->ExportRadianceProject();
      return true;
    }
    CFileExporter::RadianceSky& sky = exporter->sky;
    sky.latitude = latitude;
    if (itsViews) {
      RGBColor skyColour;
      itsViews->GetGroundAndSky(&sky.ground, &skyColour);
      itsViews->GetSunTime(&sky.month, &sky.day, &sky.hour);
    }
    exporter->ExportRadiance(GetMaterialList());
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
  const long before = GetObjectList() ? GetObjectList()->GetNumItems() : 0;
  const long phasesBefore = PhaseCount();
  CatchFailures([&] { translator->Import(); },
                [&](std::exception_ptr failure) {
                  FinishImport(false, false, before, phasesBefore, true);
                  std::rethrow_exception(failure);
                });
  FinishImport(false, true, before, phasesBefore, false);
}

void VLDocument::Import(long command) {
  const bool drawing = command == cmdImportDrawing;
  Boolean read = false;
  const long before = GetObjectList() ? GetObjectList()->GetNumItems() : 0;
  const long phasesBefore = PhaseCount();
  // Whatever the import ends with, what it added is the document's: counted, marked changed, and
  // the phases a drawing's layers made published.
  CatchFailures(
      [&] {
        Owned<CFileImporter> importer(new CFileImporter);
        if (itsPreferences) importer->facetCount = itsPreferences->GetCircleFaceting();
        if (drawing)
          read = importer->ImportDrawing();
        else if (command == cmdImportPicture)
          read = importer->ImportPicture();
        else
          read = importer->ImportText();
      },
      [&](std::exception_ptr failure) {
        FinishImport(drawing, false, before, phasesBefore, true);
        std::rethrow_exception(failure);
      });
  FinishImport(drawing, read, before, phasesBefore, false);
}

void VLDocument::FinishImport(bool drawing, Boolean read, long before, long phasesBefore, bool refused) {
  VLArray* objects = GetObjectList();
  // A refusal keeps what was read before it: that is shown and marks the document changed as a
  // whole import does. One that added nothing leaves the document untouched, so that the quit
  // asks nothing of it.
  const bool added = (objects && objects->GetNumItems() > before) || PhaseCount() > phasesBefore;
  read = read || added;
  gObjectCount = objects ? SInt32(objects->GetNumItems()) : 0;
  if (itsObjectHolder) itsObjectHolder->objectCount = gObjectCount;
  if (read) {
    // What came in is marked before it is shown, which may fail.
    SetChanged(true);
    RecomputeModelBounds();
    // The view shows what came in, whatever its size: a drawing in millimetres or in miles.
    double box[6] = {kEmptyBoxMinimum, kEmptyBoxMinimum, kEmptyBoxMinimum,
                     kEmptyBoxMaximum, kEmptyBoxMaximum, kEmptyBoxMaximum};
    bool any = false;
    for (long i = std::max(before + 1, long(kFirstModelObject)); objects && i <= objects->GetNumItems(); ++i)
      any = ExtendBounds(box, static_cast<VLUser3DObject*>(objects->PointerAt(i))) || any;
    if (any && itsViews) itsViews->FitViewToBox(box);
    // The window in front is fitted; every other window of the document shows what came in too.
    InvalidateOtherViews();
    if (itsViews) itsViews->RefreshView();
    if (drawing) NotifyDependents(kMaterialListChanged, GetMaterialList());
  }
  if (!refused || added) SetChanged(true);
  if (drawing) RebuildPhaseList();
}
