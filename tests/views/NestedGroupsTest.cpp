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
#include "PaneDocumentFixture.h"
#include "Refusal.h"
#include "StandardFile.h"
#include "TempFolder.h"

namespace {

const char kBlock[] =
    "\nCube:\nPhase: 1\nMat: 0\nName: core\nColor: 0 0 65535\nnumVerts: 8\n"
    "0.0 0.0 0.0 1\n4 0.0 0.0 1\n4 2 0.0 1\n0.0 2 0.0 1\n0.0 0.0 3 1\n4 0.0 3 1\n4 2 3 1\n0.0 2 3 1\n"
    "numEdges: 12\n0 1\n1 2\n2 3\n3 0\n4 5\n5 6\n6 7\n7 4\n0 4\n1 5\n2 6\n3 7\n"
    "numFaces: 6\nnumVerts: 4\n0\n1\n2\n3\nnumVerts: 4\n0\n3\n7\n4\nnumVerts: 4\n3\n2\n6\n7\n"
    "numVerts: 4\n2\n1\n5\n6\nnumVerts: 4\n1\n0\n4\n5\nnumVerts: 4\n4\n7\n6\n5\nnumOpenings: 0\n";

// One block wrapped in groups, depth levels deep.
std::string Nested(int depth) {
  std::string text = "4\n//\tnested\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n";
  text += kBlock;
  for (int level = 1; level <= depth; ++level) text += "\nGroup:\nPrevious 1 objects\nName: level " + std::to_string(level) + "\n";
  return text;
}

// The objects of a saved file: everything after its header, whose first lines name the file.
std::string Objects(const std::string& text) { return text.substr(text.find("\nCube:")); }

class NestedGroups : public PaneDocumentFixture {
 protected:
  VLDocument* Open(const std::string& path) {
    SFReply reply;
    EXPECT_TRUE(vlui::FillOpenReply(path, &reply));
    reply.fType = FourCC("TEXT");
    const std::size_t before = Documents().size();
    app->OpenDocument(&reply);
    const std::vector<VLDocument*> now = Documents();
    return now.size() > before ? now.back() : nullptr;
  }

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
