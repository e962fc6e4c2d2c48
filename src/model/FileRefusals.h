// Why a file could not be saved or opened, as the sentences of string list 2210 give it: each
// names the file or folder that refused, which the error code alone cannot.
#pragma once

#include <cstddef>
#include <string>

#include "MacTypes.h"
#include "PString.h"
#include "SaveTarget.h"

// String list 2210 and its items.
enum FileRefusalItem : SInt16 {
  kFileRefusals = 2210,
  kNoPermissionInFolder = 1,
  kTargetIsAFolder,
  kNoSuchFolder,
  kNotADocument,
  kFolderNotADocument,
  kDxfNotADocument,
  kDwgNotADocument,
  kNotAFolder,
  kNoSearchInFolder,
  kLinksInALoop,
  kPathTooLong,
  kNoTemporaryName,
  kTooLargeForADocument,
  kZeroByteInADocument,
  kNotAFile,
  kLinkNotFollowed,
  kLinkInALoop,
  kNotAFileToWrite,
  kImmutableFile,
  kOthersFileInSharedFolder,
  kLinkOnTheWayNotFollowed,
  kTemporaryReplaced,
  kReadOnlyDisk,
  kResourcesAFolder,
  kResourcesImmutable,
  kOthersResourcesInSharedFolder,
  kTooLargeToWrite,
  kNameTaken,
};

// A path (UTF-8) as a message shows it: in Mac Roman, and when longer than 120 characters its end
// only, after an ellipsis, so that the file's name and what follows it in the message stay.
std::string ShownPath(const std::string& file);
// Item of string list 2210 with the file or folder (a path or name, UTF-8) in place of ^0 and the
// detail, when given, in place of ^1; a path longer than 120 characters shows only its end, after
// an ellipsis.
Str255 FileRefusal(SInt16 item, const std::string& file, const std::string& detail = {});
// The sentence (kNotAFile) for a name at path that leads to no file at all (what
// vlfiles::OpenRegularFile refuses with notAFileErr), naming it as `file` (the path or its name)
// and saying what the name leads to now: "“plan.vl” is a named pipe, not a file: ...".
Str255 NotAFileRefusal(const std::string& path, const std::string& file);
// The sentence for a file that could not be written at path for the file system's error err,
// naming what refused: a folder where the file would be (notAFileErr); for an error a folder can
// cause, what keeps the file's folder from taking it as the disk shows it now (a name on its way
// missing or no folder, a folder that cannot be looked into or written, symbolic links in a loop,
// a path too long, a disk mounted read-only: vlfiles::CheckFolder), else no permission in the
// folder (permErr), a disk that takes no writing (wPrErr), a missing folder (dirNFErr) or no free
// name for a temporary file in it (dirFulErr); a link at the name, or on the way to it, that a
// save does not follow (kLinkNotFollowedErr) or that leads round in a loop (ioErr, as the disk
// shows it now); a file at the name that cannot be replaced, marked immutable
// (kFileImmutableErr) or another user's in a shared sticky folder (kOthersFileErr), and the same
// of its resources, naming them (kResourcesAFolderErr, kResourcesImmutableErr,
// kOthersResourcesErr); a temporary file whose name another file took while it was written
// (kTemporaryReplacedErr); another file put at the name while it was written (kNameTakenErr);
// a file that would have passed the bound its reader takes (vlfiles::kTextTooLargeErr, the
// bound vlfiles::kLargestTextFile). Empty for any other error, which its own text tells.
Str255 WriteRefusal(OSErr err, const std::string& path);
// Why a file could not be written at path: WriteRefusal's sentence, else the system's text of err
// ("the disk is full"); empty when neither says.
std::string WriteFailureReason(OSErr err, const std::string& path);
// Why a file could not be written at path for the system's error err, as a sentence: the folder
// or file that refused, else the error in words (WriteFailureReason: "The disk is full."); for an
// error without words "The system refused it (error N)". What this writing could not put back
// (notPutBack, from its own result: vlfiles::TemporaryFile::NotPutBack) comes first: "“._plan.cad”
// could not be put back as it was; the old one is kept as “._plan.cad.old”."
std::string WriteFailureSentence(OSErr err, const std::string& path,
                                 const vlfiles::Replacement::NotPutBackList& notPutBack = {});
// What a writing could not put back, as sentences that end with a blank ("“._plan.cad” could not
// be put back as it was; the old one is kept as “._plan.cad.old”. "); empty when nothing.
std::string PutBackFailureSentence(const vlfiles::Replacement::NotPutBackList& notPutBack);
// The sentence for a file that could not be written at path for err, naming it by its name (the
// reason names its folder where the folder is at fault): "“name”: " and WriteFailureSentence's.
Str255 NamedWriteFailure(OSErr err, const std::string& path,
                         const vlfiles::Replacement::NotPutBackList& notPutBack = {});

// A bound of bytes as a sentence gives it: "256 MB" for whole megabytes, else "4096 bytes".
std::string BytesBound(std::size_t bytes);
// The sentence for a writing that stopped because its file would have passed `bound`, the most
// its reader takes: "It would be larger than 256 MB, more than Velmora reads back: ...".
std::string TooLargeToWriteSentence(std::size_t bound);
// The same naming the file by its name: "“name”: " and TooLargeToWriteSentence's.
Str255 NamedTooLargeToWrite(const std::string& path, std::size_t bound);

// A reason as a sentence: its first letter a capital, a full stop at its end unless it has one.
// Empty stays empty.
std::string AsSentence(std::string reason);
// A reason as a sentence, or for an error without words "The system refused it (error N)."
std::string SystemSentence(const std::string& reason, OSErr err);
// Why a file could not be opened or read at path for the system's error err, as a sentence: what
// the name leads to when it leads to no file (notAFileErr: "It is a named pipe, not a file."), a
// text file past its bound or holding a zero byte (vlfiles::ReadTextFile), else the error in
// words ("The file could not be found.") or SystemSentence's.
std::string ReadFailureSentence(OSErr err, const std::string& path);
// The sentence for a file that could not be opened or read at path for err, naming it by its
// path: NotAFileRefusal's for a name that leads to no file, else "“path”: " and
// ReadFailureSentence's.
Str255 ReadRefusal(OSErr err, const std::string& path);
