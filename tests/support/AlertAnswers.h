// Answers to the alerts, dialogs and message boxes the code under test shows: while the helper
// lives, each one takes the first answer of the list (item 1 when the list is empty). The alert
// log is empty at both ends.
#pragma once

#include <string>
#include <vector>

namespace vltest {

class AlertAnswers {
 public:
  AlertAnswers();
  ~AlertAnswers();
  AlertAnswers(const AlertAnswers&) = delete;
  AlertAnswers& operator=(const AlertAnswers&) = delete;

  // The ids of what was shown, in order: of one kind ("alert", "dialog", ...), or of all.
  static std::vector<int> Ids(const std::string& kind = {});
  // "ID FIRST-TEXT" of each one shown of the kind, in order (nothing after the id's space when it
  // has no text): what an alert says first with the alert it is.
  static std::vector<std::string> Texts(const std::string& kind);

  std::vector<int> answers;  // the items of the next answers, in order
};

// The first sentence of the alert that says a file could not be read or written; the file and
// the reason follow it.
inline const std::string kCannotReadFile =
    "Velmora could not complete the operation because Velmora was unable to read the file. ";
inline const std::string kCannotWriteFile =
    "Velmora could not complete the operation because Velmora was unable to write the file. ";

}  // namespace vltest
