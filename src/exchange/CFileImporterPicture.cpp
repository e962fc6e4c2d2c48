// The file importer's picture import (CFileImporter.h): a PICT file's line drawing played through
// the picture import's drawing procedures (PictureImport.h) into the current object list.
#include <cstdio>
#include <cstring>
#include <string>

#include "CFileImporter.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "ObjectList.h"
#include "PictureImport.h"
#include "QuickDraw.h"
#include "Refusal.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"

namespace {

constexpr OSType kPictType = FourCC("PICT");
// A picture file is its 512-byte header and then the picture: one no longer holds no picture.
constexpr long long kPictFileHeader = 512;

// The picture's block, released however the import ends.
struct HeldPicture {
  PicHandle picture = nullptr;
  ~HeldPicture() {
    if (picture) PortKillPicture(picture);
  }
};

// The kind of picture a file of another format holds, by its first bytes; null for none known.
const char* OtherPictureFormat(std::FILE* file) {
  unsigned char head[8] = {};
  if (std::fread(head, 1, sizeof head, file) == 0) head[0] = 0;
  const auto starts = [&head](const char* magic, std::size_t n) { return std::memcmp(head, magic, n) == 0; };
  if (starts("\x89PNG\r\n\x1A\n", 8)) return "a PNG picture";
  if (starts("\xFF\xD8\xFF", 3)) return "a JPEG picture";
  if (starts("GIF8", 4)) return "a GIF picture";
  if (starts("BM", 2)) return "a BMP picture";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "a TIFF picture";
  return nullptr;
}

// Whether the file holds more than a picture file's header, its bytes counted rather than its
// size taken (a file of the system's gives none); a read that fails leaves the stream's error set.
bool HoldsMoreThanItsHeader(std::FILE* file) {
  std::rewind(file);
  char head[kPictFileHeader + 1];
  return std::fread(head, 1, sizeof head, file) == sizeof head;
}

// Why the picture could not be read, as the reader noted it.
std::string NotAPicture() {
  const std::string reason = vlcore::LastRefusal();
  return reason.empty() ? std::string("It cannot be read as a PICT picture.")
                        : "It cannot be read as a PICT picture: " + reason + ".";
}

// The objects of the import selected at the end; on a failure or a refusal they go again (a
// refused import adds nothing).
class PictureObjects {
 public:
  PictureObjects() : before_(gCurrentObjectList ? gCurrentObjectList->GetNumItems() : 0) {}
  ~PictureObjects() {
    if (!kept_) DisposeObjectsAfter(gCurrentObjectList, before_);
    gPictureObjects.clear();
  }
  PictureObjects(const PictureObjects&) = delete;
  PictureObjects& operator=(const PictureObjects&) = delete;
  void Keep() {
    for (VLUser3DObject* object : gPictureObjects) object->Select();
    kept_ = true;
  }

 private:
  long before_;
  bool kept_ = false;
};

}  // namespace

Boolean CFileImporter::ImportPicture() {
  fileTypes[0] = kPictType;
  fileTypes[1] = 0;
  FileReply reply;
  const Str255 noName;
  AskForFile(&reply, noName, kGetFile);
  if (!reply.good) return false;
  gPictureObjects.clear();
  std::string path;
  ThrowIfOSErr(vlfiles::ResolvePath(reply.vRefNum, 0, reply.fName, &path), kDEErrorErrorReadingFile);
  // Opened without waiting: a named pipe nobody writes to would hold the program.
  // A file that cannot be opened or read is named with why (a file of the system's, whose size
  // says nothing, is read to tell).
  OSErr err = noErr;
  const char* other = nullptr;
  bool longer = false, readFailed = false;
  {
    const vlfiles::HeldCStream file(vlfiles::OpenRegularStream(path, &err));
    if (!file) RefuseFile(path, err);
    // A picture of another format is told so, whatever its size.
    other = OtherPictureFormat(file.get());
    longer = HoldsMoreThanItsHeader(file.get());
    readFailed = std::ferror(file.get()) != 0;
  }
  if (readFailed) RefuseFile(path, ioErr);
  if (other) RefuseImport(path, std::string("It is ") + other + ": the picture import reads PICT pictures only.");
  if (!longer) RefuseImport(path, "It holds no picture: a PICT file's picture follows its 512-byte header.");
  // The whole picture is read and checked before anything is made: a damaged one makes nothing.
  HeldPicture held;
  vlcore::ClearRefusal();
  if (const OSErr read = PortReadPictFile(path, &held.picture)) {
    if (read == fnfErr || read == ioErr || read == notAFileErr) RefuseFile(path, read);
    RefuseImport(path, NotAPicture());
  }
  gPictureFacets = facetCount;
  PictureObjects made;
  if (PlayPictureIntoModel(held.picture) != noErr) RefuseImport(path, NotAPicture());
  if (gPictureRefused) RefuseImport(path, gPictureBudget.Refusal("picture"));
  // A picture of only text, bit images or regions, or of nothing, makes no object: told, as a
  // picture that cannot be read is.
  if (gPictureObjects.empty())
    RefuseImport(path, "The picture holds no lines, rectangles, ovals, arcs or polygons: nothing was imported.");
  made.Keep();
  return true;
}
