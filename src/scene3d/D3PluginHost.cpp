#include "D3PluginHost.h"

#include <utility>

namespace {
D3PluginStandIn::CommandAnswer gTestAnswer = nullptr;
D3PluginHostMaker gHostMaker = nullptr;
}  // namespace

Boolean D3PluginStandIn::DoCommand(long command) {
  offered_.push_back(command);
  return gTestAnswer ? gTestAnswer(command) : false;
}

D3PluginStandIn::CommandAnswer D3PluginStandIn::SetCommandAnswerForTest(CommandAnswer answer) {
  return std::exchange(gTestAnswer, answer);
}

D3PluginHostMaker D3SetPluginHostMaker(D3PluginHostMaker maker) { return std::exchange(gHostMaker, maker); }

std::unique_ptr<D3PluginHost> D3MakePluginHost() {
  if (gHostMaker)
    if (std::unique_ptr<D3PluginHost> host = gHostMaker()) return host;
  return std::make_unique<D3PluginStandIn>();
}
