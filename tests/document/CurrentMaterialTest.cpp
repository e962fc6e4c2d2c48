// Command 8110: the material list dialog chooses the document's current material.
#include <string>

#include "D3TMaterialList.h"
#include "DocumentTestSupport.h"
#include "PString.h"

namespace {

constexpr long kChooseMaterial = 8110;
constexpr SInt16 kOK = 1, kCancel = 2, kList = 3;

class CurrentMaterialTest : public DocumentFixture {
 protected:
  // The index is a position in the list, counted from 1, not a material id. The dialog's rows are
  // clicked by this name.
  static std::string NameAt(D3TMaterialList* list, long index) {
    return PStrToStd(list->GetMaterialAt(index)->GetName());
  }
};

TEST_F(CurrentMaterialTest, OKMakesTheChosenMaterialCurrentAndCancelChangesNothing) {
  VLDocument* document = NewDocument();
  ASSERT_NE(document, nullptr);
  D3TMaterialList* list = document->GetMaterialList();
  ASSERT_GE(list->GetCount(), 3);
  // Without the first material, positions in the list no longer equal ids.
  list->ClearUsedFlags();
  // Marking starts at position 2, so only the first material is left for RemoveUnusedMaterials to
  // take out.
  for (long i = 2; i <= list->GetCount(); ++i) list->MarkMaterial(list->GetMaterialId(i));
  list->RemoveUnusedMaterials();
  // Were id and position both 2 here, the checks below could not tell a stored id from a stored
  // row.
  ASSERT_NE(list->GetMaterialId(2), 2);

  input.Click(kList, NameAt(list, 2));
  input.Click(kOK);
  document->DoCommand(kChooseMaterial);
  EXPECT_EQ(list->GetCurrentMaterial(), list->GetMaterialId(2));

  // This picks another material than the current one, so a choice applied before Cancel would
  // show.
  input.Click(kList, NameAt(list, 1));
  input.Click(kCancel);
  document->DoCommand(kChooseMaterial);
  EXPECT_EQ(list->GetCurrentMaterial(), list->GetMaterialId(2));

  // The "none" row stands for no material, which the list keeps as id 0.
  input.Click(kList, "none");
  input.Click(kOK);
  document->DoCommand(kChooseMaterial);
  EXPECT_EQ(list->GetCurrentMaterial(), 0);
  EXPECT_TRUE(input.Done());
  ASSERT_TRUE(document->Close(false));
}

}  // namespace
