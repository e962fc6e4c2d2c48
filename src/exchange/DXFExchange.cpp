#include "DXFExchange.h"

#include <new>

#include "Drawing.h"
#include "InitDataFormat.h"
#include "NewDrawing.h"
#include "ProgramFolderPath.h"
#include "ToolkitContext.h"

namespace {

// The toolkit fails the operation in progress through its own result; nothing is shown here.
toolkit::i16 IgnoreToolkitReport(toolkit::i16) { return 0; }

}  // namespace

char* GetToolkitInitPath(char* buffer, std::int16_t size) {
  return PathBesideProgram(toolkit::kInitDataFileName, buffer, size > 0 ? std::size_t(size) : 0);
}

DXFExchange::~DXFExchange() { Release(); }

void DXFExchange::OpenToolkit() {
  toolkit::SetMemoryErrorCallback(IgnoreToolkitReport);
  char path[256];
  GetToolkitInitPath(path, sizeof path);
  toolkit::i16 error = 0;
  if (toolkit::InitToolkit(path, 0, &error) == 0) throw -1L;
  toolkitStarted_ = true;
  header = new (std::nothrow) toolkit::EntityHeader{};
  data = new (std::nothrow) toolkit::EntityData{};
  layerRecord = new (std::nothrow) toolkit::LayerRecord{};
  if (!header || !data || !layerRecord) FailConstruction();
}

void DXFExchange::FailConstruction() {
  Release();
  throw -1L;
}

void DXFExchange::Release() {
  // The drawing goes before the toolkit whose storage it lives in.
  if (drawing) toolkit::CloseDrawing(drawing);
  drawing = nullptr;
  modelSpace = nullptr;
  if (toolkitStarted_) toolkit::TermToolkit();
  toolkitStarted_ = false;
  delete header;
  delete data;
  delete layerRecord;
  header = nullptr;
  data = nullptr;
  layerRecord = nullptr;
}
