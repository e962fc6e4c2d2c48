// What the toolkit's tests share: the program's own init data file and a started toolkit.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Folders.h"
#include "InitDataFormat.h"
#include "ToolkitContext.h"

namespace toolkittest {

// The init data file the build writes into the data folder, found as the program finds it.
inline std::string ProgramInitDataPath() { return vlfiles::DataDir() + "/" + toolkit::kInitDataFileName; }

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reasons the toolkit gave its error callback, in order.
struct CallbackReasons {
  static inline std::vector<toolkit::i16> reasons;
  static toolkit::i16 Record(toolkit::i16 reason) {
    reasons.push_back(reason);
    return 0;
  }
  // Installs the recorder in the running context (the setting reaches only later starts).
  static void Install() {
    reasons.clear();
    if (toolkit::gToolkitContext) toolkit::gToolkitContext->errorCallback = Record;
  }
};

// The toolkit started from the program's init data file for the time of a test.
class StartedToolkit {
 public:
  StartedToolkit() {
    toolkit::i16 error = 0;
    started_ = toolkit::InitToolkit(ProgramInitDataPath().c_str(), 0, &error) == 1;
    EXPECT_TRUE(started_) << "error " << error;
  }
  ~StartedToolkit() {
    if (started_) toolkit::TermToolkit();
  }
  StartedToolkit(const StartedToolkit&) = delete;
  StartedToolkit& operator=(const StartedToolkit&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace toolkittest
