/*
 * Puts up the platform's put and open dialogs and turns a reply into a file object. A caller sets
 * the offered types first, asks for the file, checks that the reply is good, and only then has the
 * object made.
 */
#include "CFileHandler.h"

#include "CDialogDirector.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "VLANSIDataFile.h"

namespace {

const Point kDialogCorner = {10, 10};

// The dialogs count as modal while they run, as the class library's own do.
class ModalDialogScope {
 public:
  // A count rather than a flag, so a dialog that closes inside another still leaves the depth
  // above zero.
  ModalDialogScope() { ++gModalDialogDepth; }
  ~ModalDialogScope() { --gModalDialogDepth; }
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};

}  // namespace

void CFileHandler::AskForFile(FileReply* reply, ConstStringPtr defaultName, SInt16 mode) {
  if (mode == kPutFile) {
    PortOpenFileSpec(typeCount, fileTypes);
    ModalDialogScope modal;
    PortPutFile(kDialogCorner, nullptr, defaultName, nullptr, reply);
  } else if (mode == kGetFile) {
    ModalDialogScope modal;
    PortGetFile(kDialogCorner, nullptr, nullptr, 3, fileTypes, nullptr, reply);
  }
}

void CFileHandler::MakeFileObject(FileReply reply, VLANSIDataFile** file) {
  *file = new VLANSIDataFile;
  FSSpec spec;
  spec.vRefNum = reply.vRefNum;
  spec.parID = 0;
  PStrCopy(spec.name, reply.fName, 63);
  (*file)->SpecifyFSSpec(&spec);
  PortSetVol(nullptr, reply.vRefNum);
  (*file)->MakePath();
}
