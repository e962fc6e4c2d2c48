// What the entries that read into the model share: a scratch file for readers that take a path,
// and a fresh model to read into.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ObjectList.h"
#include "PhaseRecord.h"
#include "VLArray.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"

namespace vlfuzz {

// One scratch file (with its resource sidecar) for an entry, removed when it ends.
struct ScratchFile {
  std::string path;
  explicit ScratchFile(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor >= 0) {
      ::close(descriptor);
      path = pattern;
    }
  }
  ~ScratchFile() {
    if (path.empty()) return;
    std::remove(path.c_str());
    std::remove(Sidecar().c_str());
  }
  std::string Sidecar() const {
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
  }
  // The bytes as the file's whole content; its sidecar removed.
  bool Hold(const std::uint8_t* data, std::size_t size) const {
    std::remove(Sidecar().c_str());
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
  }
};

// A document's model as a reader finds it: one shown phase and an empty object list (also the
// current one), which take back what they held before when they go. The objects made are
// disposed of.
struct FreshModel {
  VLIndexedCluster phases{long(sizeof(PhaseRecord))};
  VLIndexedCluster* savedPhases = gCurrentPhases;
  VLArray objects{VLArray::kPointerSize};
  VLArray* savedObjects = gCurrentObjectList;
  FreshModel() {
    PhaseRecord shown;
    shown.name[0] = 1;
    shown.name[1] = '0';
    phases.Append(&shown, 1);
    gCurrentPhases = &phases;
    gCurrentObjectList = &objects;
  }
  ~FreshModel() {
    for (long i = 1; i <= objects.GetNumItems(); ++i) static_cast<VLUser3DObject*>(objects.PointerAt(i))->Dispose();
    gCurrentPhases = savedPhases;
    gCurrentObjectList = savedObjects;
  }
  FreshModel(const FreshModel&) = delete;
  FreshModel& operator=(const FreshModel&) = delete;
};

}  // namespace vlfuzz
