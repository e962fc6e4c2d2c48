/*
 * Puts up a director's window holding one view pane, and takes it down again. Setup builds the
 * window and the pane before showing either, and a failure after the base init runs Dispose, so
 * Dispose has to work with the pane still missing.
 */
#include "sun/CSunStudyWindow.h"

#include <exception>
#include <new>

#include "CWindow.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLWindow.h"
#include "pane/VLViewPane.h"

void CSunStudyWindow::ISunStudyWindow(VLDocument* document, SInt16 width, SInt16 height) {
  CDirector::Init(document);
  CatchFailures(
      [&] {
        SetWindow(VLWindow::Make(kWindowResource, this));
        itsWindow->SetSize(width, height);
        Owned<VLViewPane> made(new (std::nothrow) VLViewPane);
        if (!made) ThrowError(kDEErrorNotEnoughMemory, Str255("CSunStudyWindow"));
        made->IVLViewPane(itsWindow, this, width, height, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, document, nullptr);
        // Handed over only after its init succeeds; until then the Owned holder has it and Dispose
        // finds a null pane.
        pane = made.release();
        SetFirstTarget(pane);
        itsWindow->Show();
        itsWindow->Select();
      },
      [this](std::exception_ptr failure) {
        Dispose();
        std::rethrow_exception(failure);
      });
}

void CSunStudyWindow::Dispose() {
  // However the study ended, the objects keep no projection for a pane that goes.
  if (pane) pane->ReleaseProjection();
  if (gCurrentViewPane == pane) gCurrentViewPane = nullptr;
  pane = nullptr;
  CDirector::Dispose();
}
