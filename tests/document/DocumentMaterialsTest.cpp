// A document's materials: the preferences it starts with, the "Textures" folder check when its
// window becomes active, a configuration folder it cannot write, and the material commands.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CGroup.h"
#include "CWindow.h"
#include "DocumentTestSupport.h"
#include "FileTypes.h"
#include "ModelTestSupport.h"
#include "SafeReplace.h"

namespace fs = std::filesystem;

namespace {

class DocumentMaterialsTest : public DocumentFixture {
 protected:
  // The fixture's configuration root holds this folder, so the pictures and the preferences file
  // written here stay within the test's own tree.
  fs::path Textures() const { return config.Root() / "velmora" / "Textures"; }
  // A picture appears in the "Textures" folder, which changes the folder's date (by whole
  // seconds, each time later).
  void AddPicture(const char* name) {
    std::ofstream(Textures() / name) << "x";
    later += std::chrono::seconds(10);
    // The date is moved after the file is written, because creating the file sets the folder's
    // date itself. The shift grows with each call: the first picture puts the date 10 seconds
    // ahead of its writing, the second 20, so the two dates differ even when both files are
    // written within the same second.
    fs::last_write_time(Textures(), fs::last_write_time(Textures()) + later);
  }
  static bool HasMaterial(VLDocument* document, const char* name) {
    return document->GetMaterialList()->FindByName(Str255(name), nullptr, nullptr);
  }

  std::chrono::seconds later{0};
};

// The table is passed without a length; the record with type 0 ends it. A table of that record
// alone therefore registers no types, which is how the folder test clears these again.
const FileTypeRecord kPictureTypes[] = {{FourCC("PICT"), "pict", "Picture"}, {0, "", ""}};

}  // namespace

TEST_F(DocumentMaterialsTest, ANewDocumentStartsWithThePreferencesAndPublishesItsList) {
  VLDocument* first = NewDocument();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fs::exists(Textures() / "VL Material Prefs")) << "the default set was written";
  EXPECT_TRUE(HasMaterial(first, "Brick"));
  EXPECT_EQ(gCurrentMaterials, first->GetMaterialList());
  VLDocument* second = NewDocument();
  ASSERT_NE(second, nullptr);
  // Each document owns a separate material array with the same number of entries, so removing
  // materials from one leaves the other's list as it was.
  EXPECT_NE(second->GetMaterialList()->GetMaterials(), first->GetMaterialList()->GetMaterials());
  EXPECT_EQ(second->GetMaterialList()->GetCount(), first->GetMaterialList()->GetCount());
  Pump();
  EXPECT_TRUE(AlertIds().empty());
  ASSERT_TRUE(second->Close(false));
  ASSERT_TRUE(first->Close(false));
}

TEST_F(DocumentMaterialsTest, AChangedTexturesFolderIsAskedAboutWhenAWindowBecomesActive) {
  PortSetFileTypes(kPictureTypes, nullptr);
  VLDocument* first = NewDocument();
  VLDocument* second = NewDocument();
  ASSERT_TRUE(first && second);
  // The activations caused by opening the two windows are handled here, before the log is cleared
  // and the folder changes, so the alerts counted below come from the added pictures alone.
  Pump();
  vlalert::ClearLog();

  AddPicture("slate.pict");
  answers = {1};  // Add
  first->GetWindow()->Select();
  Pump();
  // The log is not cleared between the steps of this test, so each expected list repeats the
  // earlier alerts and adds the new one.
  EXPECT_EQ(AlertIds(), (std::vector<int>{129}));
  EXPECT_TRUE(HasMaterial(first, "slate.pict"));

  AddPicture("marble.pict");
  answers = {2};  // Don't Add
  second->GetWindow()->Select();
  Pump();
  EXPECT_EQ(AlertIds(), (std::vector<int>{129, 129}));
  EXPECT_FALSE(HasMaterial(second, "marble.pict"));
  EXPECT_FALSE(first->IsChanged()) << "the check never changes the document";

  // Both answers noted the folder: it is not asked about again.
  first->GetWindow()->Select();
  Pump();
  second->GetWindow()->Select();
  Pump();
  EXPECT_EQ(AlertIds(), (std::vector<int>{129, 129, 129})) << "only the first document had not seen the marble";
  ASSERT_TRUE(second->Close(false));
  ASSERT_TRUE(first->Close(false));
  const FileTypeRecord none[] = {{0, "", ""}};
  PortSetFileTypes(none, nullptr);
}

TEST_F(DocumentMaterialsTest, AnUnwritableConfigurationFolderIsReportedAndTheProgramGoesOn) {
  // The failure has to be armed before the document is made, because making it is what writes the
  // missing preferences file.
  vlfiles::FailNextReplaceAfter(0, EROFS);
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(AlertIds(), (std::vector<int>{4020}));
  EXPECT_EQ(vlui::AlertText(0), "Velmora could not write the \"VL Material Prefs\" file");
  EXPECT_EQ(vlui::AlertText(1), "\u201cVL Material Prefs\u201d: The folder \u201c" + Textures().string() +
                                    "\u201d is on a disk mounted read-only: nothing can be written there.");
  EXPECT_TRUE(app->IsRunning());
  // The default materials reach the document even though their file could not be written.
  EXPECT_TRUE(HasMaterial(document, "Brick"));
  EXPECT_FALSE(fs::exists(Textures() / "VL Material Prefs"));
  ASSERT_TRUE(document->Close(false));
}

namespace {

// Notes the reasons a document tells its dependents.
struct ReasonRecorder : CCollaborator {
  std::vector<long> reasons;
  void ProviderChanged(CCollaborator*, long reason, void*) override {
    // Other reasons are dropped, so the final comparison checks just these two notices and their
    // order.
    if (reason == D3TMaterialList::kMaterialsRemoved || reason == VLDocument::kMaterialListChanged)
      reasons.push_back(reason);
  }
};

}  // namespace

TEST_F(DocumentMaterialsTest, RemovingUnusedMaterialsAsksWithTheirCountAndKeepsWhatObjectsUse) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  Pump();
  // The flag is cleared so that the steps below see only changes made by the command.
  document->SetChanged(false);
  D3TMaterialList* materials = document->GetMaterialList();
  const long count = materials->GetCount();
  // Two materials will be in use, so a third is needed for the command to have something to
  // remove.
  ASSERT_GE(count, 3);
  // Two blocks use the first two materials, the second as the member of a group.
  VLUser3DObject* blocks[2];
  for (long i = 1; i <= 2; ++i) {
    blocks[i - 1] = new VLUser3DObject;
    modeltest::MakeBlock(blocks[i - 1]);
    // Position i gives the id: blocks[0] uses the first material and blocks[1] the second.
    blocks[i - 1]->materialId = materials->GetMaterialId(i);
  }
  AppendMoved(document, blocks[0], 1.0, 1);
  VLArray members(VLArray::kPointerSize);
  // The second block enters the model only inside the group. A search that looked at top-level
  // objects alone would miss its material and leave one material instead of two.
  members.AppendPointer(blocks[1]);
  auto* group = new CGroup;
  group->MakeFromObjects(&members);
  AppendMoved(document, group, 2.0, 1);
  ReasonRecorder recorder;
  document->AddDependent(&recorder);
  vlalert::ClearLog();

  struct Step {
    int answer;
    std::vector<int> alerts;
    long left;  // materials in the list afterwards
    bool changed;
  };
  // The steps run in order on one document and build on each other. With 5 materials, Cancel
  // leaves 5, Remove takes 3 and leaves 2, and the last call finds nothing to remove and shows 136
  // instead. The changed flag stays true in the last step because nothing resets it.
  const Step steps[] = {
      {2, {135}, count, false},  // Cancel
      {1, {135}, 2, true},       // Remove
      {1, {136}, 2, true},       // every material is used now
  };
  for (const Step& step : steps) {
    answers = {step.answer};
    document->DoCommand(VLDocument::cmdRemoveUnusedMaterials);
    EXPECT_EQ(AlertIds(), step.alerts);
    if (step.alerts[0] == 135) {
      // The alert's first text is the number of unused materials. It is the same in both 135
      // steps, since the cancelled one removed nothing.
      EXPECT_EQ(vlui::AlertText(0), std::to_string(count - 2));
    }
    EXPECT_EQ(materials->GetCount(), step.left);
    EXPECT_EQ(document->IsChanged(), step.changed);
    vlalert::ClearLog();
  }
  // Three commands give one pair of notices: neither the cancelled call nor the one with nothing
  // to remove tells the dependents anything.
  EXPECT_EQ(recorder.reasons, (std::vector<long>{D3TMaterialList::kMaterialsRemoved, VLDocument::kMaterialListChanged}));
  // The recorder is a local object, so it is detached before the document closes.
  document->RemoveDependent(&recorder);
  // The document is marked as changed by now, so a reply is set before it closes.
  answers = {2};
  ASSERT_TRUE(document->Close(false));
}

TEST_F(DocumentMaterialsTest, SavingTheDefaultMaterialsWritesTheDocumentsListOnlyWhenConfirmed) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  Pump();
  const fs::path prefs = Textures() / "VL Material Prefs";
  // Each call opens and reads the file again, so the results show what is on disk at that moment.
  auto text = [&] {
    std::ifstream in(prefs);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  const std::string before = text();
  // Without this name in the file beforehand, its absence at the end would prove nothing.
  ASSERT_NE(before.find("Brick"), std::string::npos);
  // Every material unused: the document's list is emptied.
  answers = {1};
  document->DoCommand(VLDocument::cmdRemoveUnusedMaterials);
  // The document holds no objects, so no material is in use and the whole list goes.
  ASSERT_EQ(document->GetMaterialList()->GetCount(), 0);
  vlalert::ClearLog();

  answers = {2};
  document->DoCommand(VLDocument::cmdSaveDefaultMaterials);
  EXPECT_EQ(AlertIds(), (std::vector<int>{130}));
  EXPECT_EQ(text(), before) << "Cancel writes nothing";
  answers = {1};
  document->DoCommand(VLDocument::cmdSaveDefaultMaterials);
  EXPECT_EQ(text().find("Brick"), std::string::npos) << "the file holds the document's materials";

  // A new document starts with them.
  VLDocument* next = NewDocument();
  ASSERT_NE(next, nullptr);
  // An empty saved list counts as a valid default: the new document stays empty and does not fall
  // back on the set containing "Brick".
  EXPECT_EQ(next->GetMaterialList()->GetCount(), 0);
  ASSERT_TRUE(next->Close(false));
  answers = {2};
  ASSERT_TRUE(document->Close(false));
}

TEST_F(DocumentMaterialsTest, StopBrowsingClearsTheBrowseState) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  int state = 0;
  // The address of a local serves only as a non-null value, so the null found after the command
  // must come from the command.
  document->SetMaterialBrowseState(&state);
  document->DoCommand(VLDocument::cmdStopBrowsingMaterials);
  EXPECT_EQ(document->GetMaterialBrowseState(), nullptr);
  EXPECT_TRUE(AlertIds().empty());
  ASSERT_TRUE(document->Close(false));
}
