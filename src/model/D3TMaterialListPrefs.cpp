// The material preference file "VL Material Prefs" in the "Textures" folder, and the default set
// of text resource 255 that stands in for it when it is not there.
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "Alerts.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DateTime.h"
#include "Events.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FileRefusals.h"
#include "Folders.h"
#include "MaterialTextSource.h"
#include "Resources.h"
#include "SafeReplace.h"
#include "TextLines.h"
#include "Unwinding.h"
#include "WholeText.h"

namespace {

constexpr const char* kPrefFileName = "VL Material Prefs";
constexpr OSType kPrefFileCreator = FourCC("R*ch");
constexpr OSType kTextType = FourCC("TEXT");
constexpr std::int32_t kWriteContext = kDEErrorErrorWritingMaterialPrefFile;

using MaterialOwner = std::unique_ptr<D3TMaterial>;

// The three lines every writing puts first (WriteHeaderLines): the title, then the lines that
// begin with the version and with the moment of writing.
constexpr const char* kHeaderTitle = "# Velmora Material Preference File\n";
constexpr const char* kHeaderLeads[] = {"# Version ", "# Created at "};

// Comment lines at the top of a text: each is kept, to 255 characters, with its line end. The
// header a writing put first is left out, since the next writing writes it afresh: kept, it
// would pile up one more header at every writing.
std::string ReadHeader(vlmaterial::TextSource& source) {
  std::string header;
  std::size_t lead = std::size(kHeaderLeads);  // the written header's next line; none when at the end
  for (;;) {
    if (source.Peek() == EOF || !vlmaterial::AtComment(source)) return header;
    std::string line = vlmaterial::ReadKeptLine(source);
    if (line.empty() || line.back() != '\n') {
      // A kept line always ends its line, so that what follows it when written stays apart.
      if (line.size() >= vlmaterial::kMaxTokenLength) line.pop_back();
      line.push_back('\n');
    }
    if (line == kHeaderTitle) {
      lead = 0;
      continue;
    }
    if (lead < std::size(kHeaderLeads) && line.starts_with(kHeaderLeads[lead])) {
      ++lead;
      continue;
    }
    lead = std::size(kHeaderLeads);
    header += line;
  }
}

// The alert naming the line where reading stopped and, as its second text, why: the sentence of
// the record reader, or the failure's own message (a file that could not be read).
void ShowLineAlert(SInt16 alert, SInt32 line, const std::string& why) {
  Str255 number;
  PortNumToString(line, number);
  const Str255 reason(why.empty() ? why : " " + why);
  PortSetAlertTexts(number, reason, nullptr, nullptr);
  PortAlert(alert);
}

// The program's version as the header line shows it: a number and the short version text.
void ProgramVersion(double* number, std::string* text) {
  *number = 0.0;
  text->clear();
  vlres::VersionRecord version;
  Handle resource = PortLoadResource(FourCC("vers"), 1);
  if (!resource || !vlres::ParseVersion(resource, &version)) return;
  *number = version.major + version.minor * 0.1 + version.bugFix * 0.01;
  *text = version.shortVersion;
}

void WriteHeaderLines(std::FILE* file) {
  double version = 0.0;
  std::string versionText;
  ProgramVersion(&version, &versionText);
  DateTimeRec now;
  PortGetTime(&now);
  vltext::CheckPrint(std::fprintf(file, "%s", kHeaderTitle), kWriteContext);
  vltext::CheckPrint(std::fprintf(file, "%s%1.1f (%s)\n", kHeaderLeads[0], version, versionText.c_str()), kWriteContext);
  vltext::CheckPrint(std::fprintf(file, "%s%d/%d/%d, %d:%d\n", kHeaderLeads[1], now.year - 1900, now.month, now.day,
                                  now.hour, now.minute),
                     kWriteContext);
}

// Runs the step; a failure of that code is told, and the answer is false. Any other passes on.
bool TellingFailure(std::int32_t code, const std::function<void()>& step) {
  try {
    step();
  } catch (DETException& e) {
    if (e.GetCode() != code) throw;
    e.TellUser();
    return false;
  }
  return true;
}

}  // namespace

void D3TMaterialList::ReadPrefs() {
  if (materials->GetNumItems() > 0) {
    AddLackingPrefs();
    return;
  }
  // The document is made whatever becomes of the file: a folder or file that cannot be made,
  // read or written, or a default set that cannot be read, is reported, and the document goes on
  // with what could be read. The user's own file is never written over here.
  const auto takeDefaults = [this] {
    return TellingFailure(kDEErrorReadingApplicationResource, [this] { LoadDefaultMaterials(); });
  };
  if (!TellingFailure(kDEErrorTextureFolderNotFound, [this] { OpenPrefFile(); })) {
    takeDefaults();
    return;
  }
  // Whatever the name leads to is read, or refused naming what it is: a folder or a named pipe
  // at the name is never taken for a missing file and written over.
  if (vlfiles::KindOfFile(prefFile.GetPath()) != vlfiles::FileKind::kNone) {
    if (!TellingFailure(kDEErrorErrorReadingMaterialPrefFile, [this] { ReadPrefFile(); })) takeDefaults();
    ScanTexturesFolder();
    return;
  }
  const bool defaults = takeDefaults();
  ScanTexturesFolder();
  // A set without its defaults would become every later document's: the file is not made.
  if (defaults) TellingFailure(kDEErrorErrorWritingMaterialPrefFile, [this] { WritePrefFile(); });
}

void D3TMaterialList::AddLackingPrefs() {
  // An opened document's materials are its file's: a preference of the same name must not take
  // their place (the next save would write it, and the scene would show it). The preferences are
  // read as a new document's list reads them, so that a missing file is made of the default set
  // alone, and only the names this list lacks are taken from them.
  D3TMaterialList prefs;
  prefs.ReadPrefs();
  TakeFileBookkeeping(prefs);
  const ReadingScope reading(this);
  for (long i = 1; i <= prefs.GetCount(); ++i)
    AddOrReplace(new (std::nothrow) D3TMaterial(*prefs.GetMaterialAt(i)), false);
}

void D3TMaterialList::OpenPrefFile() {
  vlfiles::ConfigDir(true);
  const std::string folder = TexturesFolderPath();
  texturesFolderDate = GetTexturesFolderDate();
  if (texturesFolderDate == 0 && (folder.empty() || !vlfiles::MakeFolders(folder)))
    ThrowError(kDEErrorTextureFolderNotFound, Str255("D3TMaterialList::D3TMaterialList()"));
  texturesFolder = vlfiles::FolderIdForPath(folder);
  materials->texturesFolder = texturesFolder;
  FSSpec spec;
  spec.vRefNum = vlfiles::kVolumeRef;
  spec.parID = texturesFolder;
  PStrFromStd(kPrefFileName, spec.name, 63);
  prefFile.SpecifyFSSpec(&spec);
  prefFile.MakePath();
}

void D3TMaterialList::ReadPrefFile() {
  prefFile.Open(D3TMaterialPrefFile::kRead);
  // The file is closed however the reading ends, the exit to the shell included.
  const std::unique_ptr<D3TMaterialPrefFile, void (*)(D3TMaterialPrefFile*)> closing(
      &prefFile, [](D3TMaterialPrefFile* file) { file->Close(); });
  SInt32 line = 1;
  std::string why;
  CatchFailures(
      [&] {
        std::FILE* file = prefFile.GetStream();
        ReadHeaderFile(file, &line);
        const ReadingScope reading(this);
        for (;;) {
          MaterialOwner material(new D3TMaterial(this));
          if (material->Read(file, &line, &why) < 0) break;
          AddOrReplace(material.release(), true);
        }
        if (std::ferror(file)) {
          why = "The file could not be read from the disk.";
          ThrowIfOSErr(ioErr, kDEErrorErrorReadingMaterialPrefFile);
        }
      },
      [&](std::exception_ptr) {
        // The materials read so far stay.
        prefFile.Close();
        ShowLineAlert(kPrefFileDamagedAlert, line, why);
      });
  prefFile.Close();
  NoteTexturesFolderDate();
}

void D3TMaterialList::LoadDefaultMaterials() {
  std::string text;
  const OSErr err = vlmaterial::LoadApplicationText(SInt16(defaultSetResource), &text);
  if (err == resNotFound) return;
  ThrowIfOSErr(err, kDEErrorReadingApplicationResource);
  std::istringstream in(text);
  SInt32 line = 1;
  std::string why;
  CatchFailures(
      [&] {
        ReadHeaderStream(in, &line);
        const ReadingScope reading(this);
        while (!in.fail()) {
          MaterialOwner material(new D3TMaterial(this));
          material->ReadTabRecord(in, &line, &why);
          if (in.fail()) break;
          AddOrReplace(material.release(), true);
        }
      },
      [&](std::exception_ptr) { ShowLineAlert(kDefaultSetDamagedAlert, line, why); });
}

void D3TMaterialList::WritePrefFile() {
  OSErr err = noErr;
  vlfiles::Replacement::NotPutBackList notPutBack;
  try {
    if (prefFile.GetPath().empty()) OpenPrefFile();
    err = vlfiles::ReplaceFile(
        prefFile.GetPath(),
        // Read back at every start up to its bound: a list that would pass it is not written,
        // and the file stays as it was.
        [this](std::FILE* file) {
          return WriteWithin(file, D3TMaterialPrefFile::LargestFile(), [&] {
            WriteHeaderLines(file);
            if (!headerText.empty() && std::fwrite(headerText.data(), 1, headerText.size(), file) != headerText.size())
              ThrowIfOSErr(ioErr, kWriteContext);
            for (long i = 1; i <= materials->GetNumItems(); ++i) materials->MaterialAt(i)->WritePrefLine(file);
          });
        },
        vlfiles::FileCodes{kTextType, kPrefFileCreator}, &notPutBack);
  } catch (const CException& e) {
    NoteTexturesFolderDate();
    RethrowAsDETException(e, kWriteContext);
  }
  NoteTexturesFolderDate();
  // Told in words, naming the file: what refused it (its folder, the disk, its name taken).
  if (err == vlfiles::kTextTooLargeErr)
    ThrowError(kWriteContext, NamedTooLargeToWrite(prefFile.GetPath(), D3TMaterialPrefFile::LargestFile()));
  if (err != noErr) ThrowError(kWriteContext, NamedWriteFailure(err, prefFile.GetPath(), notPutBack));
}

void D3TMaterialList::ReadHeaderFile(std::FILE* file, SInt32* lineNumber) {
  vlmaterial::FileSource source(file, *lineNumber);
  headerText = ReadHeader(source);
  *lineNumber = source.Line();
}

void D3TMaterialList::ReadHeaderStream(std::istream& in, SInt32* lineNumber) {
  vlmaterial::StreamSource source(in, *lineNumber);
  headerText = ReadHeader(source);
  *lineNumber = source.Line();
}
