/*
 * Records each command offered, then declines it unless a test has installed an answer function,
 * shared by all managers.
 */
#include "DPPluginManager.h"

#include <utility>

namespace {
DPPluginManager::CommandAnswer gTestAnswer = nullptr;
}  // namespace

Boolean DPPluginManager::DoCommand(long command) {
  offered_.push_back(command);
  return gTestAnswer ? gTestAnswer(command) : false;
}

DPPluginManager::CommandAnswer DPPluginManager::SetCommandAnswerForTest(CommandAnswer answer) {
  return std::exchange(gTestAnswer, answer);
}
