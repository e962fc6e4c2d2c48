// The exporter's own DXF text: one layer per distinct phase layer name, the objects' edges as
// LINEs in inches with y reversed (the plan unmirrored), read by an independent reader, and an
// old file replaced only by a complete text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFileExporter.h"
#include "DETException.h"
#include "FileDialogAnswers.h"
#include "IndependentDxfReader.h"
#include "ModelTestSupport.h"
#include "PhaseRecord.h"
#include "TempFolder.h"
#include "Unwinding.h"
#include "VLIndexedCluster.h"

namespace {

using modeltest::ObjectPtr;

// The phases of the names, numbered from 1, shown, as the active document's while it lives.
class Phases {
 public:
  // The pointer in force before is saved here and put back by the destructor, whose body runs
  // before phases_ is destroyed, so gCurrentPhases never points at a dead cluster.
  explicit Phases(const std::vector<std::string>& names) : saved_(gCurrentPhases) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      PhaseRecord phase{1, 1, {}};
      // The name is length-prefixed: byte 0 holds the length and the text follows from byte 1. One
      // byte holds the length, so a name must stay under 256 bytes; the longest used here has 200.
      phase.name[0] = static_cast<unsigned char>(names[i].size());
      std::copy(names[i].begin(), names[i].end(), phase.name + 1);
      // Positions count from 1, so names[1] becomes phase 2, the number SetPhase takes.
      phases_.Append(&phase, std::int32_t(i + 1));
    }
    gCurrentPhases = &phases_;
  }
  ~Phases() { gCurrentPhases = saved_; }
  Phases(const Phases&) = delete;
  Phases& operator=(const Phases&) = delete;

 private:
  VLIndexedCluster phases_{long(sizeof(PhaseRecord))};
  VLIndexedCluster* saved_;
};

// An object whose edge writing fails half-way, as a full disk would.
class FailingObject : public VLUser3DObject {
 public:
  // Part of a LINE is already written when the error is thrown, so a text that reached the old
  // file too early would show there.
  void WriteDXFEdges(std::FILE* file) override {
    std::fprintf(file, "0\nLINE\n");
    ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
  }
};

class TextDxfExportTest : public ::testing::Test {
 protected:
  // The file is read while the exporter still lives, so its text must be complete when
  // WriteTextDXF returns, not only once the exporter is destroyed.
  std::string Export() {
    Owned<CFileExporter> exporter(new CFileExporter);
    exporter->WriteTextDXF();
    return vltest::TempFolder::Read(dialogs.chosenPath);
  }

  vltest::TempFolder folder;
  exchangetest::FileDialogAnswers dialogs;
};

TEST_F(TextDxfExportTest, EachDistinctLayerNameOnceAndTheEdgesInInchesWithYReversed) {
  // "Level 1" and "level 1" both map to LEVEL_1, so four phases give three layers. With layer 0,
  // which is always expected first, the table's count is 4.
  Phases phases({"Site", "Level 1", "Floor 2 (new)", "level 1"});
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject(), edge = modeltest::NewObject();
  edge->AllocateStorage(2, 2, 1, 0);
  // Each coordinate is multiplied by 12 and y changes sign: (1, 2, 3) is written as 12.000,
  // -24.000, 36.000.
  edge->vertices[0] = {1, 2, 3};
  edge->vertices[1] = {1, 2, 4};
  edge->vertexCount = 2;
  edge->edges[0] = {0, 1};
  edge->edgeCount = 1;
  // Phase 2 is "Level 1", which puts the line on layer LEVEL_1.
  edge->SetPhase(2);
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), edge.get()});
  dialogs.chosenPath = folder.Path("text.dxf");
  const std::string dxf = Export();
  EXPECT_NE(dxf.find("0\nTABLE\n2\nLAYER\n70\n4\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                     "0\nLAYER\n2\nSITE\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                     "0\nLAYER\n2\nLEVEL_1\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                     "0\nLAYER\n2\nFLOOR_2_$NEW$\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n"),
            std::string::npos)
      << dxf;
  // The expected text runs on to EOF, so it also shows that no entity follows this LINE.
  EXPECT_NE(dxf.find("0\nLINE\n8\nLEVEL_1\n62\n1\n10\n12.000\n20\n-24.000\n30\n36.000\n11\n12.000\n21\n-24.000\n31\n"
                     "48.000\n0\nENDSEC\n0\nEOF\n"),
            std::string::npos)
      << dxf;

  // The comparisons above have already run by here; only the independent reading is skipped.
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::string report;
  ASSERT_TRUE(vltest::RunIndependentDxfScript(dialogs.chosenPath,
                                              "auditor = doc.audit()\n"
                                              "out.write('errors %d\\n' % len(auditor.errors))\n"
                                              "for fix in auditor.fixes: out.write('fix %s\\n' % fix.message)\n"
                                              "for e in doc.modelspace():\n"
                                              "    out.write('%s %s %.3f %.3f\\n' % (e.dxftype(), e.dxf.layer, "
                                              "e.dxf.start[0], e.dxf.start[1]))\n",
                                              &report));
  // With start position 0, rfind can match only at the very beginning, so this checks the report's
  // first line.
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("LINE LEVEL_1 12.000 -24.000\n"), std::string::npos) << report;
  std::printf("the independent reader's audit of the text DXF:\n%s", report.c_str());
}

TEST_F(TextDxfExportTest, ALongPhaseNameIsMappedInFullAndAnEmptyModelHasNoEntities) {
  const std::string name(200, 'a');
  Phases phases({name});
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject();
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get()});
  dialogs.chosenPath = folder.Path("empty.dxf");
  const std::string dxf = Export();
  EXPECT_NE(dxf.find("\n2\n" + std::string(200, 'A') + "\n70\n0\n"), std::string::npos);
  // ENDSEC directly after the section's name shows that the two plain objects add no entity.
  EXPECT_NE(dxf.find("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), std::string::npos);
  // Cancelled: nothing written.
  dialogs.chosenPath.clear();
  // Export() is not used here because it would go on to read the file at the chosen path, which is
  // now empty.
  Owned<CFileExporter> exporter(new CFileExporter);
  exporter->WriteTextDXF();
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"empty.dxf"});
}

TEST_F(TextDxfExportTest, AnOldFileIsReplacedOnlyByACompleteText) {
  Phases phases({"Site"});
  ObjectPtr plane1 = modeltest::NewObject(), plane2 = modeltest::NewObject();
  FailingObject failing;
  // The failing object comes last, after two that write normally.
  modeltest::ObjectListStandIn list({plane1.get(), plane2.get(), &failing});
  dialogs.chosenPath = folder.Write("old.dxf", "old text");
  std::int32_t code = 0;
  try {
    Export();
  } catch (const DETException& failure) {
    code = failure.GetCode();
  }
  EXPECT_EQ(code, kDEErrorErrorWritingFile);
  EXPECT_EQ(vltest::TempFolder::Read(dialogs.chosenPath), "old text");
  // The old file must be the only one left, so a failed export may not leave a partial file beside
  // it.
  EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"old.dxf"});
}

}  // namespace
