// Groups nested as deep as a document may hold them open, draw in every display mode, save,
// reopen to the same text and close; one level more is refused with its reason. Opening reads
// each group once: a group does not go down its members again (that cost the cube of the depth).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "CGroup.h"
#include "Commands.h"
#include "DETException.h"
#include "FilePaths.h"
#include "NestedBlockText.h"
#include "PaneDocumentFixture.h"
#include "Refusal.h"
#include "StandardFile.h"
#include "TempFolder.h"

namespace {

// One block wrapped in groups, depth levels deep.
std::string Nested(int depth) { return NestedBlockText(depth); }

// The objects of a saved file: everything after its header, whose first lines name the file.
std::string Objects(const std::string& text) { return text.substr(text.find("\nCube:")); }

class NestedGroups : public PaneDocumentFixture {
 protected:
  VLDocument* Open(const std::string& path) { return OpenTextFile(path); }

  vltest::TempFolder temp;
};

TEST_F(NestedGroups, TheDeepestNestingOpensDrawsSavesAndCloses) {
  const std::string text = Nested(CGroup::kMaxNesting);
  VLDocument* opened = Open(temp.Write("deep.vl", text));
  ASSERT_NE(opened, nullptr);
  const std::vector<VLUser3DObject*> objects = ModelObjects(opened);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(CGroup::NestingOf(objects[0]), CGroup::kMaxNesting);
  EXPECT_EQ(objects[0]->CountObjects(), CGroup::kMaxNesting + 1);
  // Every display mode draws the whole depth.
  for (long mode : {6007L, 6013L, 6006L}) {
    opened->DoCommand(mode);
    opened->GetViews()->DrawNow();
    Pump();
  }
  // Grouping it once more would make a document that could not be opened: the command says why.
  opened->DoCommand(cmdSelectAll);
  const CTask* lastTask = gApplication->GetLastTask();
  {
    vltest::AlertAnswers answers;
    opened->DoCommand(5005);
    EXPECT_EQ(
        vltest::AlertAnswers::Texts("alert"),
        std::vector<std::string>{"2011 The objects were not grouped: " + std::string(CGroup::NestingRefusal()) + "."});
  }
  ASSERT_EQ(ModelObjects(opened).size(), 1u);
  EXPECT_EQ(CGroup::NestingOf(ModelObjects(opened)[0]), CGroup::kMaxNesting);
  EXPECT_EQ(gApplication->GetLastTask(), lastTask) << "the refused Group left a task that undoes nothing";
  StandardFileReply reply;
  reply.sfGood = true;
  const std::string saved = temp.Path("saved.vl");
  ASSERT_TRUE(vlfiles::SpecFromPath(saved, &reply.sfFile));
  ASSERT_TRUE(opened->DoSaveAs(&reply));
  EXPECT_EQ(Objects(vltest::TempFolder::Read(saved)), Objects(text));
  opened->Close(false);
  EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(NestedGroups, OneLevelDeeperIsRefusedWithItsReason) {
  vlcore::ClearRefusal();
  VLDocument* refused = Open(temp.Write("deeper.vl", Nested(CGroup::kMaxNesting + 1)));
  EXPECT_EQ(refused, nullptr);
  EXPECT_STREQ(vlcore::LastRefusal(), CGroup::NestingRefusal());
  // The alert shows where reading stopped: at the group that went too deep.
  EXPECT_EQ(PStrToStd(gErrorMessage).rfind("Group:", 0), std::string::npos);
  EXPECT_EQ(PStrToStd(gErrorMessage).rfind("Previous 1 objects", 0), 0u);
}

}  // namespace
