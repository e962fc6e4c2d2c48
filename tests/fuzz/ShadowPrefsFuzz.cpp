// The shadow plug-in's preference file: the bytes read as a whole file by the settings reader and
// the regulation-area reader; what is read is written and read again, and must come back the same.
#include <sstream>
#include <string>

#include "DETException.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "UmbPreferences.h"
#include "UmbRegulationAreas.h"

namespace vlfuzz {

Outcome ReadShadowPrefs(const std::uint8_t* data, std::size_t size) {
  Begin();
  UmbPreferences preferences;
  UmbRegulationAreas areas;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    UmbReadPreferenceFile(in, preferences, areas);
  } catch (DETException&) {
    return Refused();
  }
  std::ostringstream first;
  first << "#\n" << preferences << areas;
  UmbPreferences again;
  UmbRegulationAreas againAreas;
  std::istringstream back(first.str());
  UmbReadPreferenceFile(back, again, againAreas);
  std::ostringstream second;
  second << "#\n" << again << againAreas;
  if (second.str() != first.str()) std::abort();
  return Accepted();
}

}  // namespace vlfuzz
