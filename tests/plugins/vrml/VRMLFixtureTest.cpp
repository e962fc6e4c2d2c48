// Scenes of 3DMF files written by other programs, written as VRML and read by the peer.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildVRMLNode.h"
#include "VRMLNodeNames.h"
#include "VRMLTestSupport.h"
#include "VRMLViewPoint.h"
#include "VRMLWriterState.h"

using namespace vrmltest;

namespace {
// Turns each fixture scene into one VRML text, view hints first and then a node tree for each
// object that gives one, and asks the peer to read it. The name table and the writer state start
// afresh for each file.
class VRMLFixtures : public q3test::Library {};
}  // namespace

TEST_F(VRMLFixtures, EverySceneFileIsWrittenAsVRMLThePeerReads) {
  SKIP_WITHOUT_FIXTURES();
  if (!HavePeer()) GTEST_SKIP() << "tovrmlx3d (Debian's view3dscene) is missing";
  int written = 0;
  for (const std::filesystem::path& file : q3test::FixtureFiles()) {
    SCOPED_TRACE(file.filename().string());
    std::vector<Obj> objects;
    if (!q3test::ReadObjects(q3test::ReadFile(file), objects)) continue;
    VRMLNodeNames::Empty();
    VRMLWriterState state;
    state.SetDefaults();
    std::ostringstream out;
    for (const Obj& o : objects)
      if (Q3Object_IsType(o, kQ3SharedTypeViewHints)) VRMLViewPoint(o).Write(out, state);
    for (const Obj& o : objects)
      if (std::unique_ptr<SFNode> tree = BuildVRMLNode(o, state)) {
        // Each tree is written as a top-level node, so the indentation returns to its start first.
        state.ResetIndent();
        tree->Write(out, state);
      }
    if (out.str().empty()) continue;
    EXPECT_TRUE(PeerAgrees(out.str()));
    ++written;
  }
  // Files that cannot be read or give no text are skipped, so this floor stops the test from
  // passing with almost nothing checked.
  EXPECT_GT(written, 10);
}
