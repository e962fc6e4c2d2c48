/*
 * Feeds a test's prepared answers to the shared alert hook and reads back the shared alert log.
 * The constructor installs a callback that takes answers from the front of the list; the static
 * readers only filter the log, so they must run before the destructor clears it.
 */
#include "AlertAnswers.h"

#include "AlertSink.h"

namespace vltest {

AlertAnswers::AlertAnswers() {
  vlalert::ClearLog();
  vlalert::SetAnswerer([this](const vlalert::Record&) {
    if (answers.empty()) return 1;
    const int item = answers.front();
    answers.erase(answers.begin());
    return item;
  });
}

AlertAnswers::~AlertAnswers() {
  // The callback holds this, so it has to go before the object does.
  vlalert::SetAnswerer(nullptr);
  vlalert::ClearLog();
}

std::vector<int> AlertAnswers::Ids(const std::string& kind) {
  std::vector<int> ids;
  for (const vlalert::Record& record : vlalert::Log())
    if (kind.empty() || record.kind == kind) ids.push_back(record.id);
  return ids;
}

std::vector<std::string> AlertAnswers::Texts(const std::string& kind) {
  std::vector<std::string> texts;
  for (const vlalert::Record& record : vlalert::Log())
    if (record.kind == kind) texts.push_back(std::to_string(record.id) + " " + (record.texts.empty() ? "" : record.texts[0]));
  return texts;
}

}  // namespace vltest
