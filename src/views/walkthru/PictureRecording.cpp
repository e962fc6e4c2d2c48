#include "walkthru/PictureRecording.h"

#include "DEErrors.h"
#include "DETException.h"
#include "ImportNotice.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "Memory.h"
#include "PictFormat.h"
#include "SafeReplace.h"

namespace {

constexpr OSType kPictCreator = FourCC("ttxt");
constexpr OSType kPictType = FourCC("PICT");

}  // namespace

PictureRecording::PictureRecording(const Rect* frame) : picture_(PortOpenPicture(frame)) {}

PictureRecording::~PictureRecording() {
  if (!picture_) return;
  if (open_) PortClosePicture();
  PortKillPicture(picture_);
}

PicHandle PictureRecording::Close() {
  if (open_) PortClosePicture();
  open_ = false;
  return picture_;
}

// Replacing the whole contents leaves nothing of a longer earlier file at its end.
void WritePictFile(const std::string& path, PicHandle picture) {
  // A failure names the file and why.
  FSSpec spec;
  if (const OSErr err = PortPathToFileSpec(path.c_str(), &spec)) RefuseWriting(path, err);
  const OSErr created = PortFSpCreate(&spec, kPictCreator, kPictType);
  if (created != noErr && created != dupFNErr) RefuseWriting(path, created);
  const Handle bytes = reinterpret_cast<Handle>(picture);
  std::string contents(qdimpl::pict::kPictFileHeaderSize, '\0');
  contents.append(*bytes, std::size_t(PortHandleSize(bytes)));
  if (const OSErr err = vlfiles::ReplaceFileBytes(path, contents)) RefuseWriting(path, err);
}
