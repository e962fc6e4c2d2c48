#include "CImportExport.h"

#include "CDialogDirector.h"
#include "DETException.h"
#include "FileTypes.h"
#include "Resources.h"
#include "StandardFile.h"

namespace {

// (-1, -1) centres a standard dialog on the screen, as the class library places its own.
const Point kCentred = {-1, -1};

// The dialogs count as modal while they run, as the class library's own do.
struct ModalDialogScope {
  ModalDialogScope() { ++gModalDialogDepth; }
  ~ModalDialogScope() { --gModalDialogDepth; }
};

}  // namespace

void CImportExport::Reset() {
  typeCount = 0;
  reply.good = false;
}

SInt16 CImportExport::AskForInputFile() {
  FileReply answer;
  {
    ModalDialogScope modal;
    PortGetFile(kCentred, nullptr, nullptr, typeCount, fileTypes, nullptr, &answer);
  }
  reply = answer;
  return 0;
}

void CImportExport::AskForOutputFile() {
  Handle prompt = PortLoadResource(FourCC("STR "), kSavePrompt);
  ThrowIfNil(prompt);
  const std::string text = vlres::ReadShortString(prompt);
  Str255 promptText{std::string_view(text)};
  const Str255 noName;
  FileReply answer;
  PortOpenFileSpec(typeCount, fileTypes);
  {
    ModalDialogScope modal;
    PortPutFile(kCentred, promptText, noName, nullptr, &answer);
  }
  reply = answer;
}
