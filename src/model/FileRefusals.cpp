#include "FileRefusals.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "Folders.h"
#include "Resources.h"
#include "SaveTarget.h"
#include "TemporaryFile.h"
#include "WholeText.h"

namespace {

// Characters of a path a sentence shows at most: a longer one loses its beginning, so that the
// sentence keeps its end (what is wrong) within an alert's text.
constexpr std::size_t kShownPathLength = 120;
constexpr char kEllipsis = '\xC9';  // Mac Roman

// Errors by which a file system may say that a file's folder did not take it.
bool FolderMayBeAtFault(OSErr err) {
  switch (err) {
    case fnfErr: case dirNFErr: case nsvErr: case permErr: case wPrErr: case afpAccessDenied:
    case bdNamErr: case ioErr:
      return true;
    default:
      return false;
  }
}

// Whether the name is a symbolic link that leads round in a loop (or through more links than
// the system follows), as the disk shows it now.
bool LinkGoesRound(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0 && errno == ELOOP;
}

// "“name”: " and the sentence, the file named by its name, cut to what a string holds.
Str255 NamedSentence(const std::string& path, const std::string& sentence) {
  const std::string name = ShownPath(vlfiles::LeafName(path));
  return Str255(("\xD2" + name + "\xD3: " + sentence).substr(0, 255));
}

}  // namespace

std::string ShownPath(const std::string& file) {
  std::string shown = Utf8ToMacRoman(file);
  if (shown.size() > kShownPathLength) shown = kEllipsis + shown.substr(shown.size() - (kShownPathLength - 1));
  return shown;
}

Str255 FileRefusal(SInt16 item, const std::string& file, const std::string& detail) {
  Str255 text;
  PortGetListString(text, kFileRefusals, item);
  std::string sentence = PStrToStd(text);
  const std::string shown = ShownPath(file);
  if (const std::size_t at = sentence.find("^1"); at != std::string::npos) sentence.replace(at, 2, Utf8ToMacRoman(detail));
  if (const std::size_t at = sentence.find("^0"); at != std::string::npos) sentence.replace(at, 2, shown);
  return Str255(sentence.substr(0, 255));
}

Str255 NotAFileRefusal(const std::string& path, const std::string& file) {
  vlfiles::FileKind kind = vlfiles::KindOfFile(path);
  // Only a name changed since it was refused leads to a file or to nothing now.
  if (kind == vlfiles::FileKind::kNone || kind == vlfiles::FileKind::kRegular) kind = vlfiles::FileKind::kOther;
  return FileRefusal(kNotAFile, file, vlfiles::FileKindWords(kind));
}

Str255 WriteRefusal(OSErr err, const std::string& path) {
  if (err == notAFileErr) {
    vlfiles::FileKind kind = vlfiles::KindOfFile(path);
    if (kind == vlfiles::FileKind::kFolder) return FileRefusal(kTargetIsAFolder, path);
    // Only a name changed since it was refused leads to a file or to nothing now.
    if (kind == vlfiles::FileKind::kNone || kind == vlfiles::FileKind::kRegular) kind = vlfiles::FileKind::kOther;
    return FileRefusal(kNotAFileToWrite, path, vlfiles::FileKindWords(kind));
  }
  if (err == kLinkNotFollowedErr) {
    // A link on the way is named; one at the name is the file the sentence follows.
    const std::string link = vlfiles::LinkNotFollowed(path);
    if (!link.empty()) return FileRefusal(kLinkOnTheWayNotFollowed, link);
    return FileRefusal(kLinkNotFollowed, path);
  }
  if (err == kFileImmutableErr) return FileRefusal(kImmutableFile, path);
  if (err == kOthersFileErr) return FileRefusal(kOthersFileInSharedFolder, path);
  // The resources are named by their own name: the file's is said before.
  const std::string resources = vlfiles::LeafName(vlfiles::SidecarPath(path));
  if (err == kResourcesAFolderErr) return FileRefusal(kResourcesAFolder, resources);
  if (err == kResourcesImmutableErr) return FileRefusal(kResourcesImmutable, resources);
  if (err == kOthersResourcesErr) return FileRefusal(kOthersResourcesInSharedFolder, resources);
  if (err == kTemporaryReplacedErr) return FileRefusal(kTemporaryReplaced, path);
  if (err == vlfiles::kTextTooLargeErr) return FileRefusal(kTooLargeToWrite, path, BytesBound(vlfiles::kLargestTextFile));
  if (err == kNameTakenErr) return FileRefusal(kNameTaken, path);
  const std::string folder = vlfiles::ParentFolder(path);
  if (FolderMayBeAtFault(err)) {
    std::string at;
    switch (vlfiles::CheckFolder(folder, &at)) {
      case vlfiles::FolderFault::kMissing: return FileRefusal(kNoSuchFolder, at);
      case vlfiles::FolderFault::kNotAFolder: return FileRefusal(kNotAFolder, at);
      case vlfiles::FolderFault::kNoSearch: return FileRefusal(kNoSearchInFolder, at);
      case vlfiles::FolderFault::kNoWrite: return FileRefusal(kNoPermissionInFolder, at);
      case vlfiles::FolderFault::kReadOnly: return FileRefusal(kReadOnlyDisk, at);
      case vlfiles::FolderFault::kLinkLoop: return FileRefusal(kLinksInALoop, at);
      case vlfiles::FolderFault::kPathTooLong: return FileRefusal(kPathTooLong, at);
      case vlfiles::FolderFault::kNone: break;
    }
  }
  if (err == ioErr && LinkGoesRound(path)) return FileRefusal(kLinkInALoop, path);
  if (err == permErr) return FileRefusal(kNoPermissionInFolder, folder);
  if (err == wPrErr) return FileRefusal(kReadOnlyDisk, folder);
  if (err == dirNFErr) return FileRefusal(kNoSuchFolder, folder);
  if (err == dirFulErr) return FileRefusal(kNoTemporaryName, folder);
  return Str255();
}

std::string BytesBound(std::size_t bytes) {
  constexpr std::size_t kMegabyte = std::size_t(1) << 20;
  return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB" : std::to_string(bytes) + " bytes";
}

std::string TooLargeToWriteSentence(std::size_t bound) {
  return PStrToStd(FileRefusal(kTooLargeToWrite, std::string(), BytesBound(bound)));
}

std::string WriteFailureReason(OSErr err, const std::string& path) {
  const Str255 refusal = WriteRefusal(err, path);
  if (refusal.Length() > 0) return PStrToStd(refusal);
  Str255 text;
  return OSErrorText(err, text) ? PStrToStd(text) : std::string();
}

std::string PutBackFailureSentence(const vlfiles::Replacement::NotPutBackList& notPutBack) {
  std::string told;
  for (const vlfiles::Replacement::Left& left : notPutBack)
    told += "\xD2" + ShownPath(left.name) + "\xD3 could not be put back as it was" +
            (left.keptAs.empty() ? "." : "; the old one is kept as \xD2" + ShownPath(left.keptAs) + "\xD3.") + " ";
  return told;
}

std::string WriteFailureSentence(OSErr err, const std::string& path,
                                 const vlfiles::Replacement::NotPutBackList& notPutBack) {
  // Where the old files are comes first, so that a sentence cut to what an alert holds keeps it.
  return PutBackFailureSentence(notPutBack) + SystemSentence(WriteFailureReason(err, path), err);
}

Str255 NamedWriteFailure(OSErr err, const std::string& path, const vlfiles::Replacement::NotPutBackList& notPutBack) {
  return NamedSentence(path, WriteFailureSentence(err, path, notPutBack));
}

Str255 NamedTooLargeToWrite(const std::string& path, std::size_t bound) {
  return NamedSentence(path, TooLargeToWriteSentence(bound));
}

std::string AsSentence(std::string reason) {
  if (reason.empty()) return reason;
  reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
  if (reason.back() != '.') reason += ".";
  return reason;
}

std::string SystemSentence(const std::string& reason, OSErr err) {
  return reason.empty() ? "The system refused it (error " + std::to_string(err) + ")." : AsSentence(reason);
}

std::string ReadFailureSentence(OSErr err, const std::string& path) {
  // A name that leads to no file at all says what it leads to (a named pipe), which the error
  // alone cannot.
  if (err == notAFileErr) {
    const vlfiles::FileKind kind = vlfiles::KindOfFile(path);
    if (kind != vlfiles::FileKind::kNone && kind != vlfiles::FileKind::kRegular)
      return AsSentence(vlfiles::NotAFileReason(kind));
  }
  if (const char* reason = vlfiles::TextFileReason(err); *reason) return AsSentence(reason);
  Str255 text;
  return SystemSentence(OSErrorText(err, text) ? PStrToStd(text) : std::string(), err);
}

Str255 ReadRefusal(OSErr err, const std::string& path) {
  if (err == notAFileErr) return NotAFileRefusal(path, path);
  return Str255(("\xD2" + ShownPath(path) + "\xD3: " + ReadFailureSentence(err, path)).substr(0, 255));
}
