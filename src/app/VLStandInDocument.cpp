/*
 * Carries an untitled or file-named document from its maker to a window on screen. NewFile and
 * OpenFile both set the name first and then call BuildWindow, which reads it back for the title.
 * The untitled number set at initialisation is given back in Dispose, unless a file has been
 * attached by then.
 */
#include "VLStandInDocument.h"

#include <cstdio>
#include <new>
#include <string>

#include "Commands.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "Resources.h"
#include "CDecorator.h"
#include "CApplication.h"
#include "CDesktop.h"
#include "VLApplication.h"
#include "VLWindow.h"

DocumentMaker gNativeDocumentMaker = MakeStandInDocument;

VLAbstractDocument* MakeStandInDocument() { return new (std::nothrow) VLStandInDocument; }

void VLStandInDocument::InitNewDocument(CDirectorOwner* supervisor, Boolean isPrintable, SInt16 number) {
  // The number first, so that a document disposed half made still gives it back.
  untitledNumber = number;
  VLAbstractDocument::InitNewDocument(supervisor, isPrintable, number);
}

void VLStandInDocument::NewFile() {
  Str255 title;
  UntitledTitle(untitledNumber, title);
  SetName(title);
  BuildWindow();
}

void VLStandInDocument::OpenFile(SFReply* reply) {
  ThrowIfNil(reply);
  std::string path;
  ThrowIfOSErr(vlfiles::ResolvePath(reply->vRefNum, 0, reply->fName, &path), kDEErrorErrorReadingFile);
  OSErr err = noErr;
  // Opened only to prove that the file can be read; nothing is read, and the stream is closed
  // before the document takes the name.
  std::FILE* file = vlfiles::OpenRegularStream(path, &err);
  if (!file) ThrowIfOSErr(err, kDEErrorErrorReadingFile);
  std::fclose(file);
  FSSpec spec;
  if (!vlfiles::SpecFromPath(path, &spec)) ThrowIfOSErr(bdNamErr, kDEErrorErrorReadingFile);
  SetFileSpec(&spec);
  SetName(spec.name);
  BuildWindow();
}

void VLStandInDocument::Dispose() {
  if (untitledNumber != 0 && !HasFile()) {
    // Cleared before the application is told, so a second pass through here cannot give the number
    // back twice.
    untitledNumber = 0;
    if (auto* app = dynamic_cast<VLApplication*>(gApplication)) app->EndNesting();
  }
  VLAbstractDocument::Dispose();
}

void VLStandInDocument::DoKeyDown(char, UInt8, EventRecord*) { SetChanged(true); }

void VLStandInDocument::BuildWindow() {
  VLWindow* window = VLWindow::Make(kWindowID, this);
  Str255 title;
  GetName(title);
  window->SetTitle(title);
  // Placed while still hidden, so the window first appears where it belongs.
  if (gDecorator) gDecorator->PlaceNewWindow(window, true);
  window->Show();
  window->Select();
}
