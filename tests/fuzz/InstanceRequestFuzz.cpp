// A later start's request to the running program, as it reads one whole from its socket.
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "InstanceChannel.h"
#include "Refusal.h"

namespace vlfuzz {

Outcome ReadInstanceRequest(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> paths;
  if (!InstanceChannel::ReadRequest(std::string(reinterpret_cast<const char*>(data), size), &paths))
    return Refused(vlcore::LastRefusal());
  for (const std::string& path : paths)
    if (path.empty() || path[0] != '/' || path.size() > InstanceChannel::kMaxPathBytes) __builtin_trap();
  return Accepted();
}

}  // namespace vlfuzz
