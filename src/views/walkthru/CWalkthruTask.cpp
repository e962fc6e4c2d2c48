/*
 * Plays the script views of a list through the current view pane and captures each drawn frame
 * into a movie, numbered PICT files, or both. Do() asks for the options, switches the offscreen
 * world's depth, has the output files chosen, makes the movie file and only then renders. The two
 * write flags carry the choices from step to step: declining a file dialog clears its flag, and
 * with both clear nothing is rendered. Cleanup rests on scoped objects, so it also happens when an
 * exception leaves a step.
 */
#include "walkthru/CWalkthruTask.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CViewInfo.h"
#include "DEErrors.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "ObjectList.h"
#include "SafeReplace.h"
#include "SaveTarget.h"
#include "SettingsDialog.h"
#include "StandardFile.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "WatchCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"
#include "walkthru/CQuicktimeFile.h"
#include "walkthru/PictureRecording.h"

namespace {

constexpr SInt16 kRenderDepth = 32;
constexpr SInt16 kDitherCopy = 64;

// The pane's offscreen world at 32 bits with dithered copying while the walkthrough renders; its
// own depth and copying come back, and the pane is drawn again, however the rendering ends.
class RenderingDepth {
 public:
  // The old settings must be read before SetDepth and SetTransferMode replace them. A pane with no
  // offscreen world leaves world_ null, and then the destructor does nothing either.
  explicit RenderingDepth(VLViewPane* pane) : pane_(pane), world_(pane->offscreen) {
    if (!world_) return;
    screenDepth_ = world_->UsesScreenDepth();
    depth_ = world_->GetPixelDepth();
    mode_ = world_->GetTransferMode();
    world_->SetDepth(kRenderDepth);
    world_->SetTransferMode(kDitherCopy);
  }
  ~RenderingDepth() {
    if (!world_) return;
    // Following the screen is a mode of its own: putting back only the number in depth_ would
    // leave the world fixed at that depth.
    if (screenDepth_)
      world_->UseScreenDepth();
    else
      world_->SetDepth(depth_);
    world_->SetTransferMode(mode_);
    pane_->MarkObjectsChanged();
    pane_->Refresh();
  }
  RenderingDepth(const RenderingDepth&) = delete;
  RenderingDepth& operator=(const RenderingDepth&) = delete;

 private:
  VLViewPane* pane_;
  VLGWorldOS* world_;
  UInt8 screenDepth_ = 0;
  SInt16 depth_ = 0;
  SInt16 mode_ = 0;
};

}  // namespace

void CWalkthruTask::IWalkthruTask(SInt16 index, VLArray* list) {
  Init(index);
  views = list;
  writeMovie = 1;
  writePictFiles = 0;
}

Boolean CWalkthruTask::AskOptions() {
  SettingsDialog frame(kOptionsDialog);
  DialogPtr dialog = frame.Get();
  if (!dialog) return false;
  // The boxes toggle these copies, so Cancel leaves the task's flags as they were.
  UInt8 pict = writePictFiles, movie = writeMovie;
  SetItemCheck(dialog, kPictItem, pict);
  SetItemCheck(dialog, kMovieItem, movie);
  frame.Show();
  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit == kOKItem) {
      writePictFiles = pict;
      writeMovie = movie;
      return true;
    }
    if (hit == kPictItem) SetItemCheck(dialog, kPictItem, pict = pict ? 0 : 1);
    if (hit == kMovieItem) SetItemCheck(dialog, kMovieItem, movie = movie ? 0 : 1);
  }
}

void CWalkthruTask::Do() {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane || !views) return;
  if (!AskOptions()) return;
  // Set before AskForFile gets the offscreen world, so the movie is set up with the 32-bit one.
  // Being declared before movie, it is destroyed after it.
  RenderingDepth depth(pane);

  // Every file of the writing is chosen before any is made, so that the PICT files and a movie
  // beside them are made in their folder as it was resolved once.
  Owned<CQuicktimeFile> movie;
  if (writeMovie) {
    movie.reset(new (std::nothrow) CQuicktimeFile);
    ThrowIfNil(movie.get());
    movie->SetDefaults();
    if (!movie->AskForFile(Str255("Walkthrough Movie"), pane->offscreen ? pane->offscreen->GetWorld() : nullptr)) {
      movie.reset();
      writeMovie = 0;
    }
  }

  Str255 baseName;
  vlfiles::SaveFolder folder;
  if (writePictFiles) {
    SFReply reply;
    PortPutFile(Point{-1, -1}, Str255("PICT files to create:"), Str255("Walkthrough PICT"), nullptr, &reply);
    if (!reply.good) {
      writePictFiles = 0;
    } else {
      std::string folderPath;
      if (const OSErr err = vlfiles::ResolveFolder(reply.vRefNum, 0, &folderPath))
        RefuseFile(PStrToStd(reply.fName), err, kDEErrorErrorWritingFile);
      // The dot goes between name and number: "Walk" becomes "Walk.", and the view at position 3
      // is written as "Walk.3".
      PStrCopy(baseName, reply.fName, 255);
      PStrConcat(baseName, Str255("."));
      // Resolved once, before any file is made: a folder on its path moved or swapped for a link
      // while the files are written does not split them. Refused naming the first file.
      if (const long first = FirstScriptView())
        if (const OSErr err = folder.Resolve(folderPath))
          RefuseWriting(folderPath + "/" + PictName(baseName, first), err);
    }
  }
  if (movie) {
    // The folder is resolved only when PICT files are wanted and a script view exists; otherwise
    // the movie gets a null folder.
    const bool besidePictures =
        folder.IsResolved() && vlfiles::ParentFolder(vlfiles::PathFromSpec(movie->fileSpec)) == folder.Path();
    if (!movie->MakeChosenFile(besidePictures ? &folder : nullptr)) {
      movie.reset();
      writeMovie = 0;
    }
  }
  if (!writePictFiles && !writeMovie) return;

  RenderViews(pane, movie.get(), folder, baseName);
  if (movie) {
    movie->Finish();
    movie.reset();
  }
}

// Positions start at 1, which leaves 0 free for "none". The test matches the one in RenderViews,
// so a refusal names the first file that would be written.
long CWalkthruTask::FirstScriptView() const {
  for (long i = 1; i <= views->GetNumItems(); ++i)
    if (auto* view = static_cast<CViewInfo*>(views->PointerAt(i)); view && view->scriptView) return i;
  return 0;
}

// The number is the list position, not a running count: script views at 1 and 4 give "Walk.1" and
// "Walk.4".
std::string CWalkthruTask::PictName(ConstStringPtr baseName, long i) {
  Str255 name;
  PStrCopy(name, baseName, 255);
  PStrConcat(name, Str255(std::to_string(i)));
  std::string disk;
  if (!vlfiles::NameToDisk(PStrToStd(name), &disk)) RefuseFile(PStrToStd(name), bdNamErr, kDEErrorErrorWritingFile);
  return disk;
}

void CWalkthruTask::RenderViews(VLViewPane* pane, CQuicktimeFile* movie, const vlfiles::SaveFolder& folder,
                                ConstStringPtr baseName) {
  const Rect frame = pane->paneRect;
  pane->Prepare();
  WatchCursor watch;
  VLArray* objects = gCurrentObjectList;
  for (long i = 1; i <= views->GetNumItems(); ++i) {
    auto* view = static_cast<CViewInfo*>(views->PointerAt(i));
    if (!view || !view->scriptView) continue;
    std::string name;
    std::unique_ptr<PictureRecording> recording;
    if (writePictFiles) {
      name = PictName(baseName, i);
      // Recording starts in the current port, so the pane is prepared first; the Refresh below is
      // then what gets recorded.
      pane->Prepare();
      recording = std::make_unique<PictureRecording>(&frame);
      if (!recording->Made()) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingFile);
    }
    pane->RestoreSavedView(view);
    vltasks::RefreshObjectCount();
    for (long k = 1; objects && k <= objects->GetNumItems(); ++k)
      if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(k))) object->MarkChanged();
    pane->Refresh();
    if (recording) {
      pane->Prepare();
      // Close() lends the picture, which the recording still owns, so the reset must follow the
      // write. The pane is then drawn outside the recording, before the movie takes its frame.
      WritePictFile(folder, name, recording->Close());
      recording.reset();
      pane->Draw(&frame);
    }
    if (movie) movie->AddFrame(pane->offscreen ? pane->offscreen->GetWorld() : nullptr);
  }
}
