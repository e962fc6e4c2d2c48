#include "ShellAppTestSupport.h"

#include "Alerts.h"
#include "ApplicationMain.h"
#include "D3RendererList.h"
#include "D3TApplication.h"
#include "DEErrors.h"
#include "DETException.h"
#include "GoldenTest.h"
#include "Menus.h"
#include "Q3.h"
#include "QuickDraw3DPresence.h"
#include "RepeatUntil.h"
#include "model/D3MovieSequence.h"
#include "walkthru/CQD3DWalkThruDirector.h"

#include <string>
#include <vector>

namespace {

class SceneApplicationTest : public ShellAppFixture {
 protected:
  void SetUp() override {
    ShellAppFixture::SetUp();
    ASSERT_EQ(Q3Initialize(), kQ3Success);  // as the shell does at start
    gConvertToTriMeshes = true;
    gLogTimings = false;
  }
  void TearDown() override {
    ShellAppFixture::TearDown();  // deletes the application, which leaves the library
    vltest::RepeatUntil([] { return !Q3IsInitialized(); }, [] { Q3Exit(); }, 100, "the scene library closed");
    Q3Error_Register(nullptr, 0);
    Q3Warning_Register(nullptr, 0);
    SetQuickDraw3DReleaseForTest(nullptr);
    D3SetRendererClassSource(nullptr);
    D3PluginStandIn::SetCommandAnswerForTest(nullptr);
    gApplicationMaker = nullptr;
  }

  D3TApplication* MakeSceneApp() {
    auto* made = new D3TApplication;
    app = made;
    made->IVLApplication();
    return made;
  }
  D3TApplication* SceneApp() { return static_cast<D3TApplication*>(app); }
  // Making the application raises `code` to its creator and leaves no renderer list behind.
  static void ExpectConstructionRaises(std::int32_t code) {
    try {
      D3TApplication failing;
      ADD_FAILURE() << "no exception";
    } catch (DETException& e) {
      EXPECT_EQ(e.GetCode(), code);
    }
    EXPECT_EQ(D3GetRendererCount(), 0);
  }

  void PressShift5() {
    EventRecord event{};
    event.what = keyDown;
    event.message = '5';
    event.modifiers = shiftKey;
    SceneApp()->DoKeyDown('5', 0, &event);
  }
  static testing::AssertionResult MenuBarMatches(const std::string& golden) {
    const PixMap* screen = vlui::ScreenPixMap();
    if (!screen) return testing::AssertionFailure() << "no screen";
    PortDrawMenuBar();
    Rect bar = screen->bounds;
    bar.bottom = SInt16(bar.top + kMenuBarHeight);
    return vltest::PictureMatches(vlui::PictureOf(*screen, bar), golden);
  }
};

TEST_F(SceneApplicationTest, StartsTheSceneLibraryAndLeavesItOnceAtQuit) {
  ASSERT_EQ(Q3Initialize(), kQ3Success);  // a second user of the library keeps it open
  MakeSceneApp();
  EXPECT_TRUE(app->HasQuickDraw3D());
  EXPECT_EQ(D3GetRendererCount(), 2);
  EXPECT_TRUE(Q3ObjectHierarchy_IsNameRegistered(D3MovieSequenceClass::kName));
  EXPECT_FLOAT_EQ(SceneApp()->GetVersionNumber(), 0.1f);
  Str255 version;
  SceneApp()->GetVersionString(version);
  EXPECT_EQ(version.Std(), "0.1");
  EXPECT_TRUE(gConvertToTriMeshes);
  EXPECT_FALSE(gLogTimings);
  // The model attributes and the program's elements, so that files and the material code find them.
  EXPECT_TRUE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:MaterialName"));
  EXPECT_TRUE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:CameraKind"));

  app->Quit();  // a fatal-error path quits early
  EXPECT_EQ(D3GetRendererCount(), 0);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:MaterialName"));
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:CameraKind"));
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered(D3MovieSequenceClass::kName));
  EXPECT_TRUE(Q3IsInitialized());  // one Q3Exit so far
  delete app;
  app = nullptr;
  EXPECT_TRUE(Q3IsInitialized());  // the destructor's quit did nothing more
  EXPECT_EQ(Q3Exit(), kQ3Success);
  EXPECT_FALSE(Q3IsInitialized());
}

TEST_F(SceneApplicationTest, QuitClosesTheWalkThroughEditor) {
  MakeSceneApp();
  CQD3DWalkThruDirector::Open();
  ASSERT_NE(gWalkThruEditor, nullptr);
  app->Quit();
  EXPECT_EQ(gWalkThruEditor, nullptr);
}

TEST_F(SceneApplicationTest, AnOlderLibraryRegistersNothingAndQuittingLeavesItAlone) {
  const UInt32 release150 = 0x01508000;
  SetQuickDraw3DReleaseForTest(&release150);
  MakeSceneApp();
  EXPECT_FALSE(app->HasQuickDraw3D());
  EXPECT_EQ(D3GetRendererCount(), 0);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered(D3MovieSequenceClass::kName));
  // No new scenes without the library.
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(cmdNewQD3DDocument));
  const long directors = app->CountDirectors();
  vlui::ResetBeepCount();
  app->DoCommand(cmdNewQD3DDocument);
  EXPECT_EQ(app->CountDirectors(), directors);
  EXPECT_EQ(vlui::BeepCount(), 1);
  delete app;
  app = nullptr;
  EXPECT_TRUE(Q3IsInitialized());  // no Q3Exit
}

TEST_F(SceneApplicationTest, AFailedRegistrationIsReportedOnceAndLeavesNothingRegistered) {
  D3SetRendererClassSource([](TQ3ObjectType, TQ3SubClassData*) -> TQ3Status {
    ThrowError(kDEErrorQD3DInitializationFailed, Str255("D3BuildRendererList"));
  });
  InstallSceneApplication();
  EXPECT_EQ(StartApplication(), nullptr);
  EXPECT_EQ(AlertIds().size(), 1u);
  EXPECT_EQ(gApplication, nullptr);
  EXPECT_EQ(D3GetRendererCount(), 0);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered(D3MovieSequenceClass::kName));
  EXPECT_TRUE(Q3IsInitialized());  // quitting with the flag cleared left the library alone

  // Made directly, the exception reaches the creator.
  ExpectConstructionRaises(kDEErrorQD3DInitializationFailed);
}

TEST_F(SceneApplicationTest, AModelAttributeThatCannotRegisterIsReportedOnceAndLeavesNothingRegistered) {
  // Another party holds the name of the last attribute but one. The library reports the clash
  // through the error handler the application has just installed, so what reaches the creator is
  // the library's error; without a handler the registration raises initialization failed (the
  // element registration tests).
  TQ3ElementType type = 0;
  TQ3XObjectClass squatter = Q3XElementClass_Register(&type, "NameAttribute", 0, nullptr);
  ASSERT_NE(squatter, nullptr);
  InstallSceneApplication();
  EXPECT_EQ(StartApplication(), nullptr);
  EXPECT_EQ(AlertIds().size(), 1u);
  EXPECT_EQ(gApplication, nullptr);
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:MaterialName"));
  EXPECT_FALSE(Q3ObjectHierarchy_IsNameRegistered("Orrindel:Element:CameraKind"));
  ExpectConstructionRaises(kDEErrorQD3DInternal);
  EXPECT_EQ(Q3XObjectHierarchy_UnregisterClass(squatter), kQ3Success);
}

TEST_F(SceneApplicationTest, AMissingVersionResourceRaisesInitializationFailed) {
  vlres::ResetResourceChain();  // no 'vers' 1
  ExpectConstructionRaises(kDEErrorInitializationFailed);
}

TEST_F(SceneApplicationTest, VersionFromTheVersionResource) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    float number;
    const char* text;
  };
  const std::vector<Case> cases = {
      // major 1, second byte 0x51 (minor and bug-fix digits), release stage, region 0, short "1.5.1", long "".
      {"release 1.5.1", {0x01, 0x51, 0x80, 0x00, 0x00, 0x00, 5, '1', '.', '5', '.', '1', 0}, 1.51f, "1.5.1"},
      {"too short to hold a version: left unchanged", {0x01, 0x51}, 0.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlres::ResetResourceChain();
    const vlres::CompiledResource table[] = {{FourCC("vers"), 1, nullptr, c.bytes.data(), UInt32(c.bytes.size())}};
    vlres::InstallResourceTable(table, 1);
    ASSERT_EQ(Q3Initialize(), kQ3Success);  // each application leaves the library once
    D3TApplication made;
    EXPECT_FLOAT_EQ(made.GetVersionNumber(), c.number);
    Str255 text;
    made.GetVersionString(text);
    EXPECT_EQ(text.Std(), c.text);
  }
}

TEST_F(SceneApplicationTest, OptionCommandsToggleTheirFlagsAndMarks) {
  MakeSceneApp();
  PressShift5();  // the menu holding the two options
  for (long command : {cmdConvertToTriMeshes, cmdLogTimings}) {
    Boolean& flag = command == cmdConvertToTriMeshes ? gConvertToTriMeshes : gLogTimings;
    const Boolean initial = flag;
    for (int round = 1; round <= 2; ++round) {
      app->DoCommand(command);
      app->UpdateAllMenus();
      const Boolean expected = round == 1 ? !initial : initial;
      EXPECT_EQ(flag, expected) << command << " round " << round;
      EXPECT_TRUE(gMenuManager->IsCommandEnabled(command));
      EXPECT_EQ(gMenuManager->IsCommandChecked(command), expected) << command << " round " << round;
    }
  }
  EXPECT_TRUE(gConvertToTriMeshes);
  // A new scene document, untitled as the native documents are, with its window.
  EXPECT_TRUE(gMenuManager->IsCommandEnabled(cmdNewQD3DDocument));
  const long before = app->CountDirectors();
  app->DoCommand(cmdNewQD3DDocument);
  ASSERT_EQ(app->CountDirectors(), before + 1);
  CDirector* scene = app->GetDirector(before + 1);
  EXPECT_EQ(scene->CountDirectors(), 1);
  EXPECT_EQ(SceneApp()->GetUntitledNumber(), 1);
  EXPECT_TRUE(scene->Close(false));  // unchanged: it goes without a question
  EXPECT_EQ(SceneApp()->GetUntitledNumber(), 0);
}

TEST_F(SceneApplicationTest, PluginCommandsGoToThePluginManagerFirst) {
  MakeSceneApp();
  D3PluginStandIn::SetCommandAnswerForTest([](long command) -> Boolean { return command == 100000 || command == cmdInformation; });
  app->DoCommand(100000);
  app->DoCommand(cmdInformation);  // taken by the plug-in: the shell's information alert stays away
  EXPECT_TRUE(AlertIds().empty());
  D3PluginStandIn::SetCommandAnswerForTest(nullptr);
  app->DoCommand(cmdInformation);  // declined: the shell's command
  EXPECT_EQ(AlertIds(), std::vector<int>{kInformationAlert});
  EXPECT_EQ(static_cast<D3PluginStandIn&>(SceneApp()->GetPluginHost()).OfferedCommands(), (std::vector<long>{100000, cmdInformation, cmdInformation}));
}

TEST_F(SceneApplicationTest, ShiftFiveShowsThenHidesTheExtraMenus) {
  MakeSceneApp();
  ASSERT_TRUE(app->CloseDirectors(true));  // the start-up screen goes: the menu bar alone
  const std::vector<SInt16> before = gMenuManager->MenuBarIds();
  PressShift5();
  std::vector<SInt16> shown = before;
  shown.push_back(kExtraMenu);
  EXPECT_EQ(gMenuManager->MenuBarIds(), shown);
  EXPECT_TRUE(MenuBarMatches(VL_GOLDEN("menubar-extra-menus.png")));
  PressShift5();
  EXPECT_EQ(gMenuManager->MenuBarIds(), before);
  EXPECT_TRUE(MenuBarMatches(VL_GOLDEN("menubar-plain.png")));
}

class ReasonLog : public CCollaborator {
 public:
  void OnProviderChange(CCollaborator*, long reason, void*) override { reasons.push_back(reason); }
  std::vector<long> reasons;
};

TEST_F(SceneApplicationTest, ALostCommandTargetBecomesAnApplicationChange) {
  MakeSceneApp();
  ReasonLog log;
  log.AttachToProvider(app);
  app->OnProviderChange(nullptr, FourCharReason("BUR0"), nullptr);
  EXPECT_EQ(log.reasons, std::vector<long>{FourCharReason("App0")});
  log.DetachFromProvider(app);
}

}  // namespace
