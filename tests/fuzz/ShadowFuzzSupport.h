// What the shadow entries share: a folder of the process for the files the shadow library writes
// (its error log, the reports), removed when the process ends, so that fuzzing leaves nothing in
// the working folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "UmbLibrary.h"

namespace vlfuzz {

// The folder's path (empty when it could not be made); the library's error log goes there.
inline const std::string& ShadowScratchFolder() {
  struct Folder {
    Folder() {
      char pattern[] = "/tmp/vl-shadow-fuzz-XXXXXX";
      if (mkdtemp(pattern)) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static const Folder folder;
  shadowlib::UmbSetErrorLogFolder(folder.path.c_str());
  return folder.path;
}

}  // namespace vlfuzz
