/*
 * Adds a file, the save question and printing to a director. The save commands and the closing
 * question lead to DoSave; without a file it goes to DoSaveFileAs, then DoSaveAs, which sets the
 * file and calls DoSave again. A false answer from any of these travels back to Close, which then
 * keeps the document open. Printing goes through one owned printer, made at first use.
 */
#include "CDocument.h"

#include <new>

#include "Alerts.h"
#include "CException.h"
#include "CMenuManager.h"
#include "CPane.h"
#include "CPrinter.h"
#include "Commands.h"
#include "Resources.h"
#include "StandardFile.h"

OSType gSaveOption = kSaveAsk;

void CDocument::IDocument(CDirectorOwner* supervisor, Boolean isPrintable) {
  Init(supervisor);
  printable = isPrintable;
}

Boolean CDocument::GetFileSpec(FSSpec* spec) const {
  if (!hasFile) return false;
  if (spec) *spec = fileSpec;
  return true;
}

void CDocument::SetFileSpec(const FSSpec* spec) {
  hasFile = spec != nullptr;
  fileSpec = spec ? *spec : FSSpec{};
}

void CDocument::GetName(StringPtr out) const {
  if (hasFile)
    PStrCopy(out, fileSpec.name, 63);
  else
    PStrCopy(out, name);
}

void CDocument::SetName(ConstStringPtr newName) { name = Str255(newName); }

void CDocument::NewFile() {}

void CDocument::OpenFile(SFReply*) {}

Boolean CDocument::DoSave() {
  if (!hasFile) return DoSaveFileAs();
  return false;
}

Boolean CDocument::DoSaveAs(StandardFileReply* reply) {
  if (!reply || !reply->sfGood) return false;
  // The file is set before saving; otherwise DoSave would find none and put up the save dialog
  // again.
  SetFileSpec(&reply->sfFile);
  return DoSave();
}

Boolean CDocument::DoSaveFileAs() {
  Str255 name;
  GetName(name);
  StandardFileReply reply;
  PortStandardPutFile(nullptr, name, &reply);
  if (!reply.sfGood) return false;
  return DoSaveAs(&reply);
}

Boolean CDocument::Revert() { return false; }

Boolean CDocument::Close(Boolean quitting) {
  if (dirty && gSaveOption != kSaveNo) {
    // The preset 1 means save, so kSaveYes goes straight to DoSave without a question.
    SInt16 answer = 1;
    if (gSaveOption == kSaveAsk) {
      Str255 title, why;
      GetName(title);
      PortGetListString(why, kClassLibStrings, quitting ? kQuittingStringIndex : kClosingStringIndex);
      PortSetAlertTexts(title, why, nullptr, nullptr);
      answer = PortAskAlert(kSaveChangesAlert, nullptr);
    }
    // 3 keeps the document open. An answer that is neither 1 nor 3 passes both tests and closes
    // without saving.
    if (answer == 3) return false;
    if (answer == 1 && !DoSave()) return false;
  }
  // The document's own directors are asked only after the save. If one refuses, the document stays
  // open although it has just been saved.
  return CDirector::Close(quitting);
}

CDocument::~CDocument() { delete itsPrinter; }

void CDocument::DoCommand(long command) {
  switch (command) {
    case cmdSave:
      DoSave();
      break;
    case cmdSaveAs:
      DoSaveFileAs();
      break;
    case cmdRevert:
      if (dirty && HasFile()) Revert();
      break;
    case cmdPageSetup:
      if (printable) DoPageSetup();
      break;
    case cmdPrint:
      if (printable) DoPrint();
      break;
    default:
      CDirector::DoCommand(command);
  }
}

void CDocument::UpdateMenus() {
  CDirector::UpdateMenus();
  if (!gMenuManager) return;
  if (dirty) gMenuManager->EnableCommand(cmdSave);
  if (dirty && HasFile()) gMenuManager->EnableCommand(cmdRevert);
  gMenuManager->EnableCommand(cmdSaveAs);
  if (printable) {
    gMenuManager->EnableCommand(cmdPageSetup);
    gMenuManager->EnableCommand(cmdPrint);
  }
}

// ---- Printing ----

void CDocument::CreatePrinter() {
  auto* printer = new (std::nothrow) CPrinter;
  // Checked before the old printer is deleted, so a lack of memory leaves that one in place.
  if (!printer) Failure(memFullErr, 0);
  delete itsPrinter;
  itsPrinter = printer;
  itsPrinter->IPrinter(this, nullptr);
}

void CDocument::DoPageSetup() {
  if (!itsPrinter) CreatePrinter();
  if (itsPrinter) itsPrinter->DoPageSetup();
}

void CDocument::DoPrint() {
  if (!itsPrinter) CreatePrinter();
  if (itsPrinter) itsPrinter->DoPrint();
}

void CDocument::AboutToPrint(long* firstPage, long* lastPage) {
  *firstPage = 1;
  *lastPage = 1;
}

void CDocument::PrintPageOfDoc(SInt16) {
  auto* pane = dynamic_cast<CPane*>(GetFirstTarget());
  // A first target that is missing or not a pane draws nothing on the page.
  if (!pane || !itsPrinter) return;
  Rect page = (*itsPrinter->GetPrintRecord())->pageRect;
  pane->Prepare();
  pane->Draw(&page);
}

void CDocument::DonePrinting() {}
