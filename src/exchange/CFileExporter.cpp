#include "CFileExporter.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "Alerts.h"
#include "DETException.h"
#include "DXFExporter.h"
#include "DwgFormat.h"
#include "ExchangeOptions.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "ObjectList.h"
#include "Q3Core.h"
#include "SceneObjectOwner.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "WritingFailure.h"

namespace {

constexpr OSType kDxfType = 0x00445846;  // a zero byte, then "DXF"
constexpr OSType kDwgType = 0x00445747;  // a zero byte, then "DWG"
constexpr OSType kPictType = 0x50494354;
constexpr SInt16 kLeftOutAlert = 4060;
constexpr SInt32 kFirstModelObject = 3;

}  // namespace

void CFileExporter::ExportModelDXF() { ExportDrawing(false); }

void CFileExporter::ExportViewDXF() { ExportDrawing(true); }

namespace {

// Whether the chosen name ends in ".dwg", in any case.
bool NamesADwgFile(const FileReply& reply) {
  const std::string name = reply.fName.Std();
  return name.size() >= 4 && (name[name.size() - 4] == '.') &&
         std::equal(name.end() - 3, name.end(), "dwg", [](char a, char b) { return std::tolower(a) == b; });
}

}  // namespace

void CFileExporter::DefaultDrawingName(StringPtr name) const {
  std::string base = documentName.Std();
  if (base.empty()) base = "Untitled";
  // The native document's own extension gives way to the drawing's.
  if (base.size() > 3 && base[base.size() - 3] == '.' && std::tolower(base[base.size() - 2]) == 'v' &&
      std::tolower(base[base.size() - 1]) == 'l')
    base.resize(base.size() - 3);
  base = base.substr(0, 255 - 4) + ".dxf";
  name[0] = UInt8(base.size());
  std::copy(base.begin(), base.end(), name + 1);
}

void CFileExporter::ExportGroupDXF(const std::function<TQ3GroupObject()>& make) { ExportDrawing(false, make); }

void CFileExporter::ExportDrawing(bool ofView, std::function<TQ3GroupObject()> makeGroup) {
  // Both kinds are offered; the name chosen decides which is written.
  fileTypes[0] = kDxfType;
  fileTypes[1] = kDwgType;
  typeCount = 2;
  Str255 proposed;
  DefaultDrawingName(proposed);
  FileReply reply;
  AskForFile(&reply, proposed, kPutFile);
  if (!reply.good) return;
  lastReply = reply;
  const std::string path = ChosenPath(reply);

  // The scene's group, made now that there is a file to write it to.
  const SceneObjectOwner group(makeGroup ? makeGroup() : nullptr);
  if (makeGroup && !group) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingFile);
  DXFExporter exporter;
  ExchangeOptions().ReadDXFOptions(&exporter);
  // A ".dwg" name is a DWG file of the version the options name; any other, DXF text.
  exporter.outputFileKind = NamesADwgFile(reply) ? 0 : 1;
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
        if (group) exporter.WriteGroup(group.get());
        const SInt32 count = gCurrentObjectList && !makeGroup ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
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
        if (!exporter.Save(path.c_str())) RefuseWriting(path, exporter.saveError, kDEErrorErrorWritingFile, exporter.saveNotPutBack);
      },
      [&](std::exception_ptr failure) {
        if (ofView && refreshView) refreshView();
        RethrowAsWritingFailure(failure, path);
      });
  if (written && ofView && refreshView) refreshView();
  if (written && !exporter.leftOut.empty()) TellWhatWasLeftOut(exporter, reply);
}

void CFileExporter::TellWhatWasLeftOut(const DXFExporter& exporter, const FileReply& reply) {
  std::string kinds;
  for (const auto& [name, count] : exporter.leftOut)
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  const char* version = exporter.versionCode >= 0 && exporter.versionCode <= toolkit::kVersionAC1014
                            ? toolkit::kVersionStrings[exporter.versionCode]
                            : "";
  const Str255 what(kinds), file(reply.fName.Std()), held(version);
  PortSetAlertTexts(what, file, held, nullptr);
  PortAlert(kLeftOutAlert);
}

std::string CFileExporter::ChosenPath(const FileReply& reply) { return PathToWrite(reply.vRefNum, 0, reply.fName); }

Boolean CFileExporter::ExportPICT() {
  fileTypes[0] = kPictType;
  fileTypes[1] = 0;
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x0DUntitled.PICT"), kPutFile);
  if (!reply.good) return false;
  lastReply = reply;
  return true;
}
