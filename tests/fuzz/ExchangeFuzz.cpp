// The import entries: the bytes as a drawing file, and as text records, imported into a fresh
// model.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "DETException.h"
#include "DXFImporter.h"
#include "FuzzSupport.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "TextRecordReader.h"
#include "VLArray.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"

namespace vlfuzz {

namespace {

// One scratch file a process, removed when it ends.
struct DrawingScratch {
  std::string path;
  DrawingScratch() {
    char pattern[] = "/tmp/vl-import-fuzz-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor >= 0) {
      ::close(descriptor);
      path = pattern;
    }
  }
  ~DrawingScratch() {
    if (!path.empty()) std::remove(path.c_str());
  }
  bool Hold(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
  }
};

// A document's model as the import finds it: one shown phase and an empty object list, which
// take back what they held before when they go. The objects made are disposed of.
struct FreshModel {
  VLIndexedCluster phases{long(sizeof(PhaseRecord))};
  VLIndexedCluster* savedPhases = gCurrentPhases;
  VLArray objects{VLArray::kPointerSize};
  FreshModel() {
    PhaseRecord shown;
    shown.name[0] = 1;
    shown.name[1] = '0';
    phases.Append(&shown, 1);
    gCurrentPhases = &phases;
  }
  ~FreshModel() {
    for (long i = 1; i <= objects.GetNumItems(); ++i) static_cast<VLUser3DObject*>(objects.PointerAt(i))->Dispose();
    gCurrentPhases = savedPhases;
  }
};

}  // namespace

Outcome ImportDxf(const std::uint8_t* data, std::size_t size) {
  Begin();
  static DrawingScratch scratch;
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
  VLArray* savedList = gCurrentObjectList;
  gCurrentObjectList = &model.objects;
  struct Restore {
    VLArray* list;
    ~Restore() { gCurrentObjectList = list; }
  } restore{savedList};
  try {
    TextRecordReader(std::string_view(reinterpret_cast<const char*>(data), size)).ReadAll(&model.objects);
  } catch (const DETException& failure) {
    if (failure.GetCode() != kDEErrorNotEnoughMemory) throw;
    return Refused("the records need more memory than there is");
  }
  return Accepted();
}

}  // namespace vlfuzz
