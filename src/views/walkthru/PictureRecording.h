// A picture recorded from what is drawn into the current port, and the PICT file it is written
// to. The walkthrough and the sun study write their frames this way.
#pragma once

#include <string>

#include "MacTypes.h"
#include "QuickDraw.h"

// A picture being recorded in the current port: closed and released on every exit.
class PictureRecording {
 public:
  explicit PictureRecording(const Rect* frame);
  ~PictureRecording();
  PictureRecording(const PictureRecording&) = delete;
  PictureRecording& operator=(const PictureRecording&) = delete;

  bool Made() const { return picture_ != nullptr; }
  // Ends the recording; the picture stays the recording's.
  PicHandle Close();

 private:
  PicHandle picture_;
  bool open_ = true;
};

// The picture file at the path: created with type 'PICT' when missing, then its whole contents
// replaced by the 512-byte leading block and the picture. Raises kDEErrorErrorWritingFile.
void WritePictFile(const std::string& path, PicHandle picture);
// The same for the file of that name in a folder resolved once for a set of files written
// together (vlfiles::SaveFolder): made and put in place through it, its path not resolved again.
void WritePictFile(const vlfiles::SaveFolder& folder, const std::string& name, PicHandle picture);
