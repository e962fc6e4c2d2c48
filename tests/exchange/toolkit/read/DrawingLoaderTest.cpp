// The loader's shared services: progress and the current multiline style.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

std::vector<i16> gProgress;
void Record(i16 percent) { gProgress.push_back(percent); }

struct NewOne {
  Drawing* drawing = NewDrawing(nullptr);
  ~NewOne() {
    if (drawing) CloseDrawing(drawing);
  }
};

TEST(DrawingLoader, ProgressReachesOnlyAnInstalledCallback) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  gProgress.clear();
  ReportLoadProgress(made.drawing, 4);  // no callback: nothing happens
  gToolkitContext->loadProgress = Record;
  ReportLoadProgress(made.drawing, 8);
  ReportLoadProgress(made.drawing, 100);
  EXPECT_EQ(gProgress, (std::vector<i16>{8, 100}));
}

TEST(DrawingLoader, TheCurrentMultilineStyleByName) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  ASSERT_NE(made.drawing, nullptr);
  // The new drawing's own multiline style.
  toolkit::Handle standard{};
  ObjectHeader header{};
  ObjectData data{};
  RewindObjects(made.drawing);
  while (GetNextObject(made.drawing, &header, &data))
    if (header.type == kObjectMlineStyle) standard = header.handle;
  ASSERT_NE(standard, toolkit::Handle{});
  struct Case {
    const char* name;
    i16 found;
  } cases[] = {{"STANDARD", 1}, {"standard", 0}, {"", 0}, {"OTHER", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(gToolkitContext->headerNames[kNameCMlStyle], c.name);
    toolkit::Handle destination = HandleFromValue(0x77);
    EXPECT_EQ(FindStandardMlineStyle(made.drawing, &destination), c.found);
    EXPECT_EQ(destination, c.found ? standard : HandleFromValue(0x77));
  }
}

}  // namespace
