// The save replies without a screen (answered as the standard dialog is) and the walk-through's
// own files, exported and imported through them.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileTypes.h"
#include "Screen.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "../model/ModelTestSupport.h"
#include "file/D3ModelFile.h"
#include "file/DMExportPICTReply.h"
#include "file/DMSave3DMFReply.h"

namespace {

using q3test::Obj;

// Answers every standard dialog with the path and notes what it was asked.
class Answering {
 public:
  // The callback captures this object's address, so the object must stay where it was built until
  // the destructor puts back the answerer saved here.
  explicit Answering(std::string path) : path_(std::move(path)) {
    previous_ = vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request,
                                                       vlui::StandardDialogAnswer* answer) {
      requests.push_back(request);
      // An empty path stands for the user pressing Cancel: the request is still recorded, but
      // nothing is chosen.
      answer->chosen = !path_.empty();
      answer->path = path_;
      return true;
    });
  }
  // Restores whatever was installed before, so objects with overlapping lifetimes must end in the
  // reverse order of their creation, as local variables do.
  ~Answering() { vlui::SetStandardDialogAnswerer(std::move(previous_)); }
  void Answer(std::string path) { path_ = std::move(path); }

  std::vector<vlui::StandardDialogRequest> requests;

 private:
  std::string path_;
  vlui::StandardDialogAnswerer previous_;
};

class FileReplies : public modeltest::ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // Without a screen, as an earlier test may have left one: the replies are answered as the
    // standard dialog answers them, not through a dialog on the screen.
    vlui::ShutdownScreen();
    // The dialog test counts its last offer against the installed file types, so the program's
    // table has to be in place first.
    PortSetFileTypes(gFileTypeTable, nullptr);
  }
  vltest::TempFolder temp;
};

TEST_F(FileReplies, EachDialogOffersItsTypesInOrder) {
  const auto text = [](OSType t) { return vlfiles::TypeToText(t); };
  struct Case {
    SInt16 dialog;
    std::vector<std::string> types;
  };
  const Case cases[] = {{6000, {"3DMF", "3DTX"}},
                        {6011, {"PICT"}},
                        {6012, {" BMP", "JPEG", " GIF", " PCX", " PNG", "TIFF", "PICT"}}};
  for (const Case& c : cases) {
    // Built anew for each case, so requests holds this case's question alone and the empty path
    // cancels it.
    Answering answering("");
    DMFileReply reply;
    reply.AskFile(c.dialog, Str255("Save as:"), Str255("Name"));
    ASSERT_EQ(answering.requests.size(), 1u);
    std::vector<std::string> offered;
    for (OSType t : answering.requests[0].types) offered.push_back(text(t));
    EXPECT_EQ(offered, c.types) << c.dialog;
    EXPECT_FALSE(reply.IsGood()) << "cancelled";
  }
  // Any other dialog sets no list of its own: the program's whole table is offered.
  Answering answering("");
  DMFileReply reply;
  reply.AskFile(6010, Str255("Save as:"), Str255("Name"));
  EXPECT_EQ(answering.requests[0].types.size(), vlfiles::FileTypes().size());
}

TEST_F(FileReplies, TakingTheFileTypeChoosesTextOnlyForTheTextType) {
  Answering answering(temp.Path("scene.3dmf"));
  // Starts in text mode so that the normal mode seen at the end can only have come from
  // TakeFileType taking '3DMF'.
  DMSave3DMFReply reply(kQ3FileModeText);
  reply.AskFile(6000, Str255("Save as:"), Str255("scene.3dmf"));
  ASSERT_TRUE(reply.IsGood());
  EXPECT_EQ(reply.GetFileType(), FourCC("3DMF"));
  reply.TakeFileType();
  EXPECT_EQ(reply.GetFileMode(), kQ3FileModeNormal);
}

TEST_F(FileReplies, ExportLimitsTheScaleByTheLargestSideOrBound) {
  // The longer side sets the limit: 32767 / 400 is about 81.9, where the side of 300 alone would
  // allow about 109.2.
  EXPECT_FLOAT_EQ(DMExportPICTReply(400, 300, 0, 0, 32).GetLargestScale(), 32767.0f / 400);
  // A third argument above both sides takes over as the divisor: 32767 / 1000 gives 32.767.
  EXPECT_FLOAT_EQ(DMExportPICTReply(400, 300, 1000, 0, 32).GetLargestScale(), 32767.0f / 1000);
  EXPECT_FLOAT_EQ(DMExportPICTReply(0, 0, 0, 0, 32).GetLargestScale(), 32767.0f) << "no side: no division by 0";
  const DMExportPICTReply reply(400, 300, 0, FourCC("VLMR"), 16);
  EXPECT_EQ(reply.GetScale(), 1.0f);
  EXPECT_EQ(reply.GetSizeChoice(), DMExportPICTReply::kPercentRadio);
  EXPECT_EQ(reply.GetDepth(), 16);
}

TEST_F(FileReplies, WalkThroughExportedAloneIsImportedAfterTheCurrentFrame) {
  D3Model& model = NewModel();
  // The camera's number comes back as the x of its location, which is how the frames are told
  // apart after the import.
  Obj a = modeltest::Camera(3), b = modeltest::Camera(4);
  model.Movie().InsertAfterCurrent(D3KeyFrame(a.get()));
  model.Movie().InsertAfterCurrent(D3KeyFrame(b.get()));
  const std::string path = temp.Path("walk.3dmf");
  {
    Answering answering(path);
    D3ModelFile::ExportObjects(model);
    EXPECT_EQ(answering.requests.at(0).kind, "putfile");
    // Exported again over the same file: replaced.
    D3ModelFile::ExportObjects(model);
  }
  for (const std::string& name : vltest::TempFolder::Names(temp.Path("")))
    EXPECT_EQ(name.find("VL Temp"), std::string::npos) << "the replacement leaves nothing beside";
  OSType type = 0, creator = 0;
  vlfiles::GetTypeAndCreator(path, &type, &creator);
  EXPECT_EQ(type, FourCC("3DMF"));

  D3Model& into = NewModel();
  Obj c = modeltest::Camera(1), d = modeltest::Camera(2);
  into.Movie().InsertAfterCurrent(D3KeyFrame(c.get()));
  into.Movie().InsertAfterCurrent(D3KeyFrame(d.get()));
  // Makes the frame of camera 1 current, so the two imported frames belong between it and camera
  // 2: 1, 3, 4, 2.
  into.Movie().SetCurrent(0);
  into.Movie().SetTimeBase(30);
  // Taken after the set-up, so the later comparison counts the import alone: two frames arrive but
  // one change is recorded.
  const std::uint32_t changes = into.ChangeCount();
  {
    Answering answering(path);
    D3ModelFile::ImportObjects(into);
    EXPECT_EQ(answering.requests.at(0).kind, "getfile");
  }
  std::vector<float> xs;
  for (const D3KeyFrame& frame : into.Movie().Frames())
    xs.push_back(frame.ViewPlaneData().cameraData.placement.cameraLocation.x);
  EXPECT_EQ(xs, (std::vector<float>{1, 3, 4, 2}));
  EXPECT_EQ(into.Movie().TimeBase(), 30) << "not taken from the file";
  EXPECT_EQ(into.ChangeCount(), changes + 1);

  // A cancelled import changes nothing.
  Answering cancelled("");
  D3ModelFile::ImportObjects(into);
  // Four is the two frames set up here plus the two from the earlier import.
  EXPECT_EQ(into.Movie().Count(), 4u);
}

}  // namespace
