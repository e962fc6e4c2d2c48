#include "DrawingLoader.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "HandleIndex.h"
#include "HeaderRecord.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "StorageList.h"
#include "TempStream.h"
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

i16 BuildXrefBlockReferences(Drawing* drawing) {
  for (int i = 0; i < 2; ++i) {
    if (drawing->pendingStreams[i]) TempStreamCloseWrite(drawing->pendingStreams[i]);
    drawing->pendingStreams[i] = nullptr;
  }
  TempStream* blocks = drawing->pendingBlockReferences[1] ? TempStreamOpenRead(drawing->pendingBlockReferences[1]) : nullptr;
  bool ok = true;
  Handle block{}, dictionary{}, idBuffer{};
  while (ok && blocks && TempStreamReadHandle(blocks, &block) && TempStreamReadHandle(blocks, &dictionary) &&
         TempStreamReadHandle(blocks, &idBuffer)) {
    ListNode* node = HandleIndexLookup(&drawing->index, block);
    if (!node || node->owner != drawing->lists[kListBlock] || !BuildBlockReferenceLists(drawing, dictionary, idBuffer)) {
      ok = false;
      break;
    }
    BlockHeaderOf(node)->header.xdict = dictionary;
    TempStream* pairs = drawing->pendingBlockReferences[0] ? TempStreamOpenRead(drawing->pendingBlockReferences[0]) : nullptr;
    Handle insert{}, of{};
    while (ok && pairs && TempStreamReadHandle(pairs, &insert) && TempStreamReadHandle(pairs, &of))
      if (of == block) ok = AppendBlockReference(drawing, insert, block) != 0;
    if (pairs) TempStreamCloseRead(pairs);
  }
  if (blocks) TempStreamCloseRead(blocks);
  for (TempStream*& stream : drawing->pendingBlockReferences) {
    TempStreamFree(stream);
    stream = nullptr;
  }
  return ok ? 1 : 0;
}

}  // namespace toolkit
