// The program for benchmarks of documents: its resources, a screen and the application that
// makes native documents.
#pragma once

#include "AppResources.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "VLDocument.h"

namespace vlbench {

// The program, made once for the run.
struct Program {
  Program() {
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlclock::UseVirtualClock(true);
    vlui::InitScreen();
    InstallNativeDocument();
    app = new VLApplication;
    app->IVLApplication();
  }
  ~Program() {
    delete app;
    vlui::ShutdownScreen();
    vlres::ResetResourceChain();
  }
  static Program& Get() {
    static Program program;
    return program;
  }
  // A set-up native document without a window; the caller disposes of it.
  VLDocument* NewDocument() {
    auto* document = static_cast<VLDocument*>(gNativeDocumentMaker());
    document->InitNewDocument(app, true, 0);
    return document;
  }
  VLApplication* app = nullptr;
};

}  // namespace vlbench
