#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "AlertSink.h"
#include "AppResources.h"
#include "CApplication.h"
#include "CDocument.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "TempFolder.h"
#include "headless/HeadlessBackend.h"

namespace {

// A document that counts its saves.
struct CountingDocument : CDocument {
  static inline int saves = 0;
  Boolean DoSave() override {
    ++saves;
    dirty = false;
    return true;
  }
};

// An application whose event steps report failures the way the program does. Command 600 makes
// a changed document; commands 502 to 504 raise the codes the program once ended after.
struct ReportingApp : CApplication {
  static inline int worked = 0;
  static inline CountingDocument* document = nullptr;
  void DoCommand(long command) override {
    if (command == 500) ThrowIfNil(nullptr);
    if (command == 502) ThrowError(kDEErrorErrorWritingMaterialPrefFile, Str255("VL Material Prefs"));
    if (command == 503) ThrowError(kDEErrorReadingApplicationResource, Str255("the default materials"));
    if (command == 504) ThrowError(kDEErrorInitializationFailed, Str255(""));
    if (command == 501) {
      ++worked;
      return;
    }
    if (command == 600) {
      document = new CountingDocument;
      document->IDocument(this, false);
      document->SetName(Str255("plan.vl"));
      document->SetChanged(true);
      return;
    }
    CApplication::DoCommand(command);
  }
  void ReportFailure(std::exception_ptr failure) override {
    try {
      std::rethrow_exception(failure);
    } catch (CException& e) {
      ReportException(e);
    } catch (...) {
      CApplication::ReportFailure(std::current_exception());
    }
  }
  void StartUpAction(SInt16) override {}  // no new document
};

// Runs the reporting application on a script; answers the run's status.
int RunReporting(const std::string& name, const std::string& script) {
  vlres::InstallApplicationResources();
  vltest::TempFolder temp;
  const std::string path = temp.Write(name + ".vls", script);
  ReportingApp::worked = 0;
  return vlheadless::RunScript(path, [] {
    auto* app = new ReportingApp;
    app->IApplication(150, 45000, 40000, 20000);
    return app;
  });
}

}  // namespace

TEST(RunLoop, AFailingCommandIsReportedAndTheNextOneRuns) {
  EXPECT_EQ(RunReporting("failing_then_working", "command 500\nexpect alert 4003\ncommand 501\n"),
            vlheadless::kStatusOk);
  EXPECT_EQ(ReportingApp::worked, 1);
}

TEST(RunLoop, NoFailureDuringASessionEndsIt) {
  // Each code that ends a start that fails, raised with a changed document open: told, and the
  // user goes on with the document, which is still changed and is saved; the quit then asks
  // nothing.
  CountingDocument::saves = 0;
  EXPECT_EQ(RunReporting("fatal_codes_in_a_session",
                         "command 600\n"
                         "command 502\nexpect alert 4020\n"
                         "command 503\nexpect alert 4003\n"
                         "command 504\nexpect alert 4003\n"
                         "command 501\n"
                         "command 5\n"),
            vlheadless::kStatusOk);
  EXPECT_EQ(ReportingApp::worked, 1);
  EXPECT_EQ(CountingDocument::saves, 1);
  // Unsaved, the quit asks about the document.
  vlalert::ClearLog();
  EXPECT_EQ(RunReporting("fatal_code_then_quit", "command 600\ncommand 502\nexpect alert 4020\nanswer alert 151 1\n"),
            vlheadless::kStatusOk);
  ASSERT_FALSE(vlalert::Log().empty());
  EXPECT_EQ(vlalert::Log().back().id, 151) << "the quit asks to save the changed document";
  EXPECT_EQ(CountingDocument::saves, 2);
}
