/*
 * Turns a path into a loaded Drawing: a default header record is made, the file opened, its kind
 * and version taken from its first bytes, the header read through the reader chosen for that kind,
 * and the stages of kStages run in order. The context's error is set to a step's number before the
 * step runs, so a callee that fails without a number of its own leaves that one, and a more
 * precise number is told by the difference. Failures inside LoadIntoDrawing leave through
 * AbandonLoad. After the stages the fixups and pending streams are settled and released.
 */
#include "DrawingLoader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "EntityLoader.h"
#include "FileHead.h"
#include "FileOps.h"
#include "EntityLists.h"
#include "HandleIndex.h"
#include "HeaderRecord.h"
#include "ObjectRecords.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TableLoadStages.h"
#include "TableSeek.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "XDataFixups.h"

namespace toolkit {

namespace {

// A load that failed: everything the drawing holds is freed; the failing step's number stays.
Drawing* AbandonLoad(Drawing* drawing, Drawing** out) {
  // Saved before the clean-up and put back after it, so whatever the freeing calls do to the
  // context's error cannot hide the step that failed.
  const i32 error = gToolkitContext->error;
  DropGatheredPolyline(drawing);
  FreeLayerNameIndex(drawing);
  FreeXDataFixups(drawing);
  EndTableSeek(drawing);
  CloseDrawing(drawing);
  if (out) *out = nullptr;
  gToolkitContext->error = error;
  return nullptr;
}

// Kind and version from the first bytes; the head buffer is freed again. 0 when it cannot be
// had.
i16 ReadFileHead(Drawing* drawing, bool* hasSection) {
  const HeldBlock<u8[]> held(static_cast<u8*>(ToolkitAlloc(kFileHeadSize)));
  u8* const head = held.get();
  if (!head) return FailOutOfMemory(kErrNoMemoryInputBuffer);
  const u32 length = BufferedFileLength(drawing->file);
  const u32 wanted = length < kFileHeadSize ? length : kFileHeadSize;
  BufferedFileSeek(drawing->file, 0, SEEK_SET);
  const u32 got = BufferedFileRead(head, 1, wanted, drawing->file);
  const i8 kind = FileKindOfHead(head, got);
  // The caller has already set the drawing up as DWG; this branch replaces those settings, so they
  // must be made before the call. hasSection is written only here, and the caller looks at it only
  // for a kind other than DWG.
  if (kind != kFileKindDwg) {
    drawing->fileKind = kind;
    drawing->dxf = 1;
    drawing->reader = gToolkitContext->dxfReader;
    *hasSection = FindTextInFileHead(head, u16(got), "SECTION") != 0;
  }
  drawing->version = DetectVersion(head, got);
  return 1;
}

struct Stage {
  i32 number;
  i16 progress;  // reported before the stage; -1 for none
  i16 (*run)(Drawing*);
};

i16 FixHeader(Drawing* drawing) { return FixHeaderReferences(drawing, drawing->header); }

// Searches only for a non-DWG drawing of AC1012 or later; the others pass at once. A search
// without a match leaves the header's handle as it was and fails the load unless newerVersion
// holds a text.
i16 FindMlineStyle(Drawing* drawing) {
  if (drawing->fileKind == kFileKindDwg || drawing->version < kVersionAC1012) return 1;
  // A file of a later version is read as far as the reader knows it: objects it cannot read
  // end the objects' stage early, and the header's multiline style may be among them.
  return FindStandardMlineStyle(drawing, &drawing->header->current.mlineStyle) || drawing->newerVersion[0] != 0;
}

i16 DefaultObjects(Drawing* drawing) {
  if (drawing->version >= kVersionAC1012) return 1;
  return CreateDefaultObjects(drawing, drawing->header, nullptr);
}

i16 ViewportEntities(Drawing* drawing) {
  if (!LoadViewportEntityRefs(drawing)) return 0;
  drawing->visretain = drawing->header->visretain;
  return 1;
}

// The order of the rows is the order of the run. FindMlineStyle walks the drawing's objects, so it
// must stay after LoadObjects. The percentages must rise down the table; a stage with -1 leaves
// the last one standing, so 46 stays in stagePercent until the viewport entities set 96.
constexpr Stage kStages[] = {
    {kStageLinetypes, 4, LoadLinetypes},
    {kStageLayers, 8, LoadLayers},
    {kStageClasses, 12, LoadClasses},
    {kStageViewports, 16, LoadViewports},
    {kStageUcs, 20, LoadUcss},
    {kStageAppIds, 24, LoadAppIds},
    {kStageViews, 28, LoadViews},
    {kStageTextStyles, 32, LoadTextStyles},
    {kStageDimStyles, 36, LoadDimStyles},
    {kStageBlockHeaders, 40, LoadBlockHeaders},
    {kStageEntities, 46, LoadLayoutEntities},
    {kStageBlockEntities, -1, LoadBlockEntities},
    {kStageObjects, -1, LoadObjects},
    {kStageViewportEntities, 96, ViewportEntities},
    {kStageHeaderReferences, -1, FixHeader},
    {kStageMlineStyleReference, -1, FindMlineStyle},
    {kStageDefaultObjects, -1, DefaultObjects},
};

// The default text belongs to kStageDefaultObjects, the one row of kStages without a case; a new
// stage without a case would be reported with it.
const char* StageReason(i32 number) {
  switch (number) {
    case kStageLinetypes: return "the linetypes could not be loaded";
    case kStageLayers: return "the layers could not be loaded";
    case kStageClasses: return "the classes could not be loaded";
    case kStageViewports: return "the viewport table could not be loaded";
    case kStageUcs: return "the UCS table could not be loaded";
    case kStageAppIds: return "the registered applications could not be loaded";
    case kStageViews: return "the VIEW table could not be loaded";
    case kStageTextStyles: return "the text styles could not be loaded";
    case kStageDimStyles: return "the dimension styles could not be loaded";
    case kStageBlockHeaders: return "the block headers could not be loaded";
    case kStageEntities: return "the model-space and paper-space entities could not be loaded";
    case kStageBlockEntities: return "the entities of a block definition could not be loaded";
    case kStageObjects: return "the non-graphical objects could not be loaded";
    case kStageViewportEntities: return "the viewport-entity records could not be linked";
    case kStageHeaderReferences: return "the header's current records could not be resolved";
    case kStageMlineStyleReference: return "the header's multiline style is not among the objects";
    default: return "the default objects could not be made";
  }
}

// The load of LoadDrawingFile into the drawing it made.
Drawing* LoadIntoDrawing(Drawing* drawing, const char* path, u8 closeFlag, Drawing** out);

}  // namespace

Drawing* OpenDrawing(const char* path, u8 closeFlag) {
  Drawing* drawing = nullptr;
  return LoadDrawingFile(path, closeFlag, &drawing);
}

Drawing* LoadDrawingFile(const char* path, u8 closeFlag, Drawing** out) {
  // The stage loop reads this flag, which lives in the shared context; without the reset a stop
  // asked for in an earlier load would end this one too.
  gToolkitContext->continueLoading = 1;
  if (out) *out = nullptr;
  Drawing* drawing = AllocDrawing();
  if (!drawing) return nullptr;
  if (out) *out = drawing;
  // A failure raised on the way (the progress callback's, or the program's memory running out)
  // ends the load as a refusal does: nothing of the drawing stays.
  try {
    return LoadIntoDrawing(drawing, path, closeFlag, out);
  } catch (...) {
    // An ordinary refusal has been cleaned up inside LoadIntoDrawing and comes back as null; this
    // handler is for thrown failures, which go on to the caller once the drawing is freed.
    AbandonLoad(drawing, out);
    throw;
  }
}

namespace {

Drawing* LoadIntoDrawing(Drawing* drawing, const char* path, u8 closeFlag, Drawing** out) {
  ToolkitContext& context = *gToolkitContext;
  // A path longer than the field is cut and still ends with a zero. The file is opened by the full
  // path, so a cut touches only the stored name.
  std::snprintf(drawing->fileName, sizeof drawing->fileName, "%s", path);
  void* block = ToolkitAlloc(sizeof(HeaderRecord));
  if (!block) {
    FailOutOfMemory(kErrNoMemoryNewDrawing);
    return AbandonLoad(drawing, out);
  }
  drawing->header = new (block) HeaderRecord{};
  HeaderRecordDefaults(drawing->header);

  context.error = kErrCannotOpenDrawing;
  drawing->file = BufferedFileOpen(path);
  if (!drawing->file) {
    // A name that leads to no file (a named pipe, which is never waited on) is told as what it is.
    const vlfiles::FileKind kind = vlfiles::KindOfFile(path);
    // A missing file and a regular one that will not open share the general reason; other kinds
    // get their own text.
    const bool special = kind != vlfiles::FileKind::kNone && kind != vlfiles::FileKind::kRegular;
    Fail(kErrCannotOpenDrawing, special ? vlfiles::NotAFileReason(kind) : "the drawing file cannot be opened");
    return AbandonLoad(drawing, out);
  }
  drawing->noFile = 0;
  drawing->shapeCache = ShapeCache{};
  drawing->dxf = 0;
  drawing->fileKind = kFileKindDwg;
  drawing->reader = context.dwgReader;
  // The context outlives a single load, so what an earlier drawing left in it is cleared before
  // the reader runs.
  context.ac1013 = 0;
  context.entity = EntityScratch{};

  bool hasSection = false;
  if (!ReadFileHead(drawing, &hasSection)) return AbandonLoad(drawing, out);
  drawing->loading = 1;
  context.error = kErrDxfHasNoSection;
  if (drawing->fileKind != kFileKindDwg && !hasSection) {
    Fail(kErrDxfHasNoSection, "the file is neither a DWG file nor a DXF file with sections");
    return AbandonLoad(drawing, out);
  }

  BufferedFileSeek(drawing->file, 0, SEEK_SET);
  context.error = kErrHeaderUnreadable;
  if (!ReaderReadHeader(drawing)) {
    if (context.error == kErrHeaderUnreadable) Fail(kErrHeaderUnreadable, "the drawing's header cannot be read");
    return AbandonLoad(drawing, out);
  }
  SetEntityHandlePolicy(drawing);
  ReportLoadProgress(drawing, 0);
  // An R13 or later drawing always has handles, whether or not its header says $HANDLING (files
  // of later versions and of other programs leave the variable out): its seed is $HANDSEED.
  const bool later = drawing->version >= kVersionAC1012;
  const Handle& seed = drawing->header->handseed;
  // An AC1014 drawing with $HANDSEED 5F starts from 5F whatever its $HANDLING says, and from
  // handleOne when the seed is null. An AC1009 drawing with the same seed takes 5F only if
  // $HANDLING is not 0.
  drawing->handSeed = (later ? seed != Handle{} : drawing->header->handling != 0) ? seed : context.handleOne;
  if (drawing->version < kVersionAC1012) {
    AssignHeaderHandles(drawing, nullptr);
  } else if (drawing->fileKind != kFileKindDwg) {
    NextHandle(drawing, &drawing->controls[kControlViewportEntity]);
  }
  drawing->closeAfterLoad = closeFlag;

  for (const Stage& stage : kStages) {
    context.error = stage.number;
    // Tested between stages, so a stop asked for during a stage takes effect here before the next
    // one, and this loop does not see one asked for during the last.
    if (!context.continueLoading) {
      Fail(stage.number, "the load was stopped");
      return AbandonLoad(drawing, out);
    }
    if (stage.progress >= 0) {
      drawing->stagePercent = stage.progress;
      ReportLoadProgress(drawing, stage.progress);
    }
    // Compared with the count after the run, not with zero, so earlier failures are not blamed on
    // this stage: 2 before and 3 after is a failure of this stage, 2 and 2 is not.
    const u32 memoryFailures = context.memoryFailures;
    if (!stage.run(drawing)) {
      // A callee's more precise number stands; the stage's own gets its reason, and so does a
      // stage that ran out of memory (a callee notes no reason for that).
      if (context.error == stage.number) Fail(stage.number, StageReason(stage.number));
      else if (context.memoryFailures != memoryFailures) vlcore::NoteRefusal(StageReason(stage.number));
      return AbandonLoad(drawing, out);
    }
  }

  // The stages read from the file, so it can be closed only after the loop. With another flag it
  // stays open and belongs to the drawing.
  if (closeFlag == 1) {
    BufferedFileClose(drawing->file);
    drawing->file = nullptr;
    drawing->noFile = 1;
  }
  context.error = kErrNone;
  if (drawing->xdataFixups && !ResolveXDataFixups(drawing)) return AbandonLoad(drawing, out);
  if (drawing->pendingBlockReferences[1] && !BuildXrefBlockReferences(drawing)) {
    Fail(kErrNoMemoryRecord, "the reference lists of external-reference blocks could not be made");
    return AbandonLoad(drawing, out);
  }
  // Needed when BuildXrefBlockReferences did not run; after a successful run these four pointers
  // are already null. The write ends are closed before the streams are freed.
  for (int i = 0; i < 2; ++i) {
    TempStreamCloseWrite(drawing->pendingStreams[i]);
    drawing->pendingStreams[i] = nullptr;
    TempStreamFree(drawing->pendingBlockReferences[i]);
    drawing->pendingBlockReferences[i] = nullptr;
  }
  ReportLoadProgress(drawing, 100);
  FreeLayerNameIndex(drawing);
  TempStreamCloseRead(drawing->objectMap.reader);
  drawing->objectMap.reader = nullptr;
  TempStreamFree(drawing->objectMap.entries);
  drawing->objectMap.entries = nullptr;
  // Done at the end so that the header's copy carries the seed the drawing has after the load, not
  // the one chosen before the stages.
  SetHandSeed(&drawing->handSeed, &drawing->header->handseed, drawing->handSeed);
  drawing->loading = 0;
  return drawing;
}

}  // namespace

void ReportLoadProgress(Drawing* drawing, i16 percent) {
  if (const ProgressCallback callback = gToolkitContext->loadProgress) callback(percent);
}

// The wanted name comes from the context, not from the drawing, so it is the one of the header
// read last. The search rewinds the drawing's object cursor and leaves it after the match or at
// the end: a caller in the middle of its own GetNextObject walk loses its place.
i16 FindStandardMlineStyle(Drawing* drawing, Handle* destination) {
  const char* name = gToolkitContext->headerNames[kNameCMlStyle];
  ObjectHeader header{};
  ObjectData data{};
  RewindObjects(drawing);
  while (GetNextObject(drawing, &header, &data)) {
    // The style's name is upper-cased on reading, the header's kept as written ("Standard").
    if (header.type == kObjectMlineStyle && CompareNameNoCase(data.mlineStyle.name, name) == 0) {
      *destination = header.handle;
      return 1;
    }
  }
  return 0;
}

// For each block record the pair stream is read again from its start, so the work grows with
// blocks times pairs. With blocks A and B and pairs (1,A), (2,B), (3,A), A receives 1 and 3 and B
// receives 2. No block stream means nothing to do, which is a success.
i16 BuildXrefBlockReferences(Drawing* drawing) {
  for (int i = 0; i < 2; ++i) {
    if (drawing->pendingStreams[i]) TempStreamCloseWrite(drawing->pendingStreams[i]);
    drawing->pendingStreams[i] = nullptr;
  }
  bool ok = true;
  {
    // The enclosing braces end the reader's life before the streams are freed at the bottom;
    // without them it would still be open on a freed stream.
    const HeldStream blocks{drawing->pendingBlockReferences[1] ? TempStreamOpenRead(drawing->pendingBlockReferences[1])
                                                               : nullptr};
    Handle block{}, dictionary{}, idBuffer{};
    while (ok && blocks && TempStreamReadHandle(blocks.get(), &block) &&
           TempStreamReadHandle(blocks.get(), &dictionary) && TempStreamReadHandle(blocks.get(), &idBuffer)) {
      ListNode* node = HandleIndexLookup(&drawing->index, block);
      // The owner test is what allows BlockHeaderOf below: a handle that is unknown, or whose node
      // lies in another list, fails the whole build.
      if (!node || node->owner != drawing->lists[kListBlock] ||
          !BuildBlockReferenceLists(drawing, dictionary, idBuffer)) {
        ok = false;
        break;
      }
      BlockHeaderOf(node)->header.xdict = dictionary;
      // Opened afresh for each block, since one pass uses the pairs up.
      const HeldStream pairs{drawing->pendingBlockReferences[0] ? TempStreamOpenRead(drawing->pendingBlockReferences[0])
                                                                : nullptr};
      Handle insert{}, of{};
      while (ok && pairs && TempStreamReadHandle(pairs.get(), &insert) && TempStreamReadHandle(pairs.get(), &of))
        if (of == block) ok = AppendBlockReference(drawing, insert, block) != 0;
    }
  }
  // Freed and set to null on failure as well, so the clean-up that follows does not meet them
  // again.
  for (TempStream*& stream : drawing->pendingBlockReferences) {
    TempStreamFree(stream);
    stream = nullptr;
  }
  return ok ? 1 : 0;
}

}  // namespace toolkit
