#include "SaveDrawing.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12Writer.h"
#include "DwgR13FileWriter.h"
#include "DxfFileWriter.h"
#include "DxfFormat.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "Objects.h"
#include "OutputFile.h"
#include "Refusal.h"
#include "SafeReplace.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

SaveObserver gSaveObserver = nullptr;

// The work records, freed in the reverse order of their making.
class WorkRecords {
 public:
  bool Allocate() {
    const u32 sizes[4] = {sizeof(EntityHeader), sizeof(EntityData), sizeof(LinetypeRecord), sizeof(XDataGroup)};
    for (int i = 0; i < 4; ++i) {
      blocks_[i] = ToolkitAlloc(sizes[i]);
      if (!blocks_[i]) return false;
      std::memset(blocks_[i], 0, sizes[i]);
    }
    work.header = static_cast<EntityHeader*>(blocks_[0]);
    work.data = static_cast<EntityData*>(blocks_[1]);
    work.record = blocks_[2];
    work.group = static_cast<XDataGroup*>(blocks_[3]);
    return true;
  }
  ~WorkRecords() {
    for (int i = 3; i >= 0; --i) ToolkitFree(blocks_[i]);
  }
  SaveWork work{};

 private:
  void* blocks_[4] = {};
};

// An anonymous temporary file, removed when closed.
struct SeekableScratch {
  std::FILE* file = nullptr;
  bool Open() { return (file = std::tmpfile()) != nullptr; }
  bool CopyTo(std::FILE* stream) const {
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    char piece[65536];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0)
      if (std::fwrite(piece, 1, n, stream) != n) return false;
    return !std::ferror(file);
  }
  ~SeekableScratch() {
    if (file) std::fclose(file);
  }
};

}  // namespace

void ReportProgress(Drawing*, i16 percent) {
  if (gToolkitContext->saveProgress) gToolkitContext->saveProgress(percent > 100 ? i16(100) : percent);
}

i16 EntityFitsVersion(const EntityHeader* header, const EntityData* data, Drawing* source, const Drawing* context) {
  const i16 type = header->type;
  const i16 target = context->outputVersion;
  if (type == kEntityShape && data->shape.number == 255) return 0;
  if (target == kVersionAC1014) return 1;
  const u16 unsignedType = u16(type);
  if ((HatchClassNumber(source) != 0 && unsignedType == u16(HatchClassNumber(source))) ||
      (ImageClassNumber(source) != 0 && unsignedType == u16(ImageClassNumber(source))))
    return 0;
  if (target == kVersionAC1012) return 1;
  switch (type) {
    case kEntityEllipse:
    case kEntitySpline:
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityRay:
    case kEntityXLine:
    case kEntityMText:
    case kEntityLeader:
    case kEntityTolerance:
    case kEntityMLine:
    case kEntityBody:
      return 0;
    default:
      break;
  }
  if (unsignedType >= kFirstClassNumber && unsignedType != u16(LwPolylineClassNumber(source))) return 0;
  if (IsClassCode(type) && unsignedType < kFirstClassNumber) return 0;  // proxy entities
  if (target == kVersionAC1009) return 1;
  if (type == kEntityViewport) return 0;
  if (target >= kVersionAC1003) return 1;
  return type == kEntity3dLine || type == kEntity3dFace || type == kEntityDimension ? 0 : 1;
}

i16 SaveDrawing(Drawing* drawing, const char* path, u8 fileKind, i16 version, i16 negativeZero, i16 precision,
                i16 zOption, u8 r12Variables, vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  ReportProgress(drawing, 0);
  ToolkitContext& toolkit = *gToolkitContext;
  toolkit.fileError = noErr;
  const bool dwg = fileKind == kFileKindDwg;
  if (!dwg && fileKind != kFileKindAsciiDxf && fileKind != kFileKindBinaryDxf)
    return Fail(kErrCannotOpenDrawing, "no such file kind");
  // Refused before anything is opened: a file of another version, or numbers in the formats of an
  // earlier save, would pass for what was asked.
  if (version < kVersionAC1002 || version > kVersionAC1014) return Fail(kErrCannotOpenDrawing, "no such version");
  if (precision < 0 || precision > kDxfMaxPrecision)
    return Fail(kErrCannotOpenDrawing, "the precision of reals lies outside 0 to 16 decimals");
  toolkit.error = kErrNoMemoryForSave;
  WorkRecords records;
  if (!records.Allocate()) {
    vlcore::NoteRefusal("no memory for the save's work records");
    return 0;
  }
  toolkit.error = kErrNone;
  i16 result = 0;
  bool opened = false;
  const OSErr replaced = vlfiles::ReplaceFile(path ? path : "", [&](std::FILE* stream) -> OSErr {
    opened = true;
    // An R12-family DWG file is patched and read back as it is finished: it is written to a
    // scratch file that can seek, then copied to the replacement. R13/R14 files are assembled
    // in memory by their writer.
    const bool r12Dwg = dwg && version < kVersionAC1012;
    SeekableScratch scratch;
    if (r12Dwg && !scratch.Open()) {
      Fail(kErrCannotOpenDrawing, "no scratch file for the DWG file");
      return ioErr;
    }
    Drawing* context = OpenOutputStream(r12Dwg ? scratch.file : stream, version, fileKind);
    if (!context) return ioErr;
    *context->header = *drawing->header;
    SetOutputVersion(context, version, context->header->acadver);
    drawing->version = version;
    context->version = version;
    context->header->handseed = drawing->handSeed;
    if (context->header->handling == 0) context->header->handseed = HandleFromValue(1);
    if (r12Dwg) {
      result = WriteDwgR12(drawing, context, &records.work);
      FreeWriteContext(context);
      if (result && !scratch.CopyTo(stream)) result = Fail(kErrOutputWriteFailed, "the DWG file cannot be copied");
      return result ? noErr : ioErr;
    }
    u8 finished = 0;
    result = dwg ? WriteDwgR13(drawing, context, &records.work)
             : version < kVersionAC1012
                 ? WriteDxfFileR12(drawing, context, r12Variables, &records.work, negativeZero, precision, zOption,
                                   &finished)
                 : WriteDxfFileR13(drawing, context, &records.work, negativeZero, precision, zOption, &finished);
    if (!finished) FreeWriteContext(context);
    return result ? noErr : ioErr;
  }, std::nullopt, notPutBack);
  ReportProgress(drawing, 100);
  // What the file system gave (no permission in the folder, a full disk) is kept for the caller's
  // alert; a writer's own failure comes back as ioErr.
  if (replaced != noErr) toolkit.fileError = replaced;
  if (!opened) return Fail(kErrCannotOpenDrawing, "the output file cannot be created");
  if (replaced != noErr) {
    // A writer that failed left its number; a stream that failed at its end (a full disk) or a
    // replacement that could not be completed leaves none.
    if (toolkit.error == kErrNone) Fail(kErrOutputWriteFailed, "the file could not be written whole");
    return 0;
  }
  if (result && gSaveObserver) gSaveObserver(path, fileKind, version);
  return result;
}

void SetSaveObserver(SaveObserver observer) { gSaveObserver = observer; }

}  // namespace toolkit
