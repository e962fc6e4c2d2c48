// The file importer's picture import (CFileImporter.h): a PICT file's line drawing played through
// the picture import's drawing procedures (PictureImport.h) into the current object list.
#include <sys/stat.h>

#include <string>

#include "CFileImporter.h"
#include "DETException.h"
#include "FilePaths.h"
#include "PictureImport.h"
#include "QuickDraw.h"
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
  struct stat st;
  if (stat(path.c_str(), &st) != 0) ThrowIfOSErr(fnfErr, kDEErrorErrorReadingFile);
  if (st.st_size <= kPictFileHeader) return false;
  // The whole picture is read and checked before anything is made: a damaged one makes nothing.
  HeldPicture held;
  ThrowIfOSErr(PortReadPictFile(path, &held.picture), kDEErrorErrorReadingFile);
  gPictureFacets = facetCount;
  ThrowIfOSErr(PlayPictureIntoModel(held.picture), kDEErrorErrorReadingFile);
  for (VLUser3DObject* object : gPictureObjects) object->Select();
  gPictureObjects.clear();
  return true;
}
