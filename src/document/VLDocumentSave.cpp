// Saving and opening native documents: the file written through a temporary file beside it that
// replaces it only when complete, and a file read into a freshly initialised document.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "Alerts.h"
#include "BulkMemory.h"
#include "CApplication.h"
#include "CMenuManager.h"
#include "CPreferences.h"
#include "CProgressDialog.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "FileOps.h"
#include "FileRefusals.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "Refusal.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "VLANSIDataFile.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLProgramSettings.h"

namespace {

// The file type of the native document, a text file of the program.
constexpr OSType kDocumentType = FourCC("TEXT");
constexpr std::streamsize kMessageLength = 255;

// An error of the save road leaves with the context of the model file.
[[noreturn]] void RethrowAsWriteError() {
  try {
    throw;
  } catch (DETException& e) {
    e.SetContext(kDEErrorErrorWritingModelFile);
    throw;
  }
}

}  // namespace

// ---- Saving ----

void VLDocument::SaveTo(VLANSIDataFile* file) {
  const std::string path = file->GetPath();
  const OSErr err = vlfiles::ReplaceFile(path, [&](std::FILE* out) {
    try {
      WriteText(out, path.c_str());
    } catch (DETException& e) {
      // A write that failed: the replacement knows why (a full disk, say) from the file's error.
      if (e.GetOSError() == ioErr) return OSErr(ioErr);
      throw;
    }
    return OSErr(noErr);
  });
  // The alert names the file and says why once, in words: the folder or file that refused,
  // where the error alone cannot, else the system's error.
  if (err != noErr) RefuseWriting(path, err, kDEErrorErrorWritingModelFile);
  // A file made by this save is a text file of the program.
  FSSpec spec;
  file->GetFSSpec(&spec);
  FInfo info;
  if (PortFSpGetFInfo(&spec, &info) == noErr) {
    info.fdType = kDocumentType;
    info.fdCreator = gApplicationSignature;
    PortFSpSetFInfo(&spec, &info);
  }
}

Boolean VLDocument::DoSaveFileAs() {
  // The document is written only in its own format: the dialog offers that type, and a name
  // given without an extension takes the type's.
  PortOpenFileSpec(1, &kDocumentType);
  return VLAbstractDocument::DoSaveFileAs();
}

Boolean VLDocument::DoSave() {
  if (!itsFile) return DoSaveFileAs();
  try {
    SaveTo(itsFile);
  } catch (...) {
    RethrowAsWriteError();
  }
  // Only a written file clears the changed flag.
  dirty = false;
  if (gMenuManager) gMenuManager->DisableCommand(cmdSave);
  FSSpec spec;
  itsFile->GetFSSpec(&spec);
  NotifyDependents(kFileSpecified, &spec);
  NotifyDependents(kDocumentSaved, nullptr);
  return true;
}

Boolean VLDocument::DoSaveAs(StandardFileReply* reply) {
  if (!reply || !reply->sfGood) return false;
  auto* made = new (std::nothrow) VLANSIDataFile;
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingModelFile);
  Owned<VLANSIDataFile> file(made);
  try {
    file->SpecifyFSSpec(&reply->sfFile);
    file->MakePath();
    SaveTo(file.get());
  } catch (...) {
    RethrowAsWriteError();
  }

  // The file is written: it becomes the document's, with its name.
  if (itsFile) {
    itsFile->Dispose();
  } else if (untitledNumber != 0) {
    untitledNumber = 0;
    if (VLProgramSettings* application = ProgramSettings()) application->EndNesting();
  }
  itsFile = file.release();
  SetFileSpec(&reply->sfFile);
  SetName(reply->sfFile.name);
  UpdateWindowTitle();
  dirty = false;
  if (gMenuManager) gMenuManager->DisableCommand(cmdSave);
  NotifyDependents(kFileSpecified, &reply->sfFile);
  NotifyDependents(kDocumentSaved, nullptr);
  Str255 newName(reply->sfFile.name);
  NotifyDependents(kDocumentRenamed, &newName);
  return true;
}

// ---- Opening ----

void VLDocument::OpenFile(SFReply* reply) {
  ThrowIfNil(reply);
  ThrowIfNil(itsPhases);
  ProgressShown progress(VLDocument::kOpeningMessage);
  std::string path;
  ThrowIfOSErr(vlfiles::ResolvePath(reply->vRefNum, 0, reply->fName, &path), kDEErrorErrorReadingFile);
  FSSpec spec;
  if (!vlfiles::SpecFromPath(path, &spec)) ThrowIfOSErr(bdNamErr, kDEErrorErrorReadingFile);

  if (itsFile) itsFile->Dispose();
  itsFile = nullptr;
  itsFile = new (std::nothrow) VLANSIDataFile;
  ThrowIfNil(itsFile);
  itsFile->SpecifyFSSpec(&spec);
  itsFile->MakePath();
  SetFileSpec(&spec);
  SetName(spec.name);  // the older-file alert names it
  NotifyDependents(kFileSpecified, &spec);

  BeginReading();
  BuildWindow();
  ReadFile();

  if (gProgressDialog) gProgressDialog->Update(0.925);
  if (gProgressDialog) gProgressDialog->Update(0.975);
  if (gProgressDialog) gProgressDialog->Update(1.0);
  FinishSetUp(true);
}

void VLDocument::BeginReading() {
  phaseCounter = 16;
  MakeWorkingView();
}

void VLDocument::ReadFile() {
  std::error_code ignored;
  if (std::filesystem::is_directory(itsFile->GetPath(), ignored)) RefuseAsNoDocument(kFolderNotADocument);
  std::ifstream file(itsFile->GetPath(), std::ios::binary);
  // The alert names the file and why (an Open's, a Revert's).
  if (!file) RefuseFile(itsFile->GetPath(), vlfiles::ErrFromErrno(errno != 0 ? errno : EIO));
  // Read from memory: the reader notes its position before every value, which costs a system
  // call on a file stream, and the readers take the characters of text in memory themselves.
  // One block of the file's size, not zero-filled (PortNewFileMemory): a string grown as the text
  // comes copies a large file over and over, and one sized first writes every byte twice.
  std::unique_ptr<char, decltype(&PortFreeFileMemory)> whole(nullptr, &PortFreeFileMemory);
  std::string_view content;
  std::string grown;
  // A file that cannot seek (a pipe) has no size to take: it is read as it comes.
  const std::streamoff size = file.seekg(0, std::ios::end) ? std::streamoff(file.tellg()) : -1;
  file.clear();
  file.seekg(0, std::ios::beg);
  file.clear();
  if (size > 0) {
    whole.reset(PortNewFileMemory(std::size_t(size)));
    if (!whole) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    file.read(whole.get(), size);
    content = std::string_view(whole.get(), std::size_t(file.gcount()));
  }
  // The file may have grown since its size was taken: the rest comes after. A read that filled
  // the block leaves the stream good; the text is copied only when more did come.
  if (file.good()) {
    std::ostringstream rest;
    rest << file.rdbuf();
    std::string more = std::move(rest).str();
    if (!more.empty()) {
      grown.reserve(content.size() + more.size());
      grown.append(content).append(more);
      content = grown;
    }
  }
  if (file.bad()) ThrowIfOSErr(vlfiles::ErrFromErrno(errno != 0 ? errno : EIO), kDEErrorErrorReadingFile);
  vltext::MemoryTextBuffer buffer(content);
  std::istream in(&buffer);
  for (int axis = 0; axis < 3; ++axis) {
    readObjectsBox[axis] = kEmptyBoxMinimum;
    readObjectsBox[axis + 3] = kEmptyBoxMaximum;
  }
  readObjectsBoxWhole = true;
  struct BoxWhileReading {
    bool& whole;
    ~BoxWhileReading() { whole = false; }
  } boxWhileReading{readObjectsBoxWhole};
  vlcore::ClearRefusal();
  Read(in);
  if (in.fail() || in.bad()) {
    // Why, as the reader noted it; a stop it did not explain is at the end of the text or at
    // text of another shape than the record's.
    const std::string why = RefusalSentence(in.eof() ? "the file ends before its last record is complete"
                                                      : "the text there is not what a Velmora document holds at that place");
    // Where reading stopped, for the alert: from the first word there.
    in.clear();
    in >> std::ws;
    in.clear();
    char text[kMessageLength + 1] = {};
    in.read(text, kMessageLength);
    const std::string where(text, std::size_t(in.gcount()));
    DETException damaged(kErrorDamagedFile, Str255(where.substr(0, where.find_first_of("\r\n"))));
    PStrCopy(gErrorDetail, Str255(QuotedFileName(itsFile->GetPath()) + ": " + why));
    throw damaged;
  }
  gPhaseCounter = phaseCounter;
  if (readObjectsBoxWhole) {
    // What RecomputeModelBounds gives: the grid's box widened by every object, the objects'
    // boxes folded in first (a minimum or maximum does not depend on the order taken).
    modelBox[0] = modelBox[1] = modelBox[2] = kEmptyBoxMinimum;
    modelBox[3] = modelBox[4] = modelBox[5] = kEmptyBoxMaximum;
    if (itsViews) itsViews->ExtendBoxByGrid(modelBox);
    for (int axis = 0; axis < 3; ++axis) {
      if (readObjectsBox[axis] > readObjectsBox[axis + 3]) continue;  // no object with an extent along it
      modelBox[axis] = std::min(modelBox[axis], readObjectsBox[axis]);
      modelBox[axis + 3] = std::max(modelBox[axis + 3], readObjectsBox[axis + 3]);
    }
  } else {
    RecomputeModelBounds();
  }
}
