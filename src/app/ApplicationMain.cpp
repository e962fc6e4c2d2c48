#include "ApplicationMain.h"

#include <cstring>
#include <memory>
#include <new>

#include "Alerts.h"
#include "DETException.h"
#include "Events.h"
#include "ExceptionReporting.h"
#include "Memory.h"
#include "Movies.h"
#include "PointLoop.h"
#include "VLApplication.h"
#include "VLProgramSettings.h"

namespace {
constexpr char kInitialToolText[] = "Type text here.";
}  // namespace

void FreeWorkBlocks() {
  PortFreeBlock(gPointWorkBuffer);
  gPointWorkBuffer = nullptr;
  PortFreeBlock(gLastToolText);
  gLastToolText = nullptr;
  gLastToolTextLength = 0;
}

ApplicationMaker gApplicationMaker = nullptr;

namespace {
bool gFailureReported = false;
}  // namespace

void NoteApplicationFailureReported() { gFailureReported = true; }

VLApplication* MakeApplication() {
  if (gApplicationMaker) return gApplicationMaker();
  return new (std::nothrow) VLApplication;
}

VLApplication* StartApplication() {
  std::unique_ptr<VLApplication> made;
  gFailureReported = false;
  try {
    made.reset(MakeApplication());
    if (!made) return nullptr;
    made->IVLApplication();
  } catch (CException& e) {
    if (!gFailureReported) ReportException(e);
    gFailureReported = false;
    // Nothing of the user's is open yet: after the alert of a fatal code the program ends here
    // (the application, if made, goes on the way out).
    const auto* program = dynamic_cast<const DETException*>(&e);
    if (program && IsFatalAtStart(program->GetCode())) PortExitToShell(kFatalErrorExitStatus);
    return nullptr;
  } catch (const std::bad_alloc&) {
    PortAlert(kNoMemoryAtStartAlert);
    return nullptr;
  }
  VLApplication* app = made.release();

  // A buffer that geometry code already grew is kept, not lost.
  ReservePointWorkBuffer(0);
  gLastToolText = PortAllocBlock(kLastToolTextSize);
  if (gLastToolText) {
    std::memcpy(gLastToolText, kInitialToolText, sizeof kInitialToolText - 1);
    gLastToolTextLength = SInt16(sizeof kInitialToolText - 1);
  }
  if (!gPointWorkBuffer || !gLastToolText) {
    PortAlert(kNoMemoryAtStartAlert);
    FinishApplication(app);
    return nullptr;
  }
  SInt32 moviesVersion = 0;
  gQuickTimePresent = PortQueryAttribute(FourCC("qtim"), &moviesVersion) == noErr && moviesVersion != 0;
  return app;
}

void FinishApplication(VLApplication* app) {
  delete app;
  FreeWorkBlocks();
}

void ApplicationMain() {
  // The application is finished however its run ends, the exit to the shell included.
  std::unique_ptr<VLApplication, void (*)(VLApplication*)> app(StartApplication(), FinishApplication);
  if (app) app->Run();
}
