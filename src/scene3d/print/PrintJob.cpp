#include "print/PrintJob.h"

#include "CApplication.h"
#include "Events.h"
#include "Memory.h"

THPrint PrintJob::Record() {
  static THPrint record = [] {
    auto made = reinterpret_cast<THPrint>(PortAllocHandle(kPrintRecordSize));
    if (made) PortPrintDefault(made);
    return made;
  }();
  return record;
}

PrintJob::PrintJob(WindowPtr ownerWindow) : owner_(ownerWindow), record_(Record()) {
  PortPrOpen();
  if (record_) Setup();
}

PrintJob::~PrintJob() { PortPrClose(); }

bool PrintJob::ShowPrintDialog() {
  if (!record_) return false;
  PortPrSetJobName(documentName_);
  if (!PortPrJobDialog(record_)) return false;
  return Setup();
}

bool PrintJob::ShowPageSetup() {
  if (!record_ || !PortPrStlDialog(record_)) return false;
  return Setup();
}

bool PrintJob::Setup() {
  PortPrValidate(record_);
  const Rect& page = (*record_)->pageRect;
  pageWidth_ = long(page.right) - page.left;
  pageHeight_ = long(page.bottom) - page.top;
  // The PDF pages take pictures at any size.
  rasterCaps_ = kRCStretchBlt;
  documentName_ = kDocumentName;
  abortProc_ = PrintAbortProc;
  return true;
}

int PrintJob::PrintAbortProc(GrafPtr /*context*/, int /*error*/) {
  // Only what is pending already: the page is printing, so no new input is waited for.
  EventRecord event;
  while (PortEventAvail(everyEvent, &event) && PortGetNextEvent(everyEvent, &event))
    if (gApplication) gApplication->DispatchEvent(&event);
  return 1;
}
