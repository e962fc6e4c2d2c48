// The save driver: which entities a version holds, the LWPOLYLINE conversion and its Handles,
// the header copy's seed, failures, and the safe replacement of the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "DwgFormat.h"
#include "DxfTextSupport.h"
#include "EntityRecords.h"
#include "LwPolylineConversion.h"
#include "Objects.h"
#include "RichDrawing.h"
#include "SafeReplace.h"
#include "SaveDrawing.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

using namespace toolkit;
using namespace toolkittest;

namespace {

using Handle = toolkit::Handle;

// A LWPOLYLINE of the vertices (x, y pairs) in model space; its Handle.
Handle AddLwPolyline(Drawing* drawing, std::initializer_list<double> xy, u16 flags = 0, double width = 0,
                     double elevation = 0) {
  EntityHeader header{};
  static EntityData data;
  std::memset(&data, 0, sizeof data);
  header.type = LwPolylineClassNumber(drawing);
  SetEntityDefaults(drawing, &header, &data);
  std::memset(&data, 0, sizeof data);
  NextHandle(drawing, &header.handle);
  data.lwpolyline.vertexCount = i32(xy.size() / 2);
  data.lwpolyline.flags = flags;
  data.lwpolyline.constantWidth = width;
  data.lwpolyline.elevation = elevation;
  data.lwpolyline.vertices = Doubles(xy);
  EXPECT_EQ(AddEntity(drawing, drawing->modelSpace, header, data), 1);
  return header.handle;
}

std::vector<DxfGroups> Entities(const DxfGroups& file) { return Records(Section(file, "ENTITIES")); }

std::string Hex(std::uint64_t value) {
  char text[kHandleTextSize];
  HandleToHex(HandleFromValue(value), text);
  return text;
}

TEST(SaveDrawing, ALwPolylineBecomesAPolylineWithReservedHandles) {
  StartedToolkit toolkit;
  NewDrawingFixture source;
  const Handle own = AddLwPolyline(source.get(), {0, 0, 1, 0, 1, 1});
  const std::uint64_t seed = HandleValue(source->handSeed);
  const DxfGroups file = SavedGroups(source.get(), kVersionAC1009);
  const auto entities = Entities(file);
  ASSERT_EQ(entities.size(), 5u);
  EXPECT_EQ(Value(entities[0], 0), "POLYLINE");
  EXPECT_EQ(Value(entities[0], 5), Hex(HandleValue(own)));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Value(entities[i], 0), "VERTEX");
    EXPECT_EQ(Value(entities[i], 5), Hex(seed + std::uint64_t(i)));
  }
  EXPECT_EQ(Value(entities[4], 0), "SEQEND");
  EXPECT_EQ(Value(entities[4], 5), Hex(seed + 4));
  EXPECT_EQ(VariableGroups(file, "$HANDSEED"), (DxfGroups{{5, Hex(seed + 6)}}));
}

TEST(SaveDrawing, ConvertedPolylinesTakeWidthsAndElevationFromTheirFlags) {
  DxfSession session;  // the toolkit started, and a context for the conversion alone
  NewDrawingFixture source;
  AddLwPolyline(source.get(), {0, 0, 1, 0}, kLwConstantWidth, 0.5, 7);
  const auto entities = Entities(SavedGroups(source.get(), kVersionAC1009));
  ASSERT_EQ(entities.size(), 4u);
  EXPECT_EQ(Value(entities[0], 40), "0.5");
  EXPECT_EQ(Value(entities[0], 41), "0.5");
  EXPECT_EQ(Value(entities[0], 30), "0.0");  // no flag 0x0008: the elevation field is not taken
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(Value(entities[i], 40) + Value(entities[i], 41), "");
  // Without the class the seed stays.
  TestDrawing bare;
  Handle seed = H(0x40);
  ASSERT_EQ(ConvertLwPolylines(bare.get(), session.context(), &seed), 1);
  EXPECT_EQ(HandleValue(seed), 0x40u);
}

TEST(SaveDrawing, WhatEachVersionHolds) {
  DxfSession session;
  NewDrawingFixture source;
  struct Case {
    i16 type;
    i16 version;
    i16 fits;
  } cases[] = {
      {HatchClassNumber(source.get()), kVersionAC1012, 0},
      {HatchClassNumber(source.get()), kVersionAC1014, 1},
      {kEntitySpline, kVersionAC1009, 0},
      {kEntitySpline, kVersionAC1012, 1},
      {kEntityViewport, kVersionAC1006, 0},
      {kEntityViewport, kVersionAC1009, 1},
      {kEntity3dFace, kVersionAC1002, 0},
      {kEntity3dFace, kVersionAC1003, 1},
      {kEntityDimension, kVersionAC1002, 0},
      {LwPolylineClassNumber(source.get()), kVersionAC1002, 1},
      {kProxyEntity, kVersionAC1009, 0},
      {kProxyEntity, kVersionAC1012, 1},
      {ImageClassNumber(source.get()), kVersionAC1012, 0},
  };
  for (const Case& c : cases) {
    EntityHeader header{};
    EntityData data{};
    header.type = c.type;
    session.context()->outputVersion = c.version;
    EXPECT_EQ(EntityFitsVersion(&header, &data, source.get(), session.context()), c.fits)
        << c.type << " for " << c.version;
  }
  EntityHeader shape{};
  EntityData data{};
  shape.type = kEntityShape;
  data.shape.number = 255;
  for (i16 version = kVersionAC1002; version <= kVersionAC1014; ++version) {
    session.context()->outputVersion = version;
    EXPECT_EQ(EntityFitsVersion(&shape, &data, source.get(), session.context()), 0);
  }
}

TEST(SaveDrawing, AnR13FileOfADrawingWithoutHandlingCarriesTheDrawingsOwnSeed) {
  // $HANDLING 0 (an R12 file that gave its records no handles): R13 files hold handles all the
  // same, from the drawing's own seed, and the LWPOLYLINE's converted records take handles past
  // it, none given twice.
  StartedToolkit toolkit;
  NewDrawingFixture source;
  source->header->handling = 0;
  AddLwPolyline(source.get(), {0, 0, 1, 0, 1, 1});
  const std::uint64_t seed = HandleValue(source->handSeed);
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    SCOPED_TRACE(version);
    const DxfGroups file = SavedGroups(source.get(), version);
    EXPECT_EQ(VariableGroups(file, "$HANDSEED"), (DxfGroups{{5, Hex(seed + (version == kVersionAC1012 ? 6 : 0))}}));
    for (const auto& [handle, count] : HandleUses(file)) EXPECT_EQ(count, 1) << "handle " << handle;
    EXPECT_EQ(source->version, version);
  }
}

TEST(SaveDrawing, FailuresLeaveNothingBehind) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  const long live = ToolkitLiveBlocks();
  EXPECT_EQ(SaveDrawing(source.get(), folder.Path("missing/out.dxf").c_str(), 1, kVersionAC1014, 0, 6, 1, 1), 0);
  EXPECT_EQ(gToolkitContext->error, kErrCannotOpenDrawing);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  for (long successes = 0; successes < 4; ++successes) {
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(SaveDrawing(source.get(), folder.Path("out.dxf").c_str(), 1, kVersionAC1014, 0, 6, 1, 1), 0);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, kErrNoMemoryForSave);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.dxf")));
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  // A file kind, a version or a precision the toolkit does not write: refused, and no file made
  // (not one in the number formats of the save before).
  struct Refused {
    u8 kind;
    i16 version, precision;
  } refused[] = {{7, kVersionAC1014, 6}, {1, -1, 6}, {0, 7, 6}, {1, kVersionAC1014, 17}, {2, kVersionAC1009, -1}};
  ASSERT_EQ(SaveDrawing(source.get(), folder.Path("first.dxf").c_str(), 1, kVersionAC1014, 0, 3, 1, 1), 1);
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.precision);
    EXPECT_EQ(SaveDrawing(source.get(), folder.Path("out.dxf").c_str(), r.kind, r.version, 0, r.precision, 1, 1), 0);
    EXPECT_EQ(gToolkitContext->error, kErrCannotOpenDrawing);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.dxf")));
  }
}

// A save that fails midway leaves the target as it was and no temporary file: a full disk or a
// write error injected at the start of every section, in ASCII and binary files.
TEST(SaveDrawing, AFailedSaveLeavesTheTargetAsItWas) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  RichDrawing(source.get()).Build();
  const std::string target = folder.Path("plan.dxf");
  for (u8 kind : {u8(1), u8(2)}) {
    ASSERT_EQ(SaveDrawing(source.get(), target.c_str(), kind, kVersionAC1014, 0, 6, 1, 1), 1);
    const std::string whole = FileBytes(target);
    std::vector<std::size_t> offsets;
    for (std::size_t at = whole.find("SECTION"); at != std::string::npos; at = whole.find("SECTION", at + 1))
      offsets.push_back(at);
    ASSERT_EQ(offsets.size(), 6u);
    offsets.push_back(whole.size() - 1);
    const std::string original = "the drawing as it was\n";
    for (std::size_t offset : offsets) {
      for (int err : {ENOSPC, EIO}) {
        SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(err));
        folder.Write("plan.dxf", original);
        vlfiles::FailNextReplaceAfter(offset, err);
        EXPECT_EQ(SaveDrawing(source.get(), target.c_str(), kind, kVersionAC1014, 0, 6, 1, 1), 0);
        EXPECT_NE(gToolkitContext->error, 0);
        EXPECT_EQ(FileBytes(target), original);
        EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"plan.dxf"});
      }
    }
  }
}

// An R13/R14 file is assembled in memory and written out at the end: a write that fails there,
// at its first byte, its middle or its last, leaves the target as it was.
TEST(SaveDrawing, AFailedDwgSaveLeavesTheTargetAsItWas) {
  StartedToolkit toolkit;
  vltest::TempFolder folder;
  NewDrawingFixture source;
  RichDrawing(source.get()).Build();
  const std::string target = folder.Path("plan.dwg");
  for (i16 version : {kVersionAC1012, kVersionAC1014}) {
    ASSERT_EQ(SaveDrawing(source.get(), target.c_str(), 0, version, 0, 6, 1, 1), 1);
    const std::size_t size = FileBytes(target).size();
    const std::string original = "the drawing as it was\n";
    for (std::size_t offset : {std::size_t(0), size / 2, size - 1}) {
      SCOPED_TRACE(std::to_string(version) + " at " + std::to_string(offset));
      folder.Write("plan.dwg", original);
      vlfiles::FailNextReplaceAfter(offset, ENOSPC);
      EXPECT_EQ(SaveDrawing(source.get(), target.c_str(), 0, version, 0, 6, 1, 1), 0);
      EXPECT_NE(gToolkitContext->error, 0);
      EXPECT_EQ(FileBytes(target), original);
      EXPECT_EQ(vltest::TempFolder::Names(folder.Root().string()), std::vector<std::string>{"plan.dwg"});
    }
  }
}

}  // namespace
