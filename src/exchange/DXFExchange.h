// Where the program's model and the drawing-file toolkit meet for one import or export: the
// exchange object starts the toolkit, holds the work records through which entities are read and
// written, the drawing being read or built with its model-space entity list, the options read
// from the INI file (ExchangeOptions) and the layer currently written to. DXFImporter and
// DXFExporter add the two directions. The toolkit keeps its state in one process-wide context,
// so at most one exchange object lives at a time; users make one on their stack, set a few
// fields, run the import or export and let the destructor end the toolkit.
//
// A constructor that fails throws a `long` -1 (the toolkit's error number says why) and leaves
// nothing behind: the toolkit is ended and every record freed, so the next exchange object starts
// cleanly.
#pragma once

#include <cstdint>

#include "EntityRecords.h"
#include "Handles.h"
#include "TableRecords.h"

namespace toolkit {
struct Drawing;
struct StorageList;
}  // namespace toolkit

// The path of the toolkit's init data file ("adinit.dat" beside the program) in the buffer, cut
// to size - 1 characters; the buffer.
char* GetToolkitInitPath(char* buffer, std::int16_t size);

class DXFExchange {
 public:
  // Ends the toolkit, closes the drawing still held, frees the work records.
  ~DXFExchange();
  DXFExchange(const DXFExchange&) = delete;
  DXFExchange& operator=(const DXFExchange&) = delete;

  // ---- Fields (their defaults are those of a new object) ----

  // Work records, owned: the common part and the type's part of the current entity, and the
  // layer record the exporter builds new layers in.
  toolkit::EntityHeader* header = nullptr;
  toolkit::EntityData* data = nullptr;
  toolkit::LayerRecord* layerRecord = nullptr;
  // Export: the layer of the entities added next, and the linetype new layers take.
  toolkit::Handle currentLayer{};
  toolkit::Handle linetype{};
  // The entity list of "*MODEL_SPACE"; the drawing read or built (owned until closed).
  toolkit::StorageList* modelSpace = nullptr;
  toolkit::Drawing* drawing = nullptr;
  std::int32_t outputFileKind = 1;   // handed to the save
  std::int32_t versionCode = 5;      // VersionCode of the file to write ("Version")
  std::int32_t geometry = 0;         // "Geometry": 0 wireframe, 1 faces
  std::int32_t sceneGeometry = 2;    // "QD3DGeometry": 0 lines, 1 faces, 2 polyface mesh
  std::int32_t flatExport = 0;       // exported points get z = 0
  std::int16_t facetCount = 40;      // segments of a full circle on import
  std::uint32_t entityCount = 0;     // entities of the model-space block
  float entitiesDone = 0.0f;         // import progress
  double exportScale = 12.0;         // "ExportScaleFactor"
  // "ImportScaleFactor". Model inches per drawing unit: one foot of the drawing is a model unit,
  // as the INI file writes it for a missing key, so that a first import is not out of scale; 1/12
  // to 16 digits, so that an export (scale 12) gives back what an import read.
  double importScale = 0.0833333333333333;
  double workingScale = 1.0;         // applied to every coordinate crossing over
  std::int32_t layerColour = 7;      // of layers the exporter adds
  // The layer last selected for export: a phase name of up to 255 characters fits.
  char currentLayerName[256] = {};

 protected:
  DXFExchange() = default;
  // Installs the error callback (it answers 0), starts the toolkit from the init data file and
  // allocates the three work records. Throws -1 with nothing left started or allocated.
  void OpenToolkit();
  // Ends everything OpenToolkit and the constructor made, then throws -1: a constructor's
  // failure path.
  [[noreturn]] void FailConstruction();

 private:
  void Release();
  bool toolkitStarted_ = false;
};
