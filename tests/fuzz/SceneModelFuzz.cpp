// 3DMF files read as the scene document reads them: into a new model by the model file, with the
// program's element classes, attributes and walk-through group class registered.
#include <string>

#include "DETException.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "SceneFuzzSupport.h"
#include "elements/D3ModelPreferences.h"
#include "file/D3ModelFile.h"

namespace vlfuzz {
namespace {

// A file object reading the bytes, or writing into memory.
struct MemoryFile {
  SceneObject storage;
  SceneObject file{Q3File_New()};
  explicit MemoryFile(TQ3StorageObject s) : storage(s) { Q3File_SetStorage(file.object, storage.object); }
  ~MemoryFile() {
    TQ3Boolean open = kQ3False;
    if (Q3File_IsOpen(file.object, &open) == kQ3Success && open) Q3File_Cancel(file.object);
  }
};

// The reason a model file operation gave up with.
std::string Reason(const DETException& e) { return "error " + std::to_string(e.GetCode()) + " in " + PStrToStd(gErrorMessage); }

}  // namespace

Outcome ReadSceneModel(const std::uint8_t* data, std::size_t size) {
  if (!StartSceneWithElements()) return Refused("the scene library did not start");
  static const bool movieClass = [] {
    D3MovieSequenceClass::Register();
    return D3MovieSequenceClass::Type() != 0;
  }();
  if (!movieClass) return Refused("the walk-through group class did not register");
  Q3Error_Get(nullptr);
  D3Model model(nullptr, nullptr, nullptr);
  Outcome outcome = Accepted();
  {
    MemoryFile in(Q3MemoryStorage_New(data, TQ3Uns32(size)));
    TQ3FileMode mode = 0;
    if (Q3File_OpenRead(in.file.object, &mode) != kQ3Success) return Refused("not a 3DMF file");
    try {
      if (!D3ModelFile::ReadModel(model, in.file.object)) outcome = Refused("the file was not read to its end");
    } catch (const DETException& e) {
      outcome = Refused(Reason(e).c_str());
    }
    if (gModelBeingRead) std::abort();  // never left naming a record after reading
  }
  // Whatever the model took in is written back, in both forms.
  for (TQ3FileMode mode : {kQ3FileModeNormal, kQ3FileModeText}) {
    MemoryFile out(Q3MemoryStorage_New(nullptr, 0));
    if (Q3File_OpenWrite(out.file.object, mode) != kQ3Success) continue;
    try {
      D3ModelFile::WriteModel(model, out.file.object, nullptr);
      Q3File_Close(out.file.object);
    } catch (const DETException&) {
    }
  }
  // The walk-through import's loop on the same bytes.
  {
    MemoryFile in(Q3MemoryStorage_New(data, TQ3Uns32(size)));
    TQ3FileMode mode = 0;
    if (Q3File_OpenRead(in.file.object, &mode) == kQ3Success) {
      try {
        D3ModelFile::ReadMovieFrames(in.file.object);
      } catch (const DETException&) {
      }
    }
  }
  Q3Error_Get(nullptr);
  return outcome;
}

}  // namespace vlfuzz
