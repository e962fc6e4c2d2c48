#include "CFileImporter.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "CProgressDialog.h"
#include "DETException.h"
#include "DXFImporter.h"
#include "Drawing.h"
#include "ExchangeOptions.h"
#include "FileHead.h"
#include "FileOps.h"
#include "FlatOutline.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "ObjectList.h"
#include "Refusal.h"
#include "Resources.h"
#include "TextRecordReader.h"
#include "Unwinding.h"
#include "VLANSIDataFile.h"
#include "WholeText.h"
#include "WatchCursor.h"

namespace {

constexpr OSType kDxfType = 0x00445846;  // a zero byte, then "DXF"
constexpr OSType kDwgType = 0x00445747;  // a zero byte, then "DWG"
constexpr SInt16 kDrawingImportMessage = 10;
// Room for any path the file system makes; a longer one is refused rather than cut.
constexpr long kPathSize = 4096;

// The progress dialog up, busy, from the start of a drawing import to its end, whichever way it
// ends; the progress function installed for the same span.
class DrawingImportProgress {
 public:
  DrawingImportProgress() : previous(gImportProgress) {
    if (gProgressDialog) {
      Str255 message;
      PortGetListString(message, kProgressStrings, kDrawingImportMessage);
      gProgressDialog->SetMessage(message);
      gProgressDialog->SetBusy();
      gProgressDialog->Show();
      gProgressDialog->Update(0.0);
    }
    gImportProgress = [](float fraction) -> std::int16_t { return CFileImporter::ShowImportProgress(fraction); };
  }
  ~DrawingImportProgress() {
    gImportProgress = previous;
    if (gProgressDialog) gProgressDialog->LetGo();
  }
  DrawingImportProgress(const DrawingImportProgress&) = delete;
  DrawingImportProgress& operator=(const DrawingImportProgress&) = delete;

 private:
  ImportProgressProc previous;
};

// The version stamp a drawing file gives for itself: a DWG file's first six bytes, a DXF file's
// $ACADVER value (looked for near its start). Empty when none is found.
std::string VersionStampOf(const std::string& path) {
  const vlfiles::HeldCStream file(vlfiles::OpenRegularStream(path));
  if (!file) return {};
  char head[4096];
  const std::string text(head, std::fread(head, 1, sizeof head, file.get()));
  if (text.compare(0, 4, "AC10") == 0) return text.substr(0, 6);
  const std::size_t variable = text.find("$ACADVER");
  if (variable == std::string::npos) return {};
  const std::size_t stamp = text.find("AC1", variable);
  return stamp == std::string::npos || stamp > variable + 32 ? std::string() : text.substr(stamp, 6);
}

// Why the toolkit did not open the drawing, as sentences: its reason, and for a file of a
// version newer than it reads, which version that is and what can be read instead.
std::string DrawingRefusal(const std::string& path) {
  std::string reason = RefusalSentence("the file is not a drawing Velmora reads");
  const std::string stamp = VersionStampOf(path);
  if (toolkit::IsNewerVersion(stamp.c_str()))
    reason += " The drawing is of " + VersionName(stamp) +
              ", newer than Velmora reads (R2.5 to R14, AC1002 to AC1014): an R14 or R12 copy of it can be read.";
  return reason;
}

// The file object of the reply, disposed of even when making its path fails.
Owned<VLANSIDataFile> FileObjectOf(CFileHandler* handler, const FileReply& reply) {
  VLANSIDataFile* made = nullptr;
  CatchFailures([&] { handler->MakeFileObject(reply, &made); },
                [&](std::exception_ptr failure) {
                  if (made) made->Dispose();
                  std::rethrow_exception(failure);
                });
  return Owned<VLANSIDataFile>(made);
}

}  // namespace

Boolean CFileImporter::ImportText() {
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x00"), kGetFile);
  if (!reply.good) return false;
  WatchCursor watch;
  Owned<VLANSIDataFile> file = FileObjectOf(this, reply);
  // Read whole and bounded, as a document is: a file that is too large or not text (a zero byte),
  // a folder, a named pipe or a file that cannot be read is refused at once, named, with why.
  std::string text;
  if (const OSErr err = vlfiles::ReadTextFile(file->GetPath(), vlfiles::kLargestTextFile, &text))
    RefuseFile(file->GetPath(), err);
  if (!gCurrentObjectList) return true;
  // Counted before anything is made: a text that makes more than one import may is refused at
  // once, with nothing added, as a drawing is. Each block and opening is an object of eight
  // corners.
  const TextRecordReader::Counts counts = TextRecordReader(text).Count();
  ImportBudget budget{objectLimit, vertexLimit};
  for (long made = 0; made < counts.blocks + counts.openings && budget.Take(8); ++made) {
  }
  if (budget.exceeded) {
    vlcore::NoteRefusal("the text makes more than one import may");
    RefuseImport(file->GetPath(), budget.Refusal("text file"));
  }
  // The list grows once for the blocks rather than a few slots at a time.
  ListGrowthScope growth(counts.blocks);
  TextRecordReader(text).ReadAll(gCurrentObjectList);
  return true;
}

Boolean CFileImporter::ImportDrawing() {
  // Drawings of both kinds are offered: the toolkit tells them apart by their first bytes.
  fileTypes[0] = kDxfType;
  fileTypes[1] = kDwgType;
  typeCount = 2;
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x00"), kGetFile);
  if (!reply.good) return false;
  std::unique_ptr<char[]> buffer(new char[kPathSize]);
  ThrowIfOSErr(PortMakeFileSpec(reply.vRefNum, 0, reply.fName, buffer.get(), kPathSize), kDEErrorErrorReadingFile);
  const std::string path(buffer.get());
  WatchCursor watch;
  ImportNotice notice;
  bool read = false;
  {
    DrawingImportProgress progress;
    std::unique_ptr<DXFImporter> importer;
    vlcore::ClearRefusal();
    try {
      importer = std::make_unique<DXFImporter>(path.c_str());
    } catch (long) {
      // Stopped while it loaded: nothing was read. Otherwise the file is named with the reason.
      if (!DXFImporter::LoadWasStopped()) RefuseImport(path, DrawingRefusal(path));
      notice.Stopped(0);
    }
    if (importer) {
      ExchangeOptions().ReadDXFOptions(importer.get());
      if (reply.fType == kDxfType) importer->outputFileKind = 1;
      importer->facetCount = facetCount;
      importer->ReadEntities(gCurrentObjectList);
      notice = importer->notice;
      if (importer->drawing && importer->drawing->newerVersion[0]) notice.NewerVersion(importer->drawing->newerVersion);
      read = true;
    }
  }
  // Told once the progress dialog is down.
  notice.Show(path);
  return read;
}

Boolean CFileImporter::ShowImportProgress(float fraction) {
  if (!gProgressDialog || !gProgressDialog->dialog) return true;
  return gProgressDialog->UpdateWhenDue(double(fraction));
}
