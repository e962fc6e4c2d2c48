// The import entries: the bytes as a drawing file, and as text records, imported into a fresh
// model.
#include <string>

#include "DETException.h"
#include "DXFImporter.h"
#include "FuzzModel.h"
#include "FuzzSupport.h"
#include "TextRecordReader.h"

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

Outcome ImportTextRecords(const std::uint8_t* data, std::size_t size) {
  Begin();
  FreshModel model;
  // The document's two planes come first; openings find their owners in the current list.
  for (int plane = 0; plane < 2; ++plane) model.objects.AppendPointer(new VLUser3DObject);
  try {
    TextRecordReader(std::string_view(reinterpret_cast<const char*>(data), size)).ReadAll(&model.objects);
  } catch (const DETException& failure) {
    if (failure.GetCode() != kDEErrorNotEnoughMemory) throw;
    return Refused("the records need more memory than there is");
  }
  return Accepted();
}

}  // namespace vlfuzz
