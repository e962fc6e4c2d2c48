#include "ToolkitContext.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "Refusal.h"
#include "ShapeFonts.h"
#include "SupportFiles.h"
#include "TempStream.h"
#include "ToolkitMemory.h"

namespace toolkit {

ToolkitContext* gToolkitContext = nullptr;

namespace {

// The process-wide settings InitToolkit copies into a new context.
ErrorCallback gErrorCallbackSetting = nullptr;
InitStreamCallbacks gInitStreamSetting{};

void SetDxfNumberSettings(DxfNumberSettings& dxf) {
  dxf.mode = 0;
  dxf.realRounding = 5e-7;
  dxf.angleRounding = 8.726646259971667e-09;  // 5e-7 degree in radians
  dxf.digits = 6;
  std::strcpy(dxf.integerFormat, "%6d");
  std::strcpy(dxf.realFormat, "%.6f");
  std::strcpy(dxf.exponentFormat, "%.6lE");
  dxf.scale = 1000000.0;
}

void FreeWorkBuffers(ToolkitContext& context) {
  for (u8** buffer : {&context.inputBuffer, &context.outputBuffer, &context.readObjectBuffer,
                      &context.writeObjectBuffer}) {
    ToolkitFree(*buffer);
    *buffer = nullptr;
  }
}

// The work buffers in their order, each number set just before its attempt.
bool AllocateWorkBuffers(ToolkitContext& context) {
  struct Buffer {
    u8** slot;
    u32 size;
    i32 number;
  };
  const Buffer buffers[] = {{&context.inputBuffer, kInputBufferSize, kErrNoMemoryInputBuffer},
                            {&context.outputBuffer, kOutputBufferSize, kErrNoMemoryOutputBuffer},
                            {&context.readObjectBuffer, kObjectBufferSize, kErrNoMemoryReadObjectBuffer},
                            {&context.writeObjectBuffer, kObjectBufferSize, kErrNoMemoryWriteObjectBuffer}};
  for (const Buffer& buffer : buffers) {
    context.error = buffer.number;
    *buffer.slot = static_cast<u8*>(ToolkitAlloc(buffer.size));
    if (!*buffer.slot) {
      vlcore::NoteRefusal("no memory for the toolkit's work buffers");
      FailOutOfMemory(buffer.number);
      return false;
    }
  }
  return true;
}

bool StreamCallbacksComplete(const InitStreamCallbacks& callbacks) {
  return callbacks.open && callbacks.nextChar && callbacks.readBytes && callbacks.close;
}

// The context of a start until the start completes: whichever other way the start ends, a
// refusal or a failure raised on the way (memory that could not hold a path), what it made is
// freed and no context is left, so that the next start can make one.
class StartingContext {
 public:
  StartingContext() = default;
  ~StartingContext() {
    if (!started_) Discard();
  }
  StartingContext(const StartingContext&) = delete;
  StartingContext& operator=(const StartingContext&) = delete;
  void Started() { started_ = true; }

 private:
  static void Discard() {
    ToolkitContext* context = gToolkitContext;
    if (!context) return;
    FreeInitData();  // also the tables of a read that stopped halfway
    FreeBuiltinFonts();
    FreeWorkBuffers(*context);
    ToolkitFree(context);
    gToolkitContext = nullptr;
  }
  bool started_ = false;
};

// Ends a start that failed (the StartingContext frees what it made): the number is given.
i16 AbandonStart(i32 number, i16* errorOut) {
  *errorOut = i16(number);
  return 0;
}

}  // namespace

void SetMemoryErrorCallback(ErrorCallback callback) { gErrorCallbackSetting = callback; }

void SetInitStreamCallbacks(const InitStreamCallbacks* callbacks) {
  gInitStreamSetting = callbacks ? *callbacks : InitStreamCallbacks{};
}

i16 InitToolkit(const char* initPath, i16 useStreamCallbacks, i16* errorOut) {
  if ((!initPath && !useStreamCallbacks) || (useStreamCallbacks && !StreamCallbacksComplete(gInitStreamSetting))) {
    *errorOut = kErrNoInitSource;
    return vlcore::Refuse<i16>(0, "neither an init data path nor its stream callbacks were given");
  }
  if (gToolkitContext) {
    *errorOut = kErrContextExists;
    return vlcore::Refuse<i16>(0, "a toolkit context exists already");
  }
  void* block = ToolkitTrue() ? ToolkitAlloc(sizeof(ToolkitContext)) : nullptr;
  if (!block) {
    *errorOut = kErrNoMemoryContext;
    return vlcore::Refuse<i16>(0, "no memory for the toolkit context");
  }
  ToolkitContext* context = new (block) ToolkitContext{};
  gToolkitContext = context;
  StartingContext start;
  context->initStream = gInitStreamSetting;
  context->errorCallback = gErrorCallbackSetting;
  context->findFile = DefaultFindFile;
  context->initDataLoaded = 0;
  SetDxfNumberSettings(context->dxf);
  if (!AllocateWorkBuffers(*context)) return AbandonStart(context->error, errorOut);
  context->outputFileBufferSize = kOutputFileBufferSize;
  if (!ReadInitData(initPath, useStreamCallbacks)) return AbandonStart(context->error, errorOut);
  context->error = kErrInitBuiltinFonts;
  if (!BuildBuiltinFonts()) return AbandonStart(kErrInitBuiltinFonts, errorOut);
  context->error = kErrNone;
  context->nullHandle = Handle{};
  context->handleOne = Handle{{0, 0, 0, 0, 0, 0, 0, 1}};
  context->handleOneCopy = context->handleOne;
  start.Started();
  return 1;
}

i16 TermToolkit() {
  if (ToolkitContext* context = gToolkitContext) {
    if (context->initDataLoaded) FreeInitData();
    // The entry Handles of a table stage that never ended.
    if (context->tableSeekReader) TempStreamCloseRead(context->tableSeekReader);
    if (context->tableSeekStream) TempStreamFree(context->tableSeekStream);
    FreeWorkBuffers(*context);
    FreeBuiltinFonts();
    ToolkitFree(context);
    gToolkitContext = nullptr;
  }
  return ToolkitTrue();
}

i16 Fail(i32 number, const char* reason) {
  gToolkitContext->error = number;
  vlcore::NoteRefusal(reason);
  return 0;
}

i16 FailOutOfMemory(i32 number) {
  gToolkitContext->error = number;
  ++gToolkitContext->memoryFailures;
  ReportToCallback(kReasonOutOfMemory);
  return 0;
}

i16 ReportToCallback(i16 reason) {
  const ErrorCallback callback = gToolkitContext->errorCallback;
  return callback ? callback(reason) : 0;
}

}  // namespace toolkit

namespace toolkit {

void NoteHandleInErrorDetail(const Handle& handle) {
  const std::uint64_t value = HandleValue(handle);
  gToolkitContext->errorDetail[0] = i32(u32(value >> 32));
  gToolkitContext->errorDetail[1] = i32(u32(value));
}

}  // namespace toolkit
