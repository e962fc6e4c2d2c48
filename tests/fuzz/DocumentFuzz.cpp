// The whole native document, read as opening its file reads it.
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

#include "AlertSink.h"
#include "AppResources.h"
#include "DETException.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "PString.h"
#include "SceneFuzzSupport.h"
#include "Screen.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "VLApplication.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "translate/D4TTranslationContext.h"
#include "translate/D4TTranslator.h"

namespace vlfuzz {
namespace {

// A document is made under the application, which needs the program's resources and a screen;
// one application serves every input, and its windows go with it at exit.
VLApplication* Application() {
  struct Program {
    VLApplication* application = nullptr;
    Program() {
      vlres::InstallApplicationResources();
      vlui::InitScreen();
      InstallNativeDocument();
      application = new VLApplication;
      application->IVLApplication();
    }
    ~Program() {
      delete application;
      vlui::ShutdownScreen();
    }
  };
  static Program program;
  return program.application;
}

// Reads the text into a freshly initialised document through the stream over that buffer; true
// when the whole text was taken. `stoppedAt` is where reading stopped.
bool ReadFrom(std::streambuf* buffer, Owned<VLDocument>* document, long* stoppedAt) {
  document->reset(static_cast<VLDocument*>(gNativeDocumentMaker()));
  (*document)->InitNewDocument(Application(), true, 0);
  (*document)->BeginReading();
  std::istream in(buffer);
  (*document)->Read(in);
  const bool failed = in.fail() || in.bad();
  in.clear();
  *stoppedAt = long(in.tellg());
  if (failed) {
    // The file open alert quotes the place; the reason is the reader's.
    if (!*vlcore::LastRefusal()) vlcore::NoteRefusal("reading stopped before the end of the file");
    return false;
  }
  // As opening does after a complete read.
  gPhaseCounter = (*document)->GetPhaseCounter();
  (*document)->RecomputeModelBounds();
  // Opening ends by keeping the file's snap spacing, or giving the default when the file gave
  // none (FinishSetUp, which also shows the window).
  if (!((*document)->GetSnapGridSpacing() > 0.0))
    (*document)->SetSnapGridSpacing(vltext::DefaultLength(VLDocument::kSnapGridDefault, 0.5));
  return true;
}

// Reads the text as opening a file does, from memory.
bool ReadText(const std::string& text, Owned<VLDocument>* document, long* stoppedAt) {
  vltext::MemoryTextBuffer buffer(text);
  return ReadFrom(&buffer, document, stoppedAt);
}

// The document's text, as a save writes it.
std::string WrittenText(VLDocument* document) {
  try {
    return Written([&](std::FILE* file) { document->WriteText(file, "fuzz.vl"); });
  } catch (DETException&) {
    __builtin_trap();
  }
}

// The readers take text in memory through pointers and any other stream through its buffer's
// calls: both must come to the same end, the same document and the same error.
void CompareWithStreamRead(const std::string& text, bool accepted, long stoppedAt, VLDocument* read, OSErr raised) {
  const char* refusal = vlcore::LastRefusal();  // a literal, kept
  std::stringbuf buffer(text, std::ios::in);
  Owned<VLDocument> other;
  long otherStoppedAt = -1;
  OSErr otherRaised = noErr;
  bool otherAccepted = false;
  try {
    otherAccepted = ReadFrom(&buffer, &other, &otherStoppedAt);
  } catch (DETException& error) {
    otherRaised = error.GetCode();
  }
  if (otherRaised != raised || std::string_view(refusal) != vlcore::LastRefusal()) __builtin_trap();
  if (raised == noErr && (otherAccepted != accepted || otherStoppedAt != stoppedAt)) __builtin_trap();
  if (accepted && WrittenText(read) != WrittenText(other.get())) __builtin_trap();
}

// A raised error's refusal: the reason the reader noted, or the error's code and where it raised.
Outcome Raised(const DETException& error) {
  if (*vlcore::LastRefusal()) return Refused();
  if (error.GetCode() == kDEErrorNotAValidVelmoraFile) return Refused("the file has no comment line after its version");
  if (error.GetCode() == VLDocument::kErrorNewerFile) return Refused("the file is from a newer version of the program");
  const std::string reason = "error " + std::to_string(error.GetCode()) + " raised in " + PStrToStd(gErrorMessage);
  return Refused(reason.c_str());
}

// Reading, writing and reading again take time in proportion to the text: an input that takes
// far longer has found work that grows faster than the file (groups read going down every level
// again took the cube of their depth). This thread's processor time, as the fuzzer's and the
// sanitizer's own threads run beside it, and generous for a build with sanitizers on a busy
// machine.
struct WorkBound {
  static constexpr double kBase = 1.0;        // seconds
  static constexpr double kPerByte = 100e-6;  // seconds
  double start = Now();
  std::size_t size;
  explicit WorkBound(std::size_t size) : size(size) {}
  ~WorkBound() {
    const double spent = Now() - start;
    if (WorkIsBounded() && spent > kBase + kPerByte * double(size)) {
      std::fprintf(stderr, "the document entry took %.2f s of processor time for %zu bytes\n", spent, size);
      __builtin_trap();
    }
  }
  static double Now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
  }
};

// Every object read is translated into the scene's meshes, as a scene window of the document
// does: face loops, openings and their face numbers come from the file, and the translation must
// never reach outside what the objects hold. A translation may refuse an object, never crash.
void TranslateEveryObject(VLDocument* document) {
  if (!document || !StartSceneWithElements()) return;
  VLArray* objects = document->GetObjectList();
  if (!objects) return;
  D4TTranslationContext context;
  try {
    context.Init(document->GetMaterialList());
  } catch (DETException&) {
    return;
  }
  for (long i = 1; i <= objects->GetNumItems(); ++i) {
    auto* object = dynamic_cast<VLUser3DObject*>(static_cast<VL3DObject*>(objects->PointerAt(i)));
    if (!object) continue;
    context.BeginObject();
    try {
      D4TTranslator::DoTranslationIntoMeshes(object, context.materials, &context);
    } catch (DETException&) {
    }
  }
}

}  // namespace

Outcome ReadDocument(const std::uint8_t* data, std::size_t size) {
  Application();
  const WorkBound bound(size);
  // The older-file alert takes its first item, as a user who opens it anyway; the log would grow
  // with every input.
  vlalert::ClearLog();
  // The document sets the program's units from the file.
  const KeptUnits kept;
  const std::string given(reinterpret_cast<const char*>(data), size);
  Owned<VLDocument> read;
  bool accepted = false;
  long stoppedAt = -1;
  OSErr raised = noErr;
  try {
    accepted = ReadText(given, &read, &stoppedAt);
  } catch (DETException& error) {
    raised = error.GetCode();
    CompareWithStreamRead(given, false, -1, nullptr, raised);
    return Raised(error);
  }
  CompareWithStreamRead(given, accepted, stoppedAt, read.get(), raised);
  TranslateEveryObject(read.get());
  if (!accepted) return Refused();
  // What the reader took, the writer writes; the reader takes that again, and the writer then
  // writes the same text: a save never makes a file that opens to something else.
  const std::string text = WrittenText(read.get());
  read.reset();
  Owned<VLDocument> again;
  try {
    if (!ReadText(text, &again, &stoppedAt)) __builtin_trap();
  } catch (DETException&) {
    __builtin_trap();
  }
  const std::string second = WrittenText(again.get());
  if (second != text) {
    // The first line that differs, for the finding's report.
    std::size_t at = 0;
    while (at < text.size() && at < second.size() && text[at] == second[at]) ++at;
    at = text.rfind('\n', at == 0 ? 0 : at - 1);
    at = at == std::string::npos ? 0 : at + 1;
    std::fprintf(stderr, "written once:  %s\nwritten again: %s\n", text.substr(at, text.find('\n', at) - at).c_str(),
                 second.substr(at, second.find('\n', at) - at).c_str());
    __builtin_trap();
  }
  return Accepted();
}

}  // namespace vlfuzz
