#include "CFileExporter.h"

#include <memory>
#include <string>

#include "DETException.h"
#include "DXFExporter.h"
#include "ExchangeOptions.h"
#include "FilePaths.h"
#include "ObjectList.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "WritingFailure.h"

namespace {

constexpr OSType kDxfType = 0x00445846;  // a zero byte, then "DXF"
constexpr OSType kPictType = 0x50494354;
constexpr SInt32 kFirstModelObject = 3;
// Room for any path the file system makes; a longer one is refused rather than cut.
constexpr long kPathSize = 4096;

}  // namespace

void CFileExporter::ExportModelDXF() { ExportDrawing(false); }

void CFileExporter::ExportViewDXF() { ExportDrawing(true); }

void CFileExporter::ExportDrawing(bool ofView) {
  fileTypes[0] = kDxfType;
  typeCount = 1;
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x0CUntitled.DXF"), kPutFile);
  if (!reply.good) return;
  const std::string path = ChosenPath(reply);

  DXFExporter exporter;
  ExchangeOptions().ReadDXFOptions(&exporter);
  if (reply.fType == kDxfType) exporter.outputFileKind = 1;
  Owned<VLViewTransform> view;
  if (ofView) {
    exporter.flatExport = 1;
    if (viewTransform) {
      view.reset(viewTransform->Clone());
      if (!view) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingFile);
      if (view->viewKind == 0) view->UpdateForViewKind();
      exporter.view = view.get();
    }
  }
  const bool written = CatchFailures(
      [&] {
        const SInt32 count = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
        for (SInt32 i = kFirstModelObject; i <= count; ++i) {
          VLUser3DObject* object = ObjectAtListPosition(i);
          if (!object) continue;
          if (!ofView) {
            object->WriteToDrawing(&exporter);
            continue;
          }
          if (view) object->ProjectVertices(view.get());
          object->WriteViewToDrawing(&exporter);
          object->MarkChanged();
        }
        // A save that fails keeps the old file (it writes beside it) and is told as any failure
        // to write the file, never passed off as done.
        if (!exporter.Save(path.c_str())) ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
      },
      [&](std::exception_ptr failure) {
        if (ofView && refreshView) refreshView();
        RethrowAsWritingFailure(failure);
      });
  if (written && ofView && refreshView) refreshView();
}

std::string CFileExporter::ChosenPath(const FileReply& reply) {
  std::unique_ptr<char[]> path(new char[kPathSize]);
  ThrowIfOSErr(PortMakeFileSpec(reply.vRefNum, 0, reply.fName, path.get(), kPathSize), kDEErrorErrorWritingFile);
  return path.get();
}

Boolean CFileExporter::ExportPICT() {
  fileTypes[0] = kPictType;
  fileTypes[1] = 0;
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x0DUntitled.PICT"), kPutFile);
  if (!reply.good) return false;
  lastReply = reply;
  return true;
}
