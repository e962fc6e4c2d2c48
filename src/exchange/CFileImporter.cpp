#include "CFileImporter.h"

#include <cstdio>
#include <memory>
#include <string>

#include "CProgressDialog.h"
#include "DETException.h"
#include "DXFImporter.h"
#include "ExchangeOptions.h"
#include "FilePaths.h"
#include "ObjectList.h"
#include "Resources.h"
#include "TextRecordReader.h"
#include "Unwinding.h"
#include "VLANSIDataFile.h"
#include "WatchCursor.h"

namespace {

constexpr OSType kDxfType = 0x00445846;  // a zero byte, then "DXF"
constexpr OSType kDwgType = 0x00445747;  // a zero byte, then "DWG"
constexpr SInt16 kDrawingImportMessage = 10;
// Room for any path the file system makes; a longer one is refused rather than cut.
constexpr long kPathSize = 4096;

struct CloseStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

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
    if (gProgressDialog) {
      gProgressDialog->Hide();
      gProgressDialog->ClearBusy();
    }
  }
  DrawingImportProgress(const DrawingImportProgress&) = delete;
  DrawingImportProgress& operator=(const DrawingImportProgress&) = delete;

 private:
  ImportProgressProc previous;
};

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
  std::unique_ptr<std::FILE, CloseStream> stream(std::fopen(file->GetPath().c_str(), "r"));
  if (!stream) ThrowIfOSErr(ioErr, kDEErrorErrorReadingFile);
  ThrowIfFileError(stream.get(), kDEErrorErrorReadingFile);
  std::string text;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0;) text.append(buffer, got);
  // The end of the file is where reading stops; only an error is a failure here.
  if (std::ferror(stream.get())) ThrowIfOSErr(ioErr, kDEErrorErrorReadingFile);
  stream.reset();
  if (gCurrentObjectList) TextRecordReader(text).ReadAll(gCurrentObjectList);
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
  std::unique_ptr<char[]> path(new char[kPathSize]);
  ThrowIfOSErr(PortMakeFileSpec(reply.vRefNum, 0, reply.fName, path.get(), kPathSize), kDEErrorErrorReadingFile);
  WatchCursor watch;
  DrawingImportProgress progress;
  std::unique_ptr<DXFImporter> importer;
  try {
    importer = std::make_unique<DXFImporter>(path.get());
  } catch (long) {
    // Not a drawing the toolkit reads: told as any file that cannot be read.
    ThrowIfOSErr(ioErr, kDEErrorErrorReadingFile);
  }
  ExchangeOptions().ReadDXFOptions(importer.get());
  if (reply.fType == kDxfType) importer->outputFileKind = 1;
  importer->facetCount = facetCount;
  importer->ReadEntities(gCurrentObjectList);
  return true;
}

Boolean CFileImporter::ShowImportProgress(float fraction) {
  if (!gProgressDialog || !gProgressDialog->dialog) return true;
  return gProgressDialog->Update(double(fraction));
}
