// The movie writer of walkthroughs: asks where to save the movie, makes the movie file with one
// video track of 'rpza' frames in a media of time scale 1, compresses each finished frame of an
// offscreen world into one sample lasting one unit, and at the end puts the media into the track
// and writes the movie (platform/media).
//
// Nothing of a movie that was not finished is left on the disk: a failure while frames are added
// or while finishing, or a writer disposed of before Finish (an exception unwinding its owner),
// removes the file being written, and a file of the chosen name that existed before stays as it
// was. The pixels of the world handed to Create are locked from Create until Finish or Dispose.
#pragma once

#include <string>

#include "CCollaborator.h"
#include "MacTypes.h"
#include "Movies.h"
#include "QuickDraw.h"
#include "StandardFile.h"

namespace vlfiles {
class SaveFolder;
}

class CQuicktimeFile : public CCollaborator {
  VL_REGISTERED_CLASS(CQuicktimeFile, CCollaborator)

 public:
  // The alert of a movie that could not be written: ^0 why, as one sentence or more.
  static constexpr SInt16 kMovieAlert = 132;
  // Shows that alert with why (empty: no more is known).
  static void TellNotWritten(const std::string& why);

  CQuicktimeFile() = default;

  // Quality 768, time scale 1, depth 32.
  void SetDefaults();

  // Asks for the file with the put-file dialog at (100, 100), proposing the default name, and
  // prepares the movie over the world's port rectangle. True when the movie is ready for frames;
  // false (pixels unlocked, nothing on the disk) when the user cancelled or the movie could not
  // be made, which alert 132 says. Raises kDEErrorNotEnoughMemory when its blocks cannot be had.
  virtual Boolean Create(ConstStringPtr defaultName, GWorldPtr world);
  // Create in two steps, for a movie written with other files whose folder is resolved once for
  // all of them: AskForFile asks as Create does and keeps the world's pixels locked, true when a
  // file was chosen (false as Create); MakeChosenFile then prepares the movie in that file, made in
  // the folder given (its path not resolved again) or, without one, in the folder its path names
  // then: the file, track and media, then the blocks; false (everything undone, alert 132) when
  // the movie services refuse; as Create otherwise.
  Boolean AskForFile(ConstStringPtr defaultName, GWorldPtr world);
  Boolean MakeChosenFile(const vlfiles::SaveFolder* folder = nullptr);
  // Prepares the movie in the file `file` names (a file there is replaced when the movie is
  // finished), without asking, in the folder given when there is one (as MakeChosenFile); as
  // Create otherwise.
  virtual Boolean CreateAt(const FSSpec* file, GWorldPtr world, const vlfiles::SaveFolder* folder = nullptr);
  // Compresses the world's frame and adds it as one sample of duration 1. A failure is kept: the
  // frames after it are passed over and Finish shows the alert.
  virtual void AddFrame(GWorldPtr world);
  // Ends the media edits, puts the whole media into the track, writes the movie into its file
  // and closes it. A failing step shows alert 132 and the others still run; the file of a movie
  // that failed anywhere is removed instead of closed. A failure of the file itself raises
  // kDEErrorErrorWritingFile, naming the file and why. The movie is disposed of and the blocks
  // released in every case.
  virtual void Finish();
  // A movie not finished is abandoned (its file removed); the pixels unlocked; the blocks
  // released.
  void Dispose() override;

  // Whether a movie is being written (after Create answered true, before Finish).
  Boolean IsOpen() const { return movie != nullptr; }
  SInt16 GetLastError() const { return lastError; }
  const Rect& GetFrameRect() const { return frameRect; }

  SInt16 timeScale = 1;
  Rect frameRect;
  SInt16 lastError = noErr;
  SInt16 movieFileRef = 0;
  Point dialogWhere{100, 100};
  SFReply reply;
  FSSpec fileSpec;
  SInt16 resourceId = 1;
  Movie movie = nullptr;
  Track track = nullptr;
  Media media = nullptr;
  PixMapHandle pixMap = nullptr;
  Handle compressedData = nullptr;
  long maxCompressedSize = 0;
  CodecType codecType = kRoadPizzaCodecType;
  CompressorComponent codec = nullptr;
  CodecQ quality = codecNormalQuality;
  Handle imageDescription = nullptr;
  SInt16 depth = 32;

 private:
  // Locks the world's pixels and keeps its pixel map and rectangle.
  void TakePixels(GWorldPtr world);
  void UnlockPixels();
  void ReleaseBlocks();
  // Removes the file being written and disposes of the movie.
  void Abandon();
  // Shows alert 132 and remembers that the movie failed.
  void Fail(OSErr err);
  // Alert 132 for the last error: the file named and why, where the system gave a reason.
  void TellFailure() const;

  Boolean failed = false;
};
