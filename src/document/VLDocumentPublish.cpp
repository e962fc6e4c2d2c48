// Publishing a saved view (3100, 3101): the view's picture written as an edition into a
// container file the user names, through the view's CSection.
#include <memory>
#include <new>
#include <string>

#include "CSection.h"
#include "CViewInfo.h"
#include "DETException.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "PString.h"
#include "QuickDraw.h"
#include "StandardFile.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"

namespace {

constexpr SInt16 kSelectGroup = 0;
constexpr SInt16 kWorkingPlaneGroup = 6;
constexpr SInt16 kSectionPlaneGroup = 7;
constexpr OSType kPictType = FourCC("PICT");

struct KillPicture {
  void operator()(Picture** picture) const { PortKillPicture(picture); }
};
using OwnedPicture = std::unique_ptr<Picture*, KillPicture>;

}  // namespace

void VLDocument::PublishActiveView(Boolean flag) {
  if (!itsViews || !itsViews->GetViewPane()) return;
  if (currentToolGroup == kWorkingPlaneGroup || currentToolGroup == kSectionPlaneGroup) {
    SetToolGroup(kSelectGroup);
    itsViews->ReturnToSelectTool();
    itsViews->Redraw();
  }
  PublishView(flag);
}

Boolean VLDocument::PublishView(Boolean) {
  if (!itsViews || !itsViews->GetViewPane()) return false;
  // A view the pane shows as it is comes first into the saved views, under a name the user gives.
  if (!itsViews->ShowsSavedView() && !SaveViewUnderName()) return false;
  CViewInfo* view = GetActiveView();
  if (!view) return false;
  view->announced = 1;

  Owned<CSection> section(new (std::nothrow) CSection);
  if (!section) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::PublishView"));
  section->ISection(view->GetViewNumber(), Rect{});
  NotifyDependents(kViewPublished, section.get());

  Str255 name;
  view->GetName(name);
  PStrConcat(name, Str255(" edition"));
  PortOpenFileSpec(1, &kPictType);
  StandardFileReply reply;
  PortStandardPutFile(nullptr, name, &reply);
  if (!reply.sfGood) return false;

  OwnedPicture picture(itsViews->MakeViewPicture());
  if (!picture) ThrowError(kDEErrorNotEnoughMemory, Str255("VLDocument::PublishView"));
  const Rect frame = PortPictureFrame(picture.get());
  section->SetBounds(&frame);
  // A refusal names the file, its folder and why, as a failed save does: the file is the picture
  // the user named, not the section kept in the document's resources.
  const std::string path = vlfiles::PathFromSpec(reply.sfFile);
  if (const OSErr err = section->AssociateContainer(&reply.sfFile)) RefuseWriting(path, err);
  vlfiles::Replacement::NotPutBackList notPutBack;
  if (const OSErr err = section->WriteEdition(&reply.sfFile, picture.get(), &notPutBack))
    RefuseWriting(path, err, kDEErrorErrorWritingFile, notPutBack);
  return true;
}
