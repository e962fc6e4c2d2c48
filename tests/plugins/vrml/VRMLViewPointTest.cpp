// Saved views as Viewpoint nodes: the caption, the camera's position and the turn about the
// vertical axis toward the point of interest.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "VRMLTestSupport.h"
#include "VRMLViewPoint.h"
#include "VRMLWriterState.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3ViewHints.h"

using namespace vrmltest;

namespace {

class VRMLViewPoints : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    D4RegisterAllCustomAttributes();
  }
  void TearDown() override {
    D4UnregisterAllCustomAttributes();
    q3test::Library::TearDown();
  }
};

std::string ViewPointText(TQ3Object hints) {
  VRMLWriterState state;
  VRMLViewPoint node(hints);
  return Written(node, state);
}

}  // namespace

TEST_F(VRMLViewPoints, TheViewTurnsAboutTheVerticalTowardItsPointOfInterest) {
  const struct {
    TQ3Point3D at;
    const char* angle;
  } cases[] = {{{0, 0, 10}, "0"},          {{10, 0, 10}, "0.785398"}, {{0, 0, -10}, "3.14159"},
               {{10, 0, -10}, "2.35619"},  {{-10, 0, 10}, "-0.785398"},
               // Looking along x: a quarter turn to that side; no turn for a camera at its target.
               {{10, 0, 0}, "1.5708"},     {{-10, 0, 0}, "-1.5708"},   {{0, 5, 0}, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    Obj hints = SavedView(c.at, {0, 0, 0}, "View");
    const std::string text = ViewPointText(hints);
    EXPECT_NE(text.find(std::string("\torientation\t0 1 0\t") + c.angle + "\n"), std::string::npos) << text;
  }
}

TEST_F(VRMLViewPoints, ASavedViewWritesItsCaptionPositionAndFixedFieldOfView) {
  Obj hints = SavedView({1.5f, 2, 10}, {1.5f, 2, 0}, "North front");
  const std::string text = ViewPointText(hints);
  EXPECT_EQ(text,
            "#viewpoint\nViewpoint { \n\tdescription\t\"North front\"\n\tposition\t1.5 2 10\n"
            "\torientation\t0 1 0\t0\n\tfieldOfView\t1.17705\n\tjump\tTRUE\n}\n");
  EXPECT_PEER_READS(text);
}

// A caption's double quotes and backslashes would end the string early: each is escaped. A
// view without a caption gets an empty description.
TEST_F(VRMLViewPoints, CaptionsAreEscapedAndAMissingOneIsEmpty) {
  const struct {
    const char* caption;
    const char* description;
  } cases[] = {{"Hall \"B\" \\ east", "\"Hall \\\"B\\\" \\\\ east\""},
               {"ends in \\", "\"ends in \\\\\""},
               {nullptr, "\"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Obj hints = SavedView({0, 0, 10}, {0, 0, 0}, c.caption);
    const std::string text = ViewPointText(hints);
    EXPECT_NE(text.find(std::string("\tdescription\t") + c.description + "\n"), std::string::npos) << text;
    EXPECT_PEER_READS(text);
  }
}

TEST_F(VRMLViewPoints, OnlyAViewHintsObjectWithACameraIsWritten) {
  Obj view(Q3View_New());
  Obj bare(Q3ViewHints_New(view));
  EXPECT_EQ(ViewPointText(bare), "");
  Obj box = Box();
  EXPECT_EQ(ViewPointText(box), "");
  // Only a C string is a caption.
  Obj hints = SavedView({0, 0, 10}, {0, 0, 0}, nullptr);
  Obj set(Q3AttributeSet_New());
  TQ3Object notText = box;
  Q3AttributeSet_Add(set, D4AttributeType(kD4NameAttribute), &notText);
  Q3ViewHints_SetAttributeSet(hints, set);
  EXPECT_EQ(D3ViewHints(Q3Shared_GetReference(hints)).GetCaption(), std::nullopt);
}
