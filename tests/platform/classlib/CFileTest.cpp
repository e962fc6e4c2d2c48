// The class library's file: naming, creating, opening with a permission and closing with or
// without reporting what went wrong.
#include <gtest/gtest.h>

#include "CException.h"
#include "CFile.h"
#include "FilePaths.h"
#include "TempFolder.h"

namespace {

TEST(CFile, OpensWithThePermissionAndClosesWhateverHappened) {
  vltest::TempFolder temp;
  CFile file;
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(temp.Path("data.bin"), &spec));
  file.SpecifyFSSpec(&spec);
  EXPECT_FALSE(file.ExistsOnDisk());
  EXPECT_THROW(file.Open(fsRdPerm), CException) << "no such file";
  EXPECT_FALSE(file.IsOpen());

  file.CreateNew(FourCC("VLMR"), FourCC("3DMF"));
  EXPECT_TRUE(file.ExistsOnDisk());
  EXPECT_THROW(file.CreateNew(FourCC("VLMR"), FourCC("3DMF")), CException) << "already there";
  file.Open(fsRdWrPerm);
  ASSERT_TRUE(file.IsOpen());
  long count = 4;
  EXPECT_EQ(PortFSWrite(file.GetRefNum(), &count, "3DMF"), noErr);
  // A file closed beneath the object: reported when asked, closed either way.
  ASSERT_EQ(PortFSClose(file.GetRefNum()), noErr);
  EXPECT_THROW(file.Close(true), CException);
  EXPECT_FALSE(file.IsOpen());
  file.Open(fsRdPerm);
  ASSERT_EQ(PortFSClose(file.GetRefNum()), noErr);
  EXPECT_NO_THROW(file.Close(false));
  file.Delete();
  EXPECT_FALSE(file.ExistsOnDisk());
}

TEST(CFile, IsNamedOnlyByAReplyThatChoseAFile) {
  CFile file;
  StandardFileReply reply;
  EXPECT_THROW(file.SpecifyFromReply(&reply), CException);
  vltest::TempFolder temp;
  ASSERT_TRUE(vlui::FillSaveReply(temp.Path("scene.3dmf"), FourCC("3DMF"), nullptr, &reply));
  file.SpecifyFromReply(&reply);
  Str255 name;
  file.GetName(name);
  EXPECT_EQ(PStrToStd(name), "scene.3dmf");
}

}  // namespace
