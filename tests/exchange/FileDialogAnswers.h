// The platform's file dialogs answered as a user would, for the exchange tests: while it lives,
// every open and save dialog chooses chosenPath (none: the dialog is cancelled), and the name
// each dialog proposed is noted in requests, the types the last one offered in types.
#pragma once

#include <string>
#include <vector>

#include "StandardFile.h"

namespace exchangetest {

class FileDialogAnswers {
 public:
  FileDialogAnswers() {
    vlui::SetStandardDialogAnswerer(
        [this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
          requests.push_back(request.defaultName);
          types = request.types;
          answer->chosen = !chosenPath.empty();
          answer->path = chosenPath;
          return true;
        });
  }
  ~FileDialogAnswers() { vlui::SetStandardDialogAnswerer(nullptr); }
  FileDialogAnswers(const FileDialogAnswers&) = delete;
  FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

  std::string chosenPath;
  std::vector<std::string> requests;
  std::vector<OSType> types;  // the types the last dialog offered
};

}  // namespace exchangetest
