/*
 * Writes a QuickTime movie frame by frame from offscreen pixels. TakePixels locks the source pixel
 * map and fixes the frame rectangle; MakeChosenFile then opens the movie, track, media and edit
 * session, and allocates two blocks that AddFrame reuses for each frame. Finish closes these in
 * the reverse order. State passes between the steps through the members: lastError holds the
 * latest result and failed makes later steps skip their work. Abandon, UnlockPixels and
 * ReleaseBlocks undo the setup on failure, at the end and on disposal.
 */
#include "walkthru/CQuicktimeFile.h"

#include <string>

#include "Alerts.h"
#include "DEErrors.h"
#include "DETException.h"
#include "FilePaths.h"
#include "FileRefusals.h"
#include "FileTypes.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "Resources.h"

namespace {

constexpr SInt16 kPromptStrings = 2600;
constexpr SInt16 kMoviePrompt = 10;
constexpr OSType kMovieCreator = FourCC("TVOD");
constexpr OSType kMovieType = FourCC("MooV");
constexpr SInt16 kSystemScript = 0;

}  // namespace

void CQuicktimeFile::TellNotWritten(const std::string& why) {
  PortSetAlertTexts(Str255(why), nullptr, nullptr, nullptr);
  PortAlert(kMovieAlert);
}

void CQuicktimeFile::TellFailure() const {
  const std::string path = vlfiles::PathFromSpec(fileSpec);
  if (path.empty()) return TellNotWritten("");
  // The file system's reason in words; the movie services' own errors have none.
  const std::string reason = AsSentence(WriteFailureReason(lastError, path));
  TellNotWritten(FileRefusalMessage(path, reason.empty() ? "The movie services could not make it." : reason));
}

void CQuicktimeFile::SetDefaults() {
  quality = codecNormalQuality;
  timeScale = 1;
  depth = 32;
}

void CQuicktimeFile::TakePixels(GWorldPtr world) {
  dialogWhere = Point{100, 100};
  // Blocks left from an earlier movie go first, because MakeChosenFile overwrites both handles
  // without freeing them.
  ReleaseBlocks();
  pixMap = PortOffscreenPixMap(world);
  PortLockPixels(pixMap);
  codec = nullptr;
  codecType = kRoadPizzaCodecType;
  frameRect = pixMap && *pixMap ? (*pixMap)->bounds : Rect{};
}

// Clearing the handle makes a second call do nothing, so Dispose can follow Finish without
// unlocking twice.
void CQuicktimeFile::UnlockPixels() {
  if (pixMap) PortUnlockPixels(pixMap);
  pixMap = nullptr;
}

void CQuicktimeFile::ReleaseBlocks() {
  PortFreeHandle(compressedData);
  compressedData = nullptr;
  PortFreeHandle(imageDescription);
  imageDescription = nullptr;
}

Boolean CQuicktimeFile::Create(ConstStringPtr defaultName, GWorldPtr world) {
  return AskForFile(defaultName, world) && MakeChosenFile();
}

Boolean CQuicktimeFile::AskForFile(ConstStringPtr defaultName, GWorldPtr world) {
  TakePixels(world);
  lastError = PortStartMovies();
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kMoviePrompt);
  // The dialog offers the movie's type alone, whose extension a name without one takes.
  PortOpenFileSpec(1, &kMovieType);
  PortPutFile(dialogWhere, prompt, defaultName, nullptr, &reply);
  if (!reply.good) {
    UnlockPixels();
    return false;
  }
  // The services are asked once more between the dialog and the file; the answer tells nothing.
  (void)PortGetMoviesError();
  std::string path;
  OSErr err = vlfiles::ResolvePath(reply.vRefNum, 0, reply.fName, &path);
  if (err == noErr) err = PortPathToFileSpec(path.c_str(), &fileSpec);
  // A missing file is the normal case for a new name, so fnfErr passes; any other error ends the
  // attempt.
  if (err != noErr && err != fnfErr) {
    lastError = err;
    UnlockPixels();
    return false;
  }
  return true;
}

Boolean CQuicktimeFile::CreateAt(const FSSpec* file, GWorldPtr world, const vlfiles::SaveFolder* folder) {
  TakePixels(world);
  lastError = PortStartMovies();
  if (!file) {
    UnlockPixels();
    return false;
  }
  fileSpec = *file;
  // No dialog ran here, so a name left from an earlier one is cleared; Finish passes this field on
  // with the movie resource.
  reply.fName[0] = 0;
  return MakeChosenFile(folder);
}

Boolean CQuicktimeFile::MakeChosenFile(const vlfiles::SaveFolder* folder) {
  failed = false;
  lastError = folder ? PortCreateMovieFileIn(*folder, vlfiles::LeafName(vlfiles::PathFromSpec(fileSpec)), kMovieCreator,
                                             kSystemScript, createMovieFileDeleteCurFile, &movieFileRef, &movie)
                     : PortCreateMovieFile(&fileSpec, kMovieCreator, kSystemScript, createMovieFileDeleteCurFile,
                                           &movieFileRef, &movie);
  if (lastError == noErr) {
    track = PortNewMovieTrack(movie, IntToFixed(frameRect.right - frameRect.left),
                              IntToFixed(frameRect.bottom - frameRect.top), 0);
    // The track call returns a track, not an error code, so its result has to be fetched
    // separately; the media call below works the same way.
    lastError = PortGetMoviesError();
  }
  if (lastError == noErr) {
    media = PortNewTrackMedia(track, kVideoMediaType, timeScale, nullptr, 0);
    lastError = PortGetMoviesError();
  }
  if (lastError == noErr) lastError = PortBeginMediaEdits(media);
  if (lastError == noErr)
    lastError = PortGetMaxCompressionSize(pixMap, &frameRect, depth, quality, codecType, codec, &maxCompressedSize);
  // A movie the services could not set up is no movie to render into: nothing is left of it,
  // and the user, who asked for one, is told.
  if (lastError != noErr) {
    // Abandon leaves lastError and fileSpec alone, so TellFailure can still name the file and the
    // reason afterwards.
    Abandon();
    UnlockPixels();
    TellFailure();
    return false;
  }
  // Four bytes are only a start: the compressor resizes this handle to fit the description it
  // writes.
  imageDescription = PortAllocHandle(4);
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  // Sized for the worst case of this rectangle, depth and quality, so one block serves every
  // frame. If either allocation throws, the movie stays open and the pixels locked until Dispose.
  compressedData = PortAllocHandle(maxCompressedSize);
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  return true;
}

void CQuicktimeFile::AddFrame(GWorldPtr world) {
  if (!movie || failed) return;
  PixMapHandle pixels = world ? PortOffscreenPixMap(world) : pixMap;
  OSErr err = PortCompressImage(pixels, &frameRect, quality, codecType, imageDescription, *compressedData);
  if (err == noErr) {
    const auto size = UInt32(reinterpret_cast<const ImageDescription*>(*imageDescription)->dataSize);
    // Only the bytes the compressor produced are added, not the whole block: a frame of 12000
    // bytes in a block of 100000 adds 12000. Each sample is a key frame, decodable without its
    // predecessors.
    err = PortAddMediaSample(media, compressedData, 0, size, 1, imageDescription, 1, kSampleIsKeyFrame, nullptr);
  }
  if (err != noErr) {
    lastError = err;
    failed = true;
  }
}

void CQuicktimeFile::Fail(OSErr err) {
  lastError = err;
  failed = true;
  TellFailure();
}

void CQuicktimeFile::Finish() {
  if (!movie) return;
  // A frame that could not be added spoils the movie: it is said once, here.
  if (failed) TellFailure();
  if (OSErr err = PortEndMediaEdits(media); err != noErr) Fail(err);
  // The edits must have ended before this. With time scale 1 and one unit per frame, 24 frames
  // give a duration of 24, which is 24 seconds at rate 1.
  if (OSErr err = PortInsertMediaIntoTrack(track, 0, 0, PortGetMediaDuration(media), IntToFixed(1)); err != noErr)
    Fail(err);
  if (!failed) {
    const OSErr err = PortAddMovieResource(movie, movieFileRef, &resourceId, reply.fName);
    // A file error is checked before err because RefuseWriting raises; the cleanup below is then
    // left to Dispose.
    if (const OSErr fileErr = PortMovieFileError()) RefuseWriting(vlfiles::PathFromSpec(fileSpec), fileErr);
    if (err != noErr) Fail(err);
  }
  if (!failed) {
    vlfiles::Replacement::NotPutBackList notPutBack;
    const OSErr err = PortCloseMovieFile(movieFileRef, &notPutBack);
    if (const OSErr fileErr = PortMovieFileError())
      RefuseWriting(vlfiles::PathFromSpec(fileSpec), fileErr, kDEErrorErrorWritingFile, notPutBack);
    if (err != noErr) Fail(err);
  }
  // After a successful close this only frees the movie; if a step failed, the file is still open
  // and is removed here.
  Abandon();
  UnlockPixels();
  ReleaseBlocks();
}

void CQuicktimeFile::Abandon() {
  // Disposing of a movie whose file is still open removes that file.
  if (movie) PortDisposeMovie(movie);
  movie = nullptr;
  track = nullptr;
  media = nullptr;
  movieFileRef = 0;
}

void CQuicktimeFile::Dispose() {
  Abandon();
  UnlockPixels();
  ReleaseBlocks();
  CCollaborator::Dispose();
}
