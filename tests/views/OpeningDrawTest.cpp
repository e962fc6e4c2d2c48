// Opening a document draws its view pane once: every step of setting the pane up for the file
// (its model box, its views, its settings, the window shown) waits for that one drawing.
#include <gtest/gtest.h>

#include <string>

#include "PaneDocumentFixture.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "pane/VLViewPane.h"

namespace {

const char kFile[] =
    "4\n//\topened.vl\n\nLengthUnits: Feet Inches.2\nAngleUnits: Degrees.2\nSnapGridSpacing: 2\n"
    "\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n"
    "\nView: North side\n3\nViewType: NorthElevation\nEyePoint: 10 -50 5\nLookPoint: 10 0 5\nScriptView: 1\n"
    "\nCube:\nPhase: 1\nMat: 0\nName:\nColor: 52000 48000 40000\nnumVerts: 8\n"
    "0.0 0.0 0.0 1\n4 0.0 0.0 1\n4 2 0.0 1\n0.0 2 0.0 1\n0.0 0.0 3 1\n4 0.0 3 1\n4 2 3 1\n0.0 2 3 1\n"
    "numEdges: 12\n0 1\n1 2\n2 3\n3 0\n4 5\n5 6\n6 7\n7 4\n0 4\n1 5\n2 6\n3 7\n"
    "numFaces: 6\nnumVerts: 4\n0\n1\n2\n3\nnumVerts: 4\n0\n3\n7\n4\nnumVerts: 4\n3\n2\n6\n7\n"
    "numVerts: 4\n2\n1\n5\n6\nnumVerts: 4\n1\n0\n4\n5\nnumVerts: 4\n4\n7\n6\n5\nnumOpenings: 0\n";

class OpeningDraw : public PaneDocumentFixture {};

TEST_F(OpeningDraw, OpeningADocumentDrawsItsPaneOnce) {
  vltest::TempFolder temp;
  SFReply reply;
  ASSERT_TRUE(vlui::FillOpenReply(temp.Write("opened.vl", kFile), &reply));
  reply.fType = FourCC("TEXT");
  const std::size_t before = Documents().size();
  app->OpenDocument(&reply);
  ASSERT_EQ(Documents().size(), before + 1);
  Pump(20);
  auto* pane = dynamic_cast<VLViewPane*>(Documents().back()->GetViews()->GetViewPane());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->fullRedraws, 1);
}

}  // namespace
