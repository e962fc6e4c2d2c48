// A later start's request to the running program, as it reads one whole from its socket: the head
// line, the display line of a current start, the paths.
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "InstanceChannel.h"
#include "Refusal.h"

namespace vlfuzz {

Outcome ReadInstanceRequest(const std::uint8_t* data, std::size_t size) {
  InstanceChannel::Request request;
  if (!InstanceChannel::ReadRequest(std::string(reinterpret_cast<const char*>(data), size), &request))
    return Refused(vlcore::LastRefusal());
  for (const std::string& path : request.paths)
    if (path.empty() || path[0] != '/' || path.size() > InstanceChannel::kMaxPathBytes) __builtin_trap();
  if (request.display.size() > InstanceChannel::kMaxDisplayBytes || request.display.find('\n') != std::string::npos)
    __builtin_trap();
  // The running program compares the start's display with its own; a name is its own display.
  if (!InstanceChannel::SameDisplay(request.display, request.display)) __builtin_trap();
  InstanceChannel::SameDisplay(request.display, ":0");
  return Accepted();
}

}  // namespace vlfuzz
