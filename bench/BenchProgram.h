// The program for benchmarks of documents: its resources, a screen and the application that
// makes native documents; with a window and its view pane for the drawing benchmarks.
#pragma once

#include <cstdio>
#include <string>

#include "AppResources.h"
#include "FileTypes.h"
#include "Resources.h"
#include "Screen.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "VLDocument.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

namespace vlbench {

// The document's text as the program writes it, through a temporary file; empty when it cannot
// be read back.
inline std::string SavedText(VLDocument* document, const char* name) {
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  document->WriteText(file, name);
  std::fflush(file);
  std::string text(std::size_t(std::ftell(file)), '\0');
  std::rewind(file);
  if (std::fread(text.data(), 1, text.size(), file) != text.size()) text.clear();
  std::fclose(file);
  return text;
}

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

// The program with one new document in a window, or with the native document of the path open in
// its window: its view pane and document (null when the window could not be made).
struct WindowedProgram {
  explicit WindowedProgram(const std::string& path = {}) {
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlclock::UseVirtualClock(true);
    vlui::InitScreen();
    PortSetFileTypes(gFileTypeTable, nullptr);
    InstallNativeDocument();
    InstallPaneDocumentViews();
    app = new VLApplication;
    app->IVLApplication();
    if (path.empty()) {
      app->CreateDocument();
    } else {
      SFReply reply;
      vlui::FillOpenReply(path, &reply);
      app->OpenDocument(&reply);
      for (int i = 0; i < 10; ++i) app->ProcessOneEvent();
    }
    pane = gCurrentViewPane;
    document = pane ? pane->document : nullptr;
  }
  ~WindowedProgram() {
    delete app;
    vlui::ShutdownScreen();
    vlres::ResetResourceChain();
  }
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  VLApplication* app = nullptr;
  VLViewPane* pane = nullptr;
  VLDocument* document = nullptr;
};

}  // namespace vlbench
