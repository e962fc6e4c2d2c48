#include "walkthru/PictureRecording.h"

#include "DEErrors.h"
#include "DETException.h"
#include "ImportNotice.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "SaveTarget.h"

namespace {

constexpr OSType kPictCreator = FourCC("ttxt");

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

// Replacing the whole contents leaves nothing of a longer earlier file at its end. The file is
// written beside its name and takes it only when complete, a new name too: nothing stands under
// the name before then. A file made for the picture is a picture file; one that was there keeps
// its own type and creator. A failure names the file and why.
void WritePictFile(const std::string& path, PicHandle picture) {
  vlfiles::Replacement::NotPutBackList notPutBack;
  if (const OSErr err = PortWritePictFile(picture, path, kPictCreator, &notPutBack))
    RefuseWriting(path, err, kDEErrorErrorWritingFile, notPutBack);
}

void WritePictFile(const vlfiles::SaveFolder& folder, const std::string& name, PicHandle picture) {
  vlfiles::Replacement::NotPutBackList notPutBack;
  if (const OSErr err = PortWritePictFile(picture, folder, name, kPictCreator, &notPutBack))
    RefuseWriting(folder.PathOf(name), err, kDEErrorErrorWritingFile, notPutBack);
}
