// The drawing import's entry: the bytes as a drawing file, imported into a fresh model.
#include <string>

#include "DETException.h"
#include "DXFImporter.h"
#include "FuzzModel.h"
#include "FuzzSupport.h"

namespace vlfuzz {

Outcome ImportDxf(const std::uint8_t* data, std::size_t size) {
  Begin();
  static ScratchFile scratch("vl-import-fuzz");
  if (!scratch.Hold(data, size)) return Refused("the scratch file cannot be written");
  FreshModel model;
  try {
    DXFImporter importer(scratch.path.c_str());
    // Small bounds, so that an input asking for more objects than one import may make is refused
    // within the fuzzer's time and the replay's memory.
    importer.objectLimit = 2000;
    importer.blockEntityLimit = 20000;
    try {
      importer.ReadEntities(&model.objects);
    } catch (const DETException&) {
      if (!importer.ReadError()) throw;
      return Refused(importer.ReadError());
    }
  } catch (long) {
    const std::string reason = vlcore::LastRefusal();
    return Refused(reason.empty() ? "the drawing cannot be opened" : nullptr);
  }
  return Accepted();
}

}  // namespace vlfuzz
