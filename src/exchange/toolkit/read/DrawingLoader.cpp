#include "DrawingLoader.h"

#include <cstring>

#include "Drawing.h"
#include "HeaderRecord.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ToolkitContext.h"

namespace toolkit {

void ReportLoadProgress(Drawing* drawing, i16 percent) {
  if (const ProgressCallback callback = gToolkitContext->loadProgress) callback(percent);
}

i16 FindStandardMlineStyle(Drawing* drawing, Handle* destination) {
  const char* name = gToolkitContext->headerNames[kNameCMlStyle];
  ObjectHeader header{};
  ObjectData data{};
  RewindObjects(drawing);
  while (GetNextObject(drawing, &header, &data)) {
    if (header.type == kObjectMlineStyle && std::strcmp(data.mlineStyle.name, name) == 0) {
      *destination = header.handle;
      return 1;
    }
  }
  return 0;
}

}  // namespace toolkit
