// Saving and opening native documents: the file written through a temporary file beside it that
// replaces it only when complete, and a file read into a freshly initialised document.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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
#include "Cursors.h"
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
#include "VLUser3DObject.h"
#include "WholeText.h"

namespace {

// The file type of the native document, a text file of the program.
constexpr OSType kDocumentType = FourCC("TEXT");
constexpr std::streamsize kMessageLength = 255;
// A file is read a piece at a time, each looked through for a zero byte, so that a file of
// zeros is refused after its first piece rather than once it is all in memory.
constexpr std::size_t kReadPiece = std::size_t(1) << 20;
std::size_t gLargestFileForTest = 0;

// How a file cut short falls short: "its file names 2 objects, and only 1 was read before the
// file ended".
std::string ShortfallClause(SInt32 named, SInt32 read) {
  const std::string readText = read == 0 ? "none was" : "only " + Counted(read, "was", "were");
  return "its file names " + Counted(named, "object", "objects") + ", and " + readText + " read before the file ended";
}

// Whose record the last line of a file is, for the notice of a last line without its line end:
// "object 13 (an extrusion)", "object 5 (the group “outer”)" (Mac Roman, a long name cut).
std::string ObjectOfTheLastLine(SInt32 number, const VLUser3DObject& object) {
  constexpr std::size_t kShownName = 60;
  const char* kind = object.typeCode == kObjectTypeBlock        ? "block"
                     : object.typeCode == kObjectTypeGroup      ? "group"
                     : object.typeCode == kObjectTypePolyline   ? "polyline"
                     : object.typeCode == kObjectTypeExtrusion  ? "extrusion"
                     : object.typeCode == kObjectTypePolyhedron ? "polyhedron"
                                                                : "object";
  std::string name = object.name ? object.name : "";
  std::string shown;
  if (name.empty()) {
    shown = std::string(kind[0] == 'e' || kind[0] == 'o' ? "an " : "a ") + kind;
  } else {
    if (name.size() > kShownName) name = name.substr(0, kShownName - 1) + "\xC9";
    shown = std::string("the ") + kind + " \xD2" + name + "\xD3";
  }
  return "object " + GroupedNumber(number) + " (" + shown + ")";
}

// Where reading stopped, the stream's state kept (npos when it cannot be told).
std::size_t StopPosition(std::istream& in) {
  const std::ios::iostate state = in.rdstate();
  in.clear();
  const std::streampos at = vltext::Tell(in);
  in.setstate(state);
  return at < 0 ? std::string_view::npos : std::size_t(at);
}

// Whether reading that stopped at `at` stopped at the end of the file: nothing but blanks is
// left, or the start of one line that the file ends inside (a file cut short; a value that
// cannot be read in the middle of the text is damage).
bool StoppedAtTheEnd(std::string_view text, std::size_t at) {
  if (at > text.size()) return false;
  const std::string_view rest = text.substr(at);
  const std::size_t start = rest.find_first_not_of(" \t\r\n");
  return start == std::string_view::npos || rest.find_first_of("\r\n", start) == std::string_view::npos;
}

// A file's whole text, in memory: the reader notes its position before every value, which costs
// a system call on a file stream, and the readers take the characters of text in memory
// themselves. One block of the file's size, not zero-filled (PortNewFileMemory): a string grown
// as the text comes copies a large file over and over, and one sized first writes every byte
// twice. What came after the size was taken (a file that grew) is copied after it.
struct FileText {
  std::unique_ptr<char, decltype(&PortFreeFileMemory)> block{nullptr, &PortFreeFileMemory};
  std::string grown;
  std::string_view text;
};

// Whether a byte comes next; it is put back to be read.
bool PeekMore(std::FILE* file) {
  const int c = std::fgetc(file);
  if (c == EOF) return false;
  std::ungetc(c, file);
  return true;
}

// Reads the file a piece at a time into *loaded. A file larger than `largest` is refused before
// a byte of it is read, one that grows past it once it does, and one holding a zero byte (no
// document does: its text is Mac Roman, names included) at the piece that holds it: `refuse`
// raises the item of string list 2210 that says so, a drawing told as one.
void LoadText(std::FILE* file, std::size_t largest, const std::function<void(SInt16)>& refuse, FileText* loaded) {
  const auto refuseZeroIn = [&](const char* piece, std::size_t length, std::string_view head) {
    if (!std::memchr(piece, 0, length)) return;
    const SInt16 kind = VLDocument::KindOfForeignFile(head.substr(0, 256));
    refuse(kind == VLDocument::kNotADocument ? VLDocument::kZeroByteInADocument : kind);
  };
  struct stat st;
  const long long size = fstat(fileno(file), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  if (size > 0 && static_cast<unsigned long long>(size) > largest) refuse(VLDocument::kTooLargeForADocument);
  if (size > 0) {
    loaded->block.reset(PortNewFileMemory(std::size_t(size)));
    if (!loaded->block) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    char* block = loaded->block.get();
    std::size_t got = 0;
    while (got < std::size_t(size)) {
      const std::size_t n = std::fread(block + got, 1, std::min(kReadPiece, std::size_t(size) - got), file);
      vlfiles::AfterPieceForTest();
      if (n == 0) break;
      refuseZeroIn(block + got, n, std::string_view(block, got + n));
      got += n;
    }
    loaded->text = std::string_view(block, got);
  }
  // A read that filled the block has not met the end yet: the text is copied only when more came,
  // and the piece to take it in (a megabyte) is made only then.
  if (!std::ferror(file) && PeekMore(file)) {
    std::string more;
    std::string piece(kReadPiece, '\0');
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), file)) > 0;) {
      vlfiles::AfterPieceForTest();
      if (loaded->text.size() + more.size() + n > largest) refuse(VLDocument::kTooLargeForADocument);
      more.append(piece, 0, n);
      refuseZeroIn(piece.data(), n, loaded->text.empty() ? std::string_view(more) : loaded->text);
    }
    if (!more.empty()) {
      loaded->grown.reserve(loaded->text.size() + more.size());
      loaded->grown.append(loaded->text).append(more);
      loaded->text = loaded->grown;
    }
  }
  if (std::ferror(file)) ThrowIfOSErr(vlfiles::ErrFromErrno(errno != 0 ? errno : EIO), kDEErrorErrorReadingFile);
}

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
  vlfiles::Replacement::NotPutBackList notPutBack;
  // The file this save makes is a text file of the program.
  const std::size_t largest = LargestFile();
  const OSErr err = vlfiles::ReplaceFile(
      path,
      // No larger than the reader takes: a file it would refuse is never written, and the
      // writing stops at the bound rather than filling the disk first.
      [&](std::FILE* out) { return WriteWithin(out, largest, [&] { WriteText(out, path.c_str()); }); },
      vlfiles::FileCodes{kDocumentType, gApplicationSignature}, &notPutBack);
  if (err == vlfiles::kTextTooLargeErr) RefuseImport(path, TooLargeToWriteSentence(largest), kDEErrorErrorWritingModelFile);
  // The alert names the file and says why once, in words: the folder or file that refused,
  // where the error alone cannot, else the system's error, after what it could not put back.
  if (err != noErr) RefuseWriting(path, err, kDEErrorErrorWritingModelFile, notPutBack);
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
  // Saved: whatever showing the new name meets, the document is the file's and unchanged.
  dirty = false;
  SetFileSpec(&reply->sfFile);
  SetName(reply->sfFile.name);
  if (gMenuManager) gMenuManager->DisableCommand(cmdSave);
  UpdateWindowTitle();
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
  const std::string notice =
      shortfallNamed != 0 ? "is incomplete: " + ShortfallClause(shortfallNamed, shortfallRead) : lastLineNotice;
  FinishSetUp(true);
  if (notice.empty()) return;
  // Said once the document shows what was read.
  if (gProgressDialog) gProgressDialog->Hide();
  PortSetArrowCursor();
  Str255 fileName;
  GetName(fileName);
  PortSetAlertTexts(fileName, Str255(notice), nullptr, nullptr);
  PortAlert(kIncompleteFileAlert);
}

std::size_t VLDocument::LargestFile() { return gLargestFileForTest ? gLargestFileForTest : kLargestFile; }
void VLDocument::SetLargestFileForTest(std::size_t bytes) { gLargestFileForTest = bytes; }

void VLDocument::BeginReading() {
  phaseCounter = 16;
  MakeWorkingView();
}

void VLDocument::TakeShortfall(std::istream& in, std::string_view text) {
  shortfallNamed = shortfallRead = 0;
  lastLineNotice.clear();
  if (in.bad()) return;
  const std::string revertKeeps = wholeFileOnly ? " Revert to Saved reads only a whole file: the document is kept as it was." : "";
  // The writer's own files end every line, give the count on their third and end a group's
  // record with its name (LastObjectCutShort): by these a file cut at any line, and not only one
  // that names more objects than it holds, is told. Files of other makers are read as they stand.
  const bool own = WrittenByTheProgram(text);
  if (own && EndsBeforeItsCount(text))
    RefuseImport(itsFile->GetPath(),
                 "The file ends before its count of objects (its third line) is whole: it was cut short before any "
                 "of it could be read." + revertKeeps);
  bool atTheEnd = in.fail() && StoppedAtTheEnd(text, StopPosition(in));
  if (!in.fail() && own && LastObjectCutShort(text)) {
    // Without a count to tell the shortfall by (or with one it does not pass), the file is
    // refused as damaged there.
    recordInReading = lastObjectRecord;
    vltext::FailAt(in, std::streampos(std::streamoff(lastObjectRecordAt)), "the file ends inside the record");
    atTheEnd = true;
  }
  // A last line without its line end that still reads may have lost the end of its last value
  // (the last number of a "UVW:" line, a name): nothing in the text tells that from a whole line.
  const bool unended = !in.fail() && own && EndsInsideALine(text);
  // A file that names more objects than were read whole, where reading came to the end of the
  // text (between records, or inside the one the file ends in, left out), was cut short.
  if (namedObjects > 0 && (!in.fail() || atTheEnd)) {
    if (in.fail()) DropObjectCutShort();
    const SInt32 read = CountModelObjects();
    if (read < namedObjects) {
      if (wholeFileOnly) RefuseImport(itsFile->GetPath(), AsSentence(ShortfallClause(namedObjects, read)) + revertKeeps);
      shortfallNamed = namedObjects;
      shortfallRead = read;
      in.clear();
      return;
    }
  }
  if (!unended) return;
  // What was read is kept, and the line named by the object whose record it ends.
  const auto* object = lastObjectRecord >= 0 ? lastObjectMade : nullptr;
  lastLineNotice = "may be incomplete: its last line";
  if (object) lastLineNotice += ", in the record of " + ObjectOfTheLastLine(CountModelObjects(), *object) + ",";
  lastLineNotice += " has no line end, so the file may have been cut inside that line";
}

void VLDocument::ReadFile() {
  // Opened without waiting: a named pipe nobody writes to would hold the program.
  OSErr err = noErr;
  const vlfiles::HeldCStream file(vlfiles::OpenRegularStream(itsFile->GetPath(), &err));
  // The alert names the file and why (an Open's, a Revert's).
  if (err == notAFileErr) {
    Str255 fileName;
    GetName(fileName);
    RefuseAsNoFile(itsFile->GetPath(), fileName);
  }
  if (!file) RefuseFile(itsFile->GetPath(), err);
  FileText loaded;
  LoadText(file.get(), LargestFile(), [this](SInt16 kind) { RefuseAsNoDocument(kind); }, &loaded);
  const std::string_view content = loaded.text;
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
  TakeShortfall(in, content);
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
