// A scene application on the virtual screen with the scene library started, for the scene
// document's and the scene windows' tests.
#pragma once

#include "ShellAppTestSupport.h"

#include "ApplicationMain.h"
#include "CDocument.h"
#include "CWindow.h"
#include "D3RendererList.h"
#include "D3TApplication.h"
#include "Events.h"
#include "Q3.h"
#include "QuickDraw3DPresence.h"
#include "RenderSupport.h"
#include "RepeatUntil.h"
#include "Ticks.h"
#include "VLToolPalette.h"
#include "document/DUModelDocument.h"
#include "window/DUSceneDirector.h"
#include "window/DUScenePanorama.h"

// Types command-period at the n-th look at the input, as a user stopping the work then would.
class StopAtLook : public vlui::EventSource {
 public:
  explicit StopAtLook(int n) : left(n) {}
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    if (kind == vlui::PollKind::kEvents && --left == 0) vlui::PostEvent(keyDown, UInt32('.'), cmdKey);
  }

 private:
  int left;
};

class SceneWindowFixture : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    q3test::UseFewDrawingThreads();
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    gConvertToTriMeshes = true;
    gLogTimings = false;
    DUModelDocument::Install();
    auto* made = new D3TApplication;
    app = made;
    made->IVLApplication();
    ASSERT_TRUE(app->CloseDirectors(true));  // the start-up screen goes
  }
  void TearDown() override {
    // As the program quits: the documents close (unasked) before the application goes.
    const OSType option = gSaveOption;
    gSaveOption = kSaveNo;
    if (app) app->CloseDirectors(true);
    gSaveOption = option;
    ShellAppFixture::TearDown();
    vltest::RepeatUntil([] { return !Q3IsInitialized(); }, [] { Q3Exit(); }, 100, "the scene library closed");
    Q3Error_Register(nullptr, 0);
    Q3Warning_Register(nullptr, 0);
    SetQuickDraw3DReleaseForTest(nullptr);
    D3SetRendererClassSource(nullptr);
    D3PluginStandIn::SetCommandAnswerForTest(nullptr);
    gApplicationMaker = nullptr;
  }

  // A new empty scene with its window, as command 10001 makes it.
  DUModelDocument* NewScene(const char* title = "Scene") {
    return DUModelDocument::MakeUntitled(Str255(title));
  }
  static DUSceneDirector* Director(DUModelDocument* document, long index = 1) {
    return document->GetSceneDirector(index);
  }
  static DUScenePanorama* Pane(DUModelDocument* document, long index = 1) {
    DUSceneDirector* director = Director(document, index);
    return director ? director->GetPanorama() : nullptr;
  }
  static std::string TitleOf(DUSceneDirector* director) {
    Str255 title;
    director->GetWindow()->GetTitle(title);
    return PStrToStd(title);
  }
};
