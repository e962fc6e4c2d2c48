// Walkthroughs driven as a user drives them, by the scripts of tests/views/scripts: a test
// document answers commands of its own (numbered from 94000) that save views with cameras of
// their own and note the walkthrough list, the editor's buttons and the notices it sends. The
// outputs (a movie, PICT files) are read back by ffprobe, ffmpeg and GraphicsMagick.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "AlertSink.h"
#include "CButton.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "FileTypes.h"
#include "Movies.h"
#include "RenameSteps.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "PeerTools.h"
#include "QuickDraw.h"
#include "SaveTarget.h"
#include "TemporaryFile.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLGWorld.h"
#include "VLProgramSettings.h"
#include "pane/VLViewPane.h"
#include "walkthru/CUserViewsEditor.h"
#include "walkthru/CWalkthruArrayPane.h"
#include "walkthru/CWalkthruEditor.h"
#include "walkthru/CWalkthruTask.h"

namespace {

std::vector<std::string> gLog;
// The pane's frames of each CaptureFrames, in order.
std::vector<std::vector<vltest::RgbImage>> gFrames;
constexpr SInt16 kFrameWidth = 400, kFrameHeight = 300;

std::string NameOf(const CViewInfo* view) {
  if (!view) return "(none)";
  Str255 name;
  view->GetName(name);
  return PStrToStd(name);
}

double Distance(const Vector3d& a, const Vector3d& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class WalkDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    if (command > 94000 && command < 94100) {  // 940NN: saved views until the list holds NN
      const char* names[] = {"A", "B", "C", "D", "E", "F"};
      for (long n = GetSavedViews()->GetNumItems(); n < command - 94000; ++n) {
        SaveCurrentView(Str255(n - 1 < 6 ? names[n - 1] : "More"), false);
        // Cameras of their own, so that the views differ and lie apart.
        CViewInfo* view = GetSavedView(n + 1);
        view->centre = Vector3d{10.0 * double(n), 2.0 * double(n), 5.0 + double(n)};
        view->lookPoint = Vector3d{10.0 * double(n) + 1.0, 20.0, 0.0};
      }
      SetChanged(false);
      return;
    }
    if (command == 94100) {
      Note();
      return;
    }
    if (command == 94101) {
      NotePlaces();
      return;
    }
    if (command == 94203) {
      MakeScene();
      return;
    }
    if (command == 94204) {
      // The walkthrough's first view (the working view's copy) a script view, its second not.
      auto* walk = GetWalkthroughViews();
      static_cast<CViewInfo*>(walk->PointerAt(1))->scriptView = 1;
      static_cast<CViewInfo*>(walk->PointerAt(2))->scriptView = 0;
      return;
    }
    if (command == 94300) {
      CaptureFrames();
      return;
    }
    if (command == 94301) {
      VLViewPane* pane = GetViews()->GetViewPane();
      gLog.push_back("offscreen depth " + std::to_string(pane->offscreen->GetPixelDepth()) + " screen " +
                     std::to_string(pane->offscreen->UsesScreenDepth()) + " mode " +
                     std::to_string(pane->offscreen->GetTransferMode()));
      return;
    }
    VLDocument::DoCommand(command);
  }
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override {
    if (reason == CViewsTable::kToggleMark && info) gLog.push_back("2007 " + NameOf(static_cast<CViewInfo*>(info)));
    VLDocument::ProviderChanged(provider, reason, info);
  }

 private:
  // The walkthrough list (interpolated views with their step), the editor's selection and
  // buttons, and the saved views marked.
  void Note() {
    std::string list = "walk";
    VLArray* walk = GetWalkthroughViews();
    for (long i = 1; walk && i <= walk->GetNumItems(); ++i) {
      const auto* view = static_cast<const CViewInfo*>(walk->PointerAt(i));
      list += " [" + NameOf(view) + (view->interpolated ? " ~" + std::to_string(view->stepIndex) : "") + "]";
    }
    gLog.push_back(list);
    auto* editor = dynamic_cast<CWalkthruEditor*>(gWalkthruEditor);
    if (editor) {
      std::string state = editor->GetList() == walk ? "editor shows the list" : "editor shows another list";
      std::string rows;
      for (long row : editor->GetTable()->SelectedRows()) rows += " " + std::to_string(row);
      state += " selected" + (rows.empty() ? std::string(" none") : rows);
      state += std::string(" insert ") + (editor->GetInsertButton()->IsControlActive() ? "on" : "off");
      state += std::string(" remove ") + (editor->GetRemoveButton()->IsControlActive() ? "on" : "off");
      gLog.push_back(state);
    }
    std::string marks = "marked";
    for (long i = 1; i <= GetSavedViews()->GetNumItems(); ++i)
      if (GetSavedView(i)->scriptView) marks += " " + NameOf(GetSavedView(i));
    gLog.push_back(marks);
  }
  // A brick-red box standing on the ground in a 400 by 300 pane, and saved views A, B and C of it from the
  // pane's camera moved sideways 0, 2 and 4 units.
  void MakeScene() {
    VLViewPane* pane = GetViews()->GetViewPane();
    CWindow* window = GetWindow();
    for (int pass = 0; pass < 2; ++pass) {
      const SInt16 width = SInt16(window->GetWidth() + kFrameWidth - (pane->paneRect.right - pane->paneRect.left));
      const SInt16 height = SInt16(window->GetHeight() + kFrameHeight - (pane->paneRect.bottom - pane->paneRect.top));
      window->SetSize(width, height);
      pane->DrawAll(&pane->paneRect);
    }
    const RGBColor brick{52000, 30000, 20000};
    AppendBox(GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5})->SetColor(&brick);
    pane->Refresh();
    const char* names[] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
      SaveCurrentView(Str255(names[k]), false);
      // Nearer the box than the pane's own camera, and moved sideways.
      for (CViewInfo* view : {GetSavedView(k + 2), LastWalkthroughView()}) {
        view->centre = Add(view->lookPoint, Mul(Sub(view->centre, view->lookPoint), 0.35));
        view->centre.x += 2.0 * k;
        view->lookPoint.x += 2.0 * k;
      }
    }
    SetChanged(false);
  }
  CViewInfo* LastWalkthroughView() const {
    VLArray* walk = GetWalkthroughViews();
    return static_cast<CViewInfo*>(walk->PointerAt(walk->GetNumItems()));
  }
  // Each script view of the walkthrough list drawn in the pane as the walkthrough draws it, and
  // its pixels kept.
  void CaptureFrames() {
    VLViewPane* pane = GetViews()->GetViewPane();
    gFrames.emplace_back();
    const SInt16 depth = pane->offscreen->GetPixelDepth();
    const UInt8 screen = pane->offscreen->UsesScreenDepth();
    pane->offscreen->SetDepth(32);
    VLArray* walk = GetWalkthroughViews();
    for (long i = 1; i <= walk->GetNumItems(); ++i) {
      auto* view = static_cast<CViewInfo*>(walk->PointerAt(i));
      if (!view->scriptView) continue;
      pane->RestoreSavedView(view);
      MarkAllObjectsChanged();
      pane->Refresh();
      const PixMap& pm = **PortOffscreenPixMap(pane->offscreen->GetWorld());
      vltest::RgbImage image{pm.bounds.right - pm.bounds.left, pm.bounds.bottom - pm.bounds.top, {}};
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          const UInt32 p = reinterpret_cast<const UInt32*>(pm.baseAddr + std::ptrdiff_t(y) * pm.rowBytes)[x];
          for (int shift : {16, 8, 0}) image.rgb.push_back(std::uint8_t((p >> shift) & 0xFF));
        }
      gFrames.back().push_back(std::move(image));
    }
    if (screen)
      pane->offscreen->UseScreenDepth();
    else
      pane->offscreen->SetDepth(depth);
    pane->Refresh();
  }

  // Where each interpolated view lies between the key views around it: the share of the way of
  // its centre and of its look point, to twelve places; without a key view on both sides, its
  // centre as it stands.
  void NotePlaces() {
    VLArray* walk = GetWalkthroughViews();
    const long count = walk->GetNumItems();
    const auto at = [walk](long i) { return static_cast<const CViewInfo*>(walk->PointerAt(i)); };
    for (long i = 1; i <= count; ++i) {
      if (!at(i)->interpolated) continue;
      long before = i, after = i;
      while (before >= 1 && at(before)->interpolated) --before;
      while (after <= count && at(after)->interpolated) ++after;
      char text[160];
      if (before < 1 || after > count) {
        const Vector3d& c = at(i)->centre;
        std::snprintf(text, sizeof text, "%s at %.6f %.6f %.6f", NameOf(at(i)).c_str(), c.x, c.y, c.z);
      } else {
        const CViewInfo* from = at(before);
        const CViewInfo* to = at(after);
        std::snprintf(text, sizeof text, "%s %.12f %.12f", NameOf(at(i)).c_str(),
                      Distance(from->centre, at(i)->centre) / Distance(from->centre, to->centre),
                      Distance(from->lookPoint, at(i)->lookPoint) / Distance(from->lookPoint, to->lookPoint));
      }
      gLog.push_back(text);
    }
  }
};

// Each channel cut to the 5 bits the movie keeps.
vltest::RgbImage Quantised(vltest::RgbImage image) {
  for (auto& c : image.rgb) c &= 0xF8;
  return image;
}

VLAbstractDocument* MakeWalkDocument() { return new (std::nothrow) WalkDocument; }

class WalkthroughScripts : public PaneScriptFixture {
 protected:
  WalkthroughScripts() : PaneScriptFixture(MakeWalkDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gLog.clear();
    gFrames.clear();
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.Root());
  }
  void TearDown() override {
    std::filesystem::current_path(previousFolder_);
    EXPECT_EQ(gWalkthruEditor, nullptr) << "the editor goes with the program";
    PaneScriptFixture::TearDown();
  }

 private:
  std::filesystem::path previousFolder_;
};

}  // namespace

namespace {

// The names in the working folder, hidden ones included.
std::vector<std::string> Files(const vltest::TempFolder& folder) {
  return vltest::TempFolder::Names(folder.Root().string());
}

// The alerts shown, by id.
std::vector<int> Alerts() {
  std::vector<int> ids;
  for (const vlalert::Record& record : vlalert::Log())
    if (record.kind == "alert") ids.push_back(record.id);
  return ids;
}

// The text of the last alert shown; empty when none was.
std::string LastAlertText() {
  for (auto record = vlalert::Log().rbegin(); record != vlalert::Log().rend(); ++record)
    if (record->kind == "alert" && !record->texts.empty()) return record->texts[0];
  return {};
}

}  // namespace

TEST_F(WalkthroughScripts, InsertRemoveAndThePassPlaceTheViewsOfTheWalkthrough) {
  EXPECT_EQ(Run("walkthrough_editor.vls"), 0);
  const std::vector<std::string> expected{
      "walk [A] [B] [C]",
      "editor shows the list selected none insert off remove off",
      "marked A B C",
      // Only the first row selected: Insert is off.
      "walk [A] [B] [C]",
      "editor shows the list selected 0 insert off remove on",
      "marked A B C",
      // Inserted before B, which stays selected; then the second just before B.
      "walk [A] [Interpolated View 1 ~1] [B] [C]",
      "editor shows the list selected 2 insert on remove on",
      "marked A B C",
      "walk [A] [Interpolated View 1 ~1] [Interpolated View 2 ~2] [B] [C]",
      "editor shows the list selected 3 insert on remove on",
      "marked A B C",
      // The pass: at a third and two thirds of the way from A to B.
      "Interpolated View 1 0.333333333333 0.333333333333",
      "Interpolated View 2 0.666666666667 0.666666666667",
      // C removed: announced, and no longer marked.
      "2007 C",
      "walk [A] [Interpolated View 1 ~1] [Interpolated View 2 ~2] [B]",
      "editor shows the list selected none insert off remove off",
      "marked A B",
      // The working view marked with no earlier mark: its copy in front.
      "walk [Working View] [A] [Interpolated View 1 ~1] [Interpolated View 2 ~2] [B]",
      "editor shows the list selected none insert off remove off",
      "marked Working View A B",
      // A third before B, then B removed: the run ends the list, and the pass leaves it.
      "2007 B",
      "walk [Working View] [A] [Interpolated View 1 ~1] [Interpolated View 2 ~2] [Interpolated View 3 ~3]",
      "editor shows the list selected none insert off remove off",
      "marked Working View A",
      "Interpolated View 1 at 13.333333 2.666667 6.333333",
      "Interpolated View 2 at 16.666667 3.333333 6.666667",
      "Interpolated View 3 at 0.000000 0.000000 0.000000",
      // Inserted after a row followed only by interpolated views: at the end.
      "walk [Working View] [A] [Interpolated View 1 ~1] [Interpolated View 2 ~2] [Interpolated View 3 ~3] "
      "[Interpolated View 4 ~4]",
      "editor shows the list selected 2 insert on remove on",
      "marked Working View A",
  };
  EXPECT_EQ(gLog, expected);
}

TEST_F(WalkthroughScripts, AMovieOfThreeViewsIsOneRpzaTrackOfOneSecondFramesOfThePane) {
  if (!vltest::HavePeer("ffprobe") || !vltest::HavePeer("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are missing";
  // A movie of the name is there already: it is replaced.
  temp.Write("walk.mov", "an older movie");
  EXPECT_EQ(Run("walkthrough_movie.vls"), 0);
  EXPECT_EQ(Files(temp), (std::vector<std::string>{"shaded.mov", "walk.mov"}));
  vltest::MovieProbe probe;
  ASSERT_TRUE(vltest::ProbeMovie(temp.Path("walk.mov"), &probe));
  EXPECT_EQ(probe.codec, "rpza");
  EXPECT_EQ(probe.width, kFrameWidth);
  EXPECT_EQ(probe.height, kFrameHeight);
  EXPECT_EQ(probe.frameSeconds, (std::vector<double>{1.0, 1.0, 1.0}));
  ASSERT_EQ(gFrames.size(), 2u);
  // Wire frames in black on white: two colours a block, kept exactly to 5 bits a channel.
  std::vector<vltest::RgbImage> decoded;
  ASSERT_TRUE(vltest::DecodeMovieFrames(temp.Path("walk.mov"), kFrameWidth, kFrameHeight, &decoded));
  ASSERT_EQ(decoded.size(), 3u);
  ASSERT_EQ(gFrames[0].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(gFrames[0][i].rgb, gFrames[0][(i + 1) % 3].rgb) << "the views differ";
    EXPECT_EQ(Quantised(decoded[i]).rgb, Quantised(gFrames[0][i]).rgb) << "frame " << i;
  }
  // Shaded: close to the pane's image.
  ASSERT_TRUE(vltest::DecodeMovieFrames(temp.Path("shaded.mov"), kFrameWidth, kFrameHeight, &decoded));
  ASSERT_EQ(decoded.size(), 3u);
  ASSERT_EQ(gFrames[1].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(vltest::Psnr(gFrames[1][i], decoded[i]), 30.0) << "frame " << i;
  // The pane's world is back at the screen's depth, copying plainly.
  EXPECT_EQ(gLog, (std::vector<std::string>{"offscreen depth 0 screen 1 mode 0", "offscreen depth 0 screen 1 mode 0"}));
}

TEST_F(WalkthroughScripts, PictFilesAreNamedAfterThePositionsAndReplaceWholeFiles) {
  if (!vltest::HavePeer("gm")) GTEST_SKIP() << "GraphicsMagick (gm) is missing";
  // A file of one of the names, longer than its new picture.
  temp.Write("seq.3", std::string(2000000, 'x'));
  EXPECT_EQ(Run("walkthrough_pict.vls"), 0);
  EXPECT_EQ(Files(temp), (std::vector<std::string>{"seq.1", "seq.3", "seq.4"}));
  ASSERT_EQ(gFrames.size(), 1u);
  ASSERT_EQ(gFrames[0].size(), 3u);
  const char* names[] = {"seq.1", "seq.3", "seq.4"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string bytes = vltest::TempFolder::Read(temp.Path(names[i]));
    ASSERT_GT(bytes.size(), 512u + 12u);
    EXPECT_EQ(bytes.substr(0, 512), std::string(512, '\0')) << "the leading block";
    // The picture ends the file: nothing of an earlier file is left after its end opcode.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\xFF", 2));
    // A file made for the picture is one; the one that was there keeps its own type.
    OSType type = 0, creator = 0;
    vlfiles::GetTypeAndCreator(temp.Path(names[i]), &type, &creator);
    EXPECT_EQ(vlfiles::TypeToText(type), i == 1 ? "????" : "PICT");
    EXPECT_EQ(vlfiles::TypeToText(creator), i == 1 ? "????" : "ttxt");
    vltest::RgbImage read;
    ASSERT_TRUE(vltest::ReadImageWithGm(temp.Path(names[i]), &read));
    EXPECT_EQ(read.width, kFrameWidth);
    EXPECT_EQ(read.height, kFrameHeight);
    EXPECT_EQ(read.rgb, gFrames[0][std::size_t(i)].rgb) << "the pane's picture";
  }
  EXPECT_EQ(gLog, std::vector<std::string>{"offscreen depth 0 screen 1 mode 0"});
}

// The PICT files land in their folder as it was resolved once, before any was made: moved aside
// and swapped for a link to another folder right then, the folder still takes every file.
TEST_F(WalkthroughScripts, PictFilesAreMadeInTheirFolderAsResolvedOnce) {
  std::filesystem::create_directory(temp.Path("set"));
  std::filesystem::create_directory(temp.Path("elsewhere"));
  int resolved = 0;
  vlfiles::AfterFolderResolved([&](const std::string&) {
    if (resolved++ > 0) return;
    std::filesystem::rename(temp.Path("set"), temp.Path("moved"));
    std::filesystem::create_directory_symlink(temp.Path("elsewhere"), temp.Path("set"));
  });
  const int status = Run("walkthrough_pict_set.vls");
  vlfiles::AfterFolderResolved({});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(resolved, 1);
  EXPECT_TRUE(Alerts().empty()) << LastAlertText();
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("moved")), (std::vector<std::string>{"seq.1", "seq.3", "seq.4"}));
  EXPECT_EQ(vltest::TempFolder::Names(temp.Path("elsewhere")), std::vector<std::string>{});
}

TEST_F(WalkthroughScripts, WithNeitherOutputNothingIsRenderedAndThePaneIsRestored) {
  EXPECT_EQ(Run("walkthrough_nothing.vls"), 0);
  EXPECT_EQ(Files(temp), std::vector<std::string>{});
  EXPECT_EQ(gLog, (std::vector<std::string>{"offscreen depth 0 screen 1 mode 0", "offscreen depth 0 screen 1 mode 0"}));
}

TEST_F(WalkthroughScripts, ACancelledMovieLeavesNoFileAndThePictFilesAreMade) {
  EXPECT_EQ(Run("walkthrough_no_movie.vls"), 0);
  // The working view is no script view: positions 2 to 4.
  EXPECT_EQ(Files(temp), (std::vector<std::string>{"seq.2", "seq.3", "seq.4"}));
  EXPECT_EQ(vlmedia::OpenMovieFileCount(), 0);
}

TEST_F(WalkthroughScripts, APictFileTheDiskCannotTakeLeavesNothingUnderItsName) {
  // A first run writes the settings, so that the disk fills at the first picture.
  EXPECT_EQ(Run("walkthrough_nothing.vls"), 0);
  vlfiles::FailNextReplaceAfter(100, ENOSPC);
  EXPECT_EQ(Run("walkthrough_pict.vls"), 0);
  ASSERT_EQ(Alerts(), std::vector<int>{4020}) << LastAlertText();
  EXPECT_EQ(LastAlertText(),
            "Velmora could not complete the operation because Velmora was unable to write the file. "
            "\u201cseq.1\u201d: The disk is full.");
  EXPECT_EQ(Files(temp), std::vector<std::string>{});
}

TEST_F(WalkthroughScripts, AFolderThatCannotBeFoundIsAnErrorWritingTheFile) {
  EXPECT_EQ(Run("walkthrough_no_folder.vls"), 0);
  ASSERT_EQ(Alerts(), std::vector<int>{4020});
  EXPECT_EQ(LastAlertText(),
            "Velmora could not complete the operation because Velmora was unable to write the file. "
            "\u201cseq.2\u201d: The folder \u201c" + temp.Path("missing") + "\u201d could not be found.");
  EXPECT_EQ(Files(temp), std::vector<std::string>{});
  EXPECT_EQ(gLog, std::vector<std::string>{"offscreen depth 0 screen 1 mode 0"});
}

TEST_F(WalkthroughScripts, AMovieFailingAtAnyStepLeavesTheOldFileAndSaysSo) {
  using vlmedia::Step;
  // The movie's own alert, or an error writing the file: each names the file and why.
  const std::string services = "The movie could not be written. \u201cwalk.mov\u201d: The movie services could not make it.";
  const std::string memory = "The movie could not be written. \u201cwalk.mov\u201d: Memory is full.";
  const std::string writing = "Velmora could not complete the operation because Velmora was unable to write the file. ";
  const struct {
    Step step;
    OSErr err;
    int alert;  // 132 the movie's own; 4020 an error writing the file
    std::string text;
  } cases[] = {
      {Step::kCreateFile, couldNotCreateMovieErr, 132, services}, {Step::kNewTrack, memFullErr, 132, memory},
      {Step::kNewMedia, memFullErr, 132, memory},                 {Step::kBeginEdits, invalidMedia, 132, services},
      {Step::kMaxCompressionSize, noCodecErr, 132, services},     {Step::kCompress, codecErr, 132, services},
      {Step::kAddSample, memFullErr, 132, memory},                {Step::kEndEdits, invalidMedia, 132, services},
      {Step::kInsertMedia, invalidTrack, 132, services},          {Step::kAddMovieResource, memFullErr, 132, memory},
      {Step::kWriteMovieResource, dskFulErr, 4020, writing + "\u201cwalk.mov\u201d: The disk is full."},
      {Step::kCloseFile, ioErr, 4020, writing + "\u201cwalk.mov\u201d: An input or output error occurred."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.step));
    gLog.clear();
    vlalert::ClearLog();
    temp.Write("walk.mov", "the old movie");
    vlmedia::FailNext(c.step, c.err);
    EXPECT_EQ(Run("walkthrough_failing.vls"), 0);
    vlmedia::ClearFailures();
    EXPECT_EQ(Alerts(), std::vector<int>{c.alert});
    EXPECT_EQ(LastAlertText(), c.text);
    EXPECT_EQ(vltest::TempFolder::Read(temp.Path("walk.mov")), "the old movie");
    EXPECT_EQ(Files(temp), std::vector<std::string>{"walk.mov"});
    EXPECT_EQ(vlmedia::OpenMovieFileCount(), 0);
    EXPECT_EQ(gLog, std::vector<std::string>{"offscreen depth 0 screen 1 mode 0"});
  }
}

// A movie or a picture whose replacement cannot put the old file back says where the old one is
// kept; a later refusal of a file of that name, for a reason of its own, tells only its own.
TEST_F(WalkthroughScripts, AnOldFileThatCannotBePutBackIsToldWhereItIsKept) {
  const struct {
    const char* script;
    std::string leaf;
    std::function<void()> laterFault;
  } cases[] = {
      {"walkthrough_failing.vls", "walk.mov", [] { vlmedia::FailNext(vlmedia::Step::kCloseFile, ioErr); }},
      {"walkthrough_pict.vls", "seq.1", [] { vlfiles::FailNextReplaceAfter(100, ENOSPC); }},
  };
  const std::string writing = "Velmora could not complete the operation because Velmora was unable to write the file. ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    vlalert::ClearLog();
    temp.Write(c.leaf, "the old file");
    {
      const vltest::RenameSteps readOnly(vltest::RenameSteps::PutBackRefused(temp.Path(c.leaf)));
      EXPECT_EQ(Run(c.script), 0);
    }
    ASSERT_EQ(Alerts(), std::vector<int>{4020});
    const std::string told = LastAlertText(), kept = vltest::RenameSteps::KeptAsTold(told);
    EXPECT_EQ(told.rfind(writing + "\u201c" + c.leaf + "\u201d: \u201c" + c.leaf +
                             "\u201d could not be put back as it was; the old one is kept as \u201c",
                         0),
              0u)
        << told;
    ASSERT_FALSE(kept.empty()) << told;
    EXPECT_EQ(vltest::TempFolder::Read(temp.Path(kept)), "the old file");

    vlalert::ClearLog();
    c.laterFault();
    EXPECT_EQ(Run(c.script), 0);
    vlmedia::ClearFailures();
    ASSERT_EQ(Alerts(), std::vector<int>{4020});
    EXPECT_EQ(LastAlertText().find("put back"), std::string::npos) << LastAlertText();
    for (const std::string& leaf : Files(temp)) std::filesystem::remove(temp.Path(leaf));
  }
}

TEST_F(WalkthroughScripts, AFrameFailingMidwayAbandonsTheMovieAndRestoresThePane) {
  // The last picture's name (views 2 to 4 are script views) is taken by a folder: writing it
  // raises while the movie is open, after two frames.
  temp.Write("walk.mov", "the old movie");
  std::filesystem::create_directory(temp.Path("seq.4"));
  EXPECT_EQ(Run("walkthrough_frame_failing.vls"), 0);
  ASSERT_EQ(Alerts(), std::vector<int>{4020});
  EXPECT_EQ(LastAlertText(), "Velmora could not complete the operation because Velmora was unable to write the file. "
                             "\u201cseq.4\u201d: \u201c" + temp.Path("seq.4") + "\u201d is a folder.");
  EXPECT_EQ(vltest::TempFolder::Read(temp.Path("walk.mov")), "the old movie");
  EXPECT_EQ(Files(temp), (std::vector<std::string>{"seq.2", "seq.3", "seq.4", "walk.mov"}));
  EXPECT_EQ(vlmedia::OpenMovieFileCount(), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"offscreen depth 0 screen 1 mode 0"});
}

TEST_F(WalkthroughScripts, TheSavedViewsEditorRunsItsMarkedViews) {
  EXPECT_EQ(Run("walkthrough_marked.vls"), 0);
  // Of the working view, A, B and C only A and C are marked: positions 1 and 2 of the views run.
  EXPECT_EQ(Files(temp), (std::vector<std::string>{"marked.1", "marked.2"}));
}

namespace {

class Walkthrough : public PaneDocumentFixture {
 protected:
  void TearDown() override {
    if (gWalkthruEditor) gWalkthruEditor->Close(false);
    gQuickTimePresent = quickTime_;
    PaneDocumentFixture::TearDown();
  }

 private:
  Boolean quickTime_ = gQuickTimePresent;
};

}  // namespace

TEST_F(Walkthrough, WithoutTheMovieServicesTheMovieCommandOnlySaysSo) {
  gQuickTimePresent = false;
  vltest::AlertAnswers answers;
  document->DoCommand(6015);
  EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), std::vector<int>{504});
  EXPECT_EQ(vltest::AlertAnswers::Ids("dialog"), std::vector<int>{}) << "no options asked";
}

TEST_F(Walkthrough, AnyTickedViewOfTheListGivesTheMovieWhereverItStands) {
  gQuickTimePresent = true;
  document->SaveCurrentView(Str255("A"), false);
  document->SaveCurrentView(Str255("B"), false);
  VLArray* walk = document->GetWalkthroughViews();
  ASSERT_EQ(walk->GetNumItems(), 3);
  // The ticks of the working view's copy, A and B: without one the command says so; with one,
  // wherever it stands, it asks for the movie's options (cancelled here).
  const struct {
    const char* ticks;
    std::vector<int> alerts, dialogs;
  } cases[] = {
      {"---", {505}, {}}, {"x--", {}, {1028}}, {"-x-", {}, {1028}}, {"--x", {}, {1028}}, {"xxx", {}, {1028}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    for (long i = 1; i <= 3; ++i) static_cast<CViewInfo*>(walk->PointerAt(i))->scriptView = c.ticks[i - 1] == 'x';
    vltest::AlertAnswers answers;
    if (!c.dialogs.empty()) input.Click(CWalkthruTask::kCancelItem);
    document->DoCommand(6015);
    EXPECT_TRUE(input.Done());
    EXPECT_EQ(vltest::AlertAnswers::Ids("alert"), c.alerts);
    EXPECT_EQ(vltest::AlertAnswers::Ids("dialog"), c.dialogs);
  }
}

TEST_F(Walkthrough, TheEditorIsMadeOnceAndStandsBesideTheDocumentWindow) {
  const Rect desktop{0, 0, 768, 1024};
  const struct {
    Rect frame;
    Boolean viewsEditor;
    Point at;  // v, h
  } cases[] = {
      {{42, 64, 592, 500}, false, {56, 531}},   // room on the right
      {{42, 64, 592, 500}, true, {338, 531}},   // below the saved-views editor
      {{42, 64, 592, 751}, false, {56, 773}},   // pulled back within the desktop
      {{42, 300, 592, 1100}, false, {56, 773}},
  };
  for (const auto& c : cases) {
    const Point at = CWalkthruEditor::Placement(c.frame, desktop, c.viewsEditor);
    EXPECT_EQ(at.v, c.at.v) << c.frame.right;
    EXPECT_EQ(at.h, c.at.h) << c.frame.right;
  }
  document->SaveCurrentView(Str255("A"), false);
  document->DoCommand(5016);
  auto* editor = dynamic_cast<CWalkthruEditor*>(gWalkthruEditor);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetList(), document->GetWalkthroughViews());
  Rect frame, content;
  document->GetWindow()->GetFrameRect(&frame);
  editor->GetWindow()->GetContentRect(&content);
  const Point at = CWalkthruEditor::Placement(frame, desktop, false);
  EXPECT_EQ(content.left, at.h);
  EXPECT_EQ(content.top, at.v);
  // Chosen again: the same editor, its list kept.
  VLArray* list = editor->GetList();
  document->DoCommand(5016);
  EXPECT_EQ(gWalkthruEditor, editor);
  EXPECT_EQ(editor->GetList(), list);
  EXPECT_EQ(Enabled({5016L}), std::vector<long>{}) << "open: its command is off";
  // The document going takes the list from it.
  document->SetChanged(false);
  ASSERT_TRUE(document->Close(false));
  Pump();
  EXPECT_EQ(editor->GetList(), nullptr);
  EXPECT_EQ(editor->GetTable()->CountRows(), 0);
}
