// The document's imports: text records of blocks and openings read as the formatted input reads
// them, and a drawing through the exchange layer with the progress dialog up, stopped by it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "CFileImporter.h"
#include "CProgressDialog.h"
#include "DETException.h"
#include "FileDialogAnswers.h"
#include "ImportNotice.h"
#include "ImportTestSupport.h"
#include "ModelTestSupport.h"
#include "ObjectList.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "Screen.h"
#include "TempFolder.h"
#include "TextRecordReader.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLCube.h"

namespace {

using modeltest::ObjectPtr;

// A working plane that notes the openings offered to it (and, as a plane, makes none).
class PlaneNotingOpenings : public VLUser3DObject {
 public:
  void CreateOpening(const Vector3d* boxPoints) override { offered.assign(boxPoints, boxPoints + 8); }
  std::vector<Vector3d> offered;
};

// The active document's object list: two planes, then what the import appends (disposed of at
// the end).
class ImportList {
 public:
  ImportList() : saved_(gCurrentObjectList) {
    list_.AppendPointer(&section_);
    list_.AppendPointer(&plane_);
    gCurrentObjectList = &list_;
  }
  ~ImportList() {
    gCurrentObjectList = saved_;
    for (long i = 3; i <= list_.GetNumItems(); ++i) static_cast<VLUser3DObject*>(list_.PointerAt(i))->Dispose();
  }
  ImportList(const ImportList&) = delete;
  ImportList& operator=(const ImportList&) = delete;

  std::vector<VLUser3DObject*> Imported() const {
    std::vector<VLUser3DObject*> made;
    for (long i = 3; i <= list_.GetNumItems(); ++i) made.push_back(static_cast<VLUser3DObject*>(list_.PointerAt(i)));
    return made;
  }
  VLArray* List() { return &list_; }
  PlaneNotingOpenings& Plane() { return plane_; }

 private:
  VLUser3DObject section_;
  PlaneNotingOpenings plane_;
  VLArray list_{VLArray::kPointerSize};
  VLArray* saved_;
};

// Eight corners: two groups of an integer and two rows X Y Z1 Z2.
std::string Corners(const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (int group = 0; group < 2; ++group) {
    text += "1\n";
    for (int row = 2 * group; row < 2 * group + 2; ++row) {
      for (double v : rows[row]) text += std::to_string(v) + " ";
      text += "\n";
    }
  }
  return text;
}

const std::vector<std::vector<double>> kUnitRows = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};

std::string Headers(double second) { return "0 1.0 ab 2.0 cd\n0 " + std::to_string(second) + "\n0 4\n0 1 2\n"; }

std::vector<Vector3d> Read(ImportList& list, const std::string& text, long* blocks = nullptr) {
  TextRecordReader reader(text);
  reader.ReadAll(list.List());
  if (blocks) *blocks = reader.BlocksMade();
  const std::vector<VLUser3DObject*> made = list.Imported();
  return made.empty() ? std::vector<Vector3d>{} : modeltest::Vertices(made.back());
}

TEST(TextRecordReaderTest, CornersAreMirroredInXAndScaledByThreeTimesTheSecondHeader) {
  {
    ImportList list;
    // No header records: the scale is still 0.
    const std::vector<Vector3d> corners = Read(list, "Block 1 2 3\n" + Corners(kUnitRows));
    ASSERT_EQ(corners.size(), 8u);
    for (const Vector3d& p : corners) modeltest::ExpectNear(p, {0, 0, 0}, 0.0);
  }
  {
    ImportList list;
    const std::vector<std::vector<double>> rows = {{1, 2, 0, 5}, {3, 2, 0, 5}, {3, 4, 0, 5}, {1, 4, 0, 5}};
    const std::vector<Vector3d> corners = Read(list, Headers(2.0) + "Block 7 7 4 trailing words\n" + Corners(rows));
    ASSERT_EQ(corners.size(), 8u);
    modeltest::ExpectNear(corners[0], {-6, 12, 0}, 1e-12, "first lower corner");
    modeltest::ExpectNear(corners[4], {-6, 12, 30}, 1e-12, "first upper corner");
    modeltest::ExpectNear(corners[2], {-18, 24, 0}, 1e-12, "third lower corner");
    // The colour is the table's at the index.
    RGBColor expected;
    PortIndexToColor(4, &expected);
    const RGBColor colour = list.Imported()[0]->color;
    EXPECT_EQ(colour.red, expected.red);
    EXPECT_EQ(colour.blue, expected.blue);
  }
}

TEST(TextRecordReaderTest, WordsThatAreNotRecordsAreSkippedAsTheGrammarSays) {
  struct Case {
    const char* what;
    std::string text;
    long blocks;
    double scale;
  };
  const std::string block = "Block 1 2 3\n" + Corners(kUnitRows);
  const std::string longWord = std::string(255, 'x') + "Block";
  const std::vector<Case> cases = {
      {"a Layer line is skipped, keyword and all", "Layer 0 Block 1 2\n" + block, 1, 0.0},
      {"keywords in another case are words", "block 1 2 3\nBLOCK 4 5 6\n" + block, 1, 0.0},
      {"a word past its room is cut and its rest dropped", longWord + "\n" + block, 1, 0.0},
      {"long first-header words are cut", "0 1 " + std::string(40, 'w') + " 2 " + std::string(40, 'v') + "\n0 2\n", 0,
       6.0},
      {"a fifth and later header reads nothing", Headers(2.0) + "0\n0 7\n" + block, 1, 6.0},
      {"a number that does not parse keeps the field", "0 1 a 2 b\n0 x\n" + block, 1, 0.0},
      {"a block at the end of the text takes the fields it had", block + "Block", 2, 0.0},
      // The scale overflows: the corners are no finite numbers.
      {"corners that are not numbers make no block", "0 1 a 2 b\n0 1e308\n" + block, 0, -1.0},
  };
  for (const Case& c : cases) {
    ImportList list;
    TextRecordReader reader(c.text);
    reader.ReadAll(list.List());
    EXPECT_EQ(reader.BlocksMade(), c.blocks) << c.what;
    EXPECT_EQ(long(list.Imported().size()), c.blocks) << c.what;
    if (c.scale >= 0.0) {
      EXPECT_DOUBLE_EQ(reader.Scale(), c.scale) << c.what;
    }
  }
}

TEST(TextRecordReaderTest, AnOpeningGoesToTheLastObjectOfTheList) {
  ImportList list;
  // Before any block: the working plane, the last item, is offered it and makes nothing.
  long blocks = 0;
  Read(list, Headers(1.0) + "Opening\n" + Corners(kUnitRows), &blocks);
  EXPECT_EQ(blocks, 0);
  ASSERT_EQ(list.Plane().offered.size(), 8u);
  modeltest::ExpectNear(list.Plane().offered[6], {-3, 3, 3}, 1e-12);

  // After a block: the block holds it.
  const std::vector<std::vector<double>> wall = {{0, 0, 0, 10}, {10, 0, 0, 10}, {10, 1, 0, 10}, {0, 1, 0, 10}};
  const std::vector<std::vector<double>> hole = {{2, 0, 2, 6}, {4, 0, 2, 6}, {4, 1, 2, 6}, {2, 1, 2, 6}};
  Read(list, Headers(1.0) + "Block 0 0 1\n" + Corners(wall) + "Opening\n" + Corners(hole));
  ASSERT_EQ(list.Imported().size(), 1u);
  auto* wallBlock = dynamic_cast<VLCube*>(list.Imported()[0]);
  ASSERT_NE(wallBlock, nullptr);
  EXPECT_EQ(wallBlock->Openings().size(), 1u);
}

class FileImporterTest : public ::testing::Test {
 protected:
  vltest::TempFolder folder;
  exchangetest::FileDialogAnswers dialogs;
};

TEST_F(FileImporterTest, TheTextImportReadsTheChosenFileOrNothing) {
  modeltest::ShownPhase phase;
  modeltest::SelectionList selection;
  ImportList list;
  Owned<CFileImporter> importer(new CFileImporter);
  EXPECT_FALSE(importer->ImportText());
  dialogs.chosenPath = folder.Write("blocks.txt", Headers(1.0) + "Block 0 0 2\n" + Corners(kUnitRows));
  EXPECT_TRUE(importer->ImportText());
  ASSERT_EQ(list.Imported().size(), 1u);
  modeltest::ExpectNear(modeltest::VertexAt(list.Imported()[0], 5), {-3, 0, 3}, 1e-12);
}

// A file the text import cannot take is refused at once in the sentence every refused file
// gets: named, with the real reason, and nothing is imported.
TEST_F(FileImporterTest, AFileThatCannotBeReadIsRefusedNamingItAndWhy) {
  // The system's errors are told in the program's words, which it has from its start.
  vlres::ResetResourceChain();
  vlres::InstallApplicationResources();
  ImportList list;
  std::filesystem::create_directory(folder.Path("folder.txt"));
  folder.Write("zero.txt", Headers(1.0) + std::string("Block 0 0 2\n\0", 13) + Corners(kUnitRows));
  // Larger than the bound by its size alone: refused before a byte of it is read.
  ASSERT_EQ(truncate(folder.Write("large.txt", "").c_str(), (off_t(300) << 20)), 0);
  const struct {
    std::string path;
    const char* sentence;
  } cases[] = {
      {folder.Path("missing.txt"), "\xD2missing.txt\xD3: The file could not be found."},
      {folder.Path("folder.txt"), "\xD2" "folder.txt\xD3: It is a folder, not a file."},
      {folder.Path("zero.txt"),
       "\xD2zero.txt\xD3: It holds a zero byte, which no text file does: it is damaged or not text."},
      {folder.Path("large.txt"),
       "\xD2large.txt\xD3: It is larger than 256 MB, more than such a file may hold: it was not read."},
      {"/proc/self/mem", "\xD2mem\xD3: An input or output error occurred."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs.chosenPath = c.path;
    Owned<CFileImporter> importer(new CFileImporter);
    try {
      importer->ImportText();
      ADD_FAILURE() << "read";
    } catch (const DETException& failure) {
      EXPECT_EQ(failure.GetCode(), kDEErrorErrorReadingFile);
      EXPECT_EQ(gErrorMessage.Std(), c.sentence);
    }
    EXPECT_TRUE(list.Imported().empty());
  }
}

// A text that makes more objects (or vertices) than one import makes (a block, and an opening,
// is one object of eight corners) is refused at once, naming the file and the bound, before
// anything is made; one right at the bound is read whole. Smaller bounds stand for the import's
// own, so that a bound off by one fails here at once rather than after making its 250,000
// objects. A "Block" line without its corners makes a block: its fields keep the values they
// had, as an "Opening" line's do.
TEST_F(FileImporterTest, TextRecordsPastTheBoundOfOneImportAreRefusedBeforeAnythingIsMade) {
  static_assert(kImportObjectLimit == 250000 && kImportVertexLimit == 4000000);
  EXPECT_EQ(CFileImporter().objectLimit, kImportObjectLimit);
  EXPECT_EQ(CFileImporter().vertexLimit, kImportVertexLimit);
  ImportList list;
  const auto times = [](const char* line, long n) {
    std::string text;
    text.reserve(std::size_t(n) * std::strlen(line));
    for (long i = 0; i < n; ++i) text += line;
    return text;
  };
  const auto refusal = [](const char* bound) {
    return "\xD2many.txt\xD3: The text file makes more than " + std::string(bound) + ", the most one import makes. "
           "Nothing was imported.";
  };
  const struct {
    const char* what;
    long objectLimit, vertexLimit;
    std::string text;
    std::string sentence;  // empty: read
    long blocks;
  } cases[] = {
      {"one block past the bound", 10, kImportVertexLimit, Headers(1.0) + times("Block 1 2 3\n", 11),
       refusal("10 objects"), 0},
      {"a block and its openings past it", 10, kImportVertexLimit, Headers(1.0) + "Block 1 2 3\n" + times("Opening\n", 10),
       refusal("10 objects"), 0},
      {"blocks and openings right at it", 10, kImportVertexLimit, Headers(1.0) + times("Block 1 2 3\nOpening\n", 5), "",
       5},
      {"one vertex past the bound", kImportObjectLimit, 79, Headers(1.0) + times("Block 1 2 3\n", 10),
       refusal("79 vertices"), 0},
      {"vertices right at it", kImportObjectLimit, 80, Headers(1.0) + times("Block 1 2 3\nOpening\n", 5), "", 5},
      {"within the import's own", kImportObjectLimit, kImportVertexLimit,
       Headers(1.0) + times("Block 1 2 3\nOpening\n", 1000), "", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.chosenPath = folder.Write("many.txt", c.text);
    Owned<CFileImporter> importer(new CFileImporter);
    importer->objectLimit = c.objectLimit;
    importer->vertexLimit = c.vertexLimit;
    try {
      EXPECT_TRUE(importer->ImportText());
      EXPECT_EQ(c.sentence, "") << "read";
    } catch (const DETException& failure) {
      ASSERT_NE(c.sentence, "") << gErrorMessage.Std();
      EXPECT_EQ(failure.GetCode(), kDEErrorErrorReadingFile);
      EXPECT_EQ(gErrorMessage.Std(), c.sentence);
    }
    EXPECT_EQ(long(list.Imported().size()), c.blocks);
    for (VLUser3DObject* block : list.Imported()) EXPECT_EQ(static_cast<VLCube*>(block)->Openings().size(), 1u);
    for (VLUser3DObject* block : list.Imported()) block->Dispose();
    while (list.List()->GetNumItems() > 2) list.List()->DeleteItem(list.List()->GetNumItems());
  }
}

TEST_F(FileImporterTest, ADrawingImportSelectsWhatItMadeAndAFileItCannotReadIsAReadingError) {
  modeltest::ShownPhase phase;
  modeltest::SelectionList selection;
  ImportList list;
  Owned<CFileImporter> importer(new CFileImporter);
  EXPECT_FALSE(importer->ImportDrawing());

  exchangetest::Dxf lines;
  for (int i = 0; i < 3; ++i) lines.E("LINE").P(10, i, 0).P(11, i, 1);
  dialogs.chosenPath = folder.Write("lines.dxf", exchangetest::DrawingFile(lines));
  EXPECT_TRUE(importer->ImportDrawing());
  EXPECT_EQ(list.Imported().size(), 3u);
  EXPECT_EQ(selection.Objects(), list.Imported());

  // An R12-family DWG file is imported as a DXF file is.
  dialogs.chosenPath = std::string(VL_TEST_DATA_DIR) + "/dwg/AC1009.dwg";
  EXPECT_TRUE(importer->ImportDrawing());
  EXPECT_GT(list.Imported().size(), 3u);
  const std::size_t imported = list.Imported().size();
  // A file the toolkit refuses is named with the toolkit's reason; a DWG file of a later version
  // says which, and what can be read instead.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {std::string("AC1015\0\0\0\0\0\0\0\0\0\0", 16),
       "\xD2other.dwg\xD3: The file's version stamp is not a known DWG version. The drawing is of R2000 (AC1015), "
       "newer than Velmora reads (R2.5 to R14, AC1002 to AC1014): an R14 or R12 copy of it can be read."},
      {std::string("AC1032\0\0\0\0\0\0\0\0\0\0", 16), "R2018 (AC1032)"},
      {"not a drawing", "\xD2other.dwg\xD3: The file is neither a DWG file nor a DXF file with sections."},
  };
  for (const auto& [bytes, message] : refused) {
    dialogs.chosenPath = folder.Write("other.dwg", bytes);
    try {
      importer->ImportDrawing();
      ADD_FAILURE() << "read";
    } catch (const DETException& failure) {
      EXPECT_EQ(failure.GetCode(), kDEErrorErrorReadingFile);
      EXPECT_NE(gErrorMessage.Std().find(message), std::string::npos) << gErrorMessage.Std();
    }
    EXPECT_EQ(list.Imported().size(), imported);
  }
  EXPECT_EQ(gImportProgress, nullptr);
}

// A progress dialog whose Stop is pressed at the given call of its bar.
class StoppingDialog : public CProgressDialog {
 public:
  Boolean Update(double fraction) override {
    ++updates;
    shownWhileReading = shownWhileReading || busy;
    return updates < stopAt && CProgressDialog::Update(fraction);
  }
  int stopAt = 1000;
  int updates = 0;
  bool shownWhileReading = false;
};

TEST_F(FileImporterTest, StopInTheProgressDialogEndsTheDrawingImportKeepingWhatWasMade) {
  vlres::ResetResourceChain();
  vlres::InstallApplicationResources();
  vlui::InitScreen(640, 480);
  StoppingDialog dialog;
  dialog.OpenDialog();
  ASSERT_NE(dialog.dialog, nullptr);
  CProgressDialog* saved = gProgressDialog;
  gProgressDialog = &dialog;
  // Every report looks (the dialog otherwise looks a few times a second). The first shows the
  // empty bar, the load's come next, then the entities'.
  const double interval = gProgressLookInterval;
  gProgressLookInterval = 0.0;
  exchangetest::Dxf lines;
  for (int i = 0; i < 200; ++i) lines.E("LINE").P(10, i, 0).P(11, i, 1);
  dialogs.chosenPath = folder.Write("lines.dxf", exchangetest::DrawingFile(lines));
  for (const int stopAt : {4, 100}) {
    SCOPED_TRACE(stopAt);
    modeltest::ShownPhase phase;
    modeltest::SelectionList selection;
    ImportList list;
    dialog.updates = 0;
    dialog.stopAt = stopAt;
    vlalert::ClearLog();
    Owned<CFileImporter> importer(new CFileImporter);
    // Stopped in the load nothing is read; stopped later what was made stays, selected.
    EXPECT_EQ(importer->ImportDrawing(), stopAt == 100);
    EXPECT_EQ(dialog.updates, stopAt);
    const std::size_t kept = list.Imported().size();
    EXPECT_EQ(kept == 0, stopAt == 4);
    EXPECT_LT(kept, 200u);
    EXPECT_EQ(selection.Objects(), list.Imported());
    EXPECT_TRUE(dialog.shownWhileReading);
    EXPECT_FALSE(dialog.busy);
    // The notice says how many objects were kept.
    ASSERT_FALSE(vlalert::Log().empty());
    const vlalert::Record& notice = vlalert::Log().back();
    EXPECT_EQ(notice.id, kImportNoticeAlert);
    ASSERT_FALSE(notice.texts.empty());
    EXPECT_EQ(notice.texts[0], "The import of “lines.dxf” was stopped: " + std::to_string(kept) + " object" +
                                   (kept == 1 ? "" : "s") + " read before the stop " + (kept == 1 ? "was" : "were") +
                                   " kept.");
  }
  gProgressLookInterval = interval;
  gProgressDialog = saved;
  PortCloseDialog(dialog.dialog);
  dialog.dialog = nullptr;
  vlui::ShutdownScreen();
  vlres::ResetResourceChain();
}

}  // namespace
