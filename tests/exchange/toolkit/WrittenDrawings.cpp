// Linked into the test programs that save drawings: when VL_WRITTEN_DRAWINGS names a folder,
// every file a save completes is copied there, named after the test that wrote it, so that other
// programs can read all of them after the run (written_drawings.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DwgFormat.h"
#include "SaveDrawing.h"

namespace {

void Keep(const char* path, toolkit::u8 fileKind, toolkit::i16 version) {
  const char* folder = std::getenv("VL_WRITTEN_DRAWINGS");
  if (!folder || !path) return;
  static int number = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("outside");
  for (char& c : name)
    if (c == '/') c = '_';
  const char* versionName = version >= toolkit::kVersionAC1002 && version <= toolkit::kVersionAC1014
                                ? toolkit::kVersionStrings[version]
                                : "unknown";
  name += "." + std::to_string(++number) + "." + versionName +
          (fileKind == 0   ? ".dwg"
           : fileKind == 2 ? ".bin.dxf"
                           : ".dxf");
  std::error_code ignored;
  std::filesystem::copy_file(path, std::filesystem::path(folder) / name,
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

[[maybe_unused]] const bool kKeeping = [] {
  if (std::getenv("VL_WRITTEN_DRAWINGS")) toolkit::SetSaveObserver(Keep);
  return true;
}();

}  // namespace
