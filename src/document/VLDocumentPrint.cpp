// Printing a native document: its own printer, and the program-wide flag the views draw for
// the printer by while a job runs.
#include <exception>
#include <new>
#include <string>

#include "Commands.h"
#include "DETException.h"
#include "Printing.h"
#include "Ticks.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLPrinter.h"
#include "ViewDrawingFlags.h"
#include "WritingFailure.h"

namespace {
// Runs a print job around the base class's printing. AboutToPrint raises gPrintingView and
// DonePrinting lowers it, so pages drawn between them see it set. PrintPageOfDoc lets the views
// draw first and falls back to the base class when they don't.
constexpr UInt32 kAbortPause = 120;  // ticks: two seconds
}  // namespace

void VLDocument::CreatePrinter() {
  // Made before the old printer is deleted, so running out of memory leaves that one in place.
  auto* printer = new (std::nothrow) VLPrinter;
  if (!printer) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  delete itsPrinter;
  itsPrinter = printer;
  itsPrinter->IPrinter(this, nullptr);
}

void VLDocument::PrintToFile() {
  // Cleared first, so a path found after a failure belongs to this job; with none, the failure
  // goes on unchanged.
  PortPrSetOutputPath({});
  CatchFailures([&] { VLAbstractDocument::DoCommand(cmdPrint); },
                [](std::exception_ptr failure) {
                  const std::string path = PortPrOutputPath();
                  if (path.empty()) std::rethrow_exception(failure);
                  RethrowAsWritingFailure(failure, path, PortPrNotPutBack());
                });
}

void VLDocument::AboutToPrint(long* firstPage, long* lastPage) {
  VLAbstractDocument::AboutToPrint(firstPage, lastPage);
  gPrintingView = 1;
}

void VLDocument::PrintPageOfDoc(SInt16 pageNumber) {
  if (itsViews && itsPrinter && itsPrinter->GetPrintRecord()) {
    // Copied out of the handle before drawing begins.
    const Rect page = (*itsPrinter->GetPrintRecord())->pageRect;
    if (itsViews->DrawPage(&page)) return;
  }
  VLAbstractDocument::PrintPageOfDoc(pageNumber);
}

void VLDocument::DonePrinting() {
  if (PortPrError() == iPrAbort) {
    UInt32 ignored = 0;
    PortDelay(kAbortPause, &ignored);
  }
  VLAbstractDocument::DonePrinting();
  gPrintingView = 0;
}
