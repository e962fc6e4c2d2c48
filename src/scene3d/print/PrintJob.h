// Printing a picture on one page: the printer chosen and set up with the print and page set-up
// dialogs of the print layer (Printing.h), whose pages are PDF pages. The print record (paper,
// orientation, resolution) is the program's one printer choice: page set-up changes it for every
// later job. While a page prints, the abort procedure dispatches the pending events so that the
// windows repaint; it never stops the job.
#pragma once

#include <string>

#include "Printing.h"
#include "Windows.h"

// The printer stretches pictures onto its page (its raster capabilities).
inline constexpr long kRCStretchBlt = 0x800;

class PrintJob {
 public:
  static constexpr const char* kDocumentName = "Velmora Image";

  // A job for the owner window on the default printer (the program's record, made with the
  // print layer's defaults the first time), set up.
  explicit PrintJob(WindowPtr ownerWindow);
  virtual ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // The print dialog (copies, then the PDF file); false when cancelled, else set up again.
  bool ShowPrintDialog();
  // The page set-up dialog (paper, orientation); false when cancelled, else set up again.
  bool ShowPageSetup();
  // Takes the page's size from the record, the printer's capabilities, the document's name (which
  // the print dialog's file name follows) and the abort procedure; true.
  bool Setup();
  // Dispatches every pending event; 1: go on printing.
  static int PrintAbortProc(GrafPtr context, int error);

  long PageWidth() const { return pageWidth_; }
  long PageHeight() const { return pageHeight_; }
  long RasterCaps() const { return rasterCaps_; }
  // Tests: a printer of other capabilities.
  void SetRasterCapsForTesting(long caps) { rasterCaps_ = caps; }
  // The program's print record (page set-up's choice).
  static THPrint Record();

 protected:
  using AbortProc = int (*)(GrafPtr, int);

  WindowPtr owner_ = nullptr;
  THPrint record_ = nullptr;
  std::string documentName_;
  AbortProc abortProc_ = nullptr;
  long rasterCaps_ = 0;
  long pageWidth_ = 0;
  long pageHeight_ = 0;
  float scale_ = 0.0f;
  long printedHeight_ = 0;
  long printedWidth_ = 0;
  long leftMargin_ = 0;
  long topMargin_ = 0;
};
