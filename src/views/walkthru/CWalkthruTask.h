// The rendering of a walkthrough: each script view of a list, in order, shown in the current view
// pane and, as the user chooses in dialog 1028, written into a movie (CQuicktimeFile) and into a
// series of PICT files named after the views' positions in the list. Made by the document's
// walkthrough command and by the saved-views editor's run of the marked views; done once and
// disposed of, never kept for Undo.
//
// While it renders, the pane's offscreen world is at 32 bits a pixel with dithered copying; it
// gets its own depth and copying back, and the pane is redrawn, however the rendering ends. A
// movie writer is abandoned (its file removed) when an exception leaves the rendering.
#pragma once

#include <string>

#include "CTask.h"
#include "MacTypes.h"

namespace vlfiles {
class SaveFolder;
}

class CQuicktimeFile;
class VLArray;
class VLViewPane;

class CWalkthruTask : public CTask {
  VL_REGISTERED_CLASS(CWalkthruTask, CTask)

 public:
  static constexpr SInt16 kOptionsDialog = 1028;
  enum : SInt16 { kOKItem = 1, kCancelItem = 2, kPictItem = 3, kMovieItem = 4 };

  CWalkthruTask() = default;

  // The task with its name index over the views (not owned): movie on, PICT files off.
  void IWalkthruTask(SInt16 nameIndex, VLArray* views);
  // Dialog 1028 with the two check boxes set from the task: OK stores them and answers true,
  // Cancel answers false.
  virtual Boolean AskOptions();
  // Renders the script views into the current view pane and the chosen outputs. Nothing without
  // a pane, after Cancel, or when neither output is left once the file dialogs were answered. Both
  // files are chosen (the movie's, then the PICT files') before any is made: the PICT files, and
  // the movie when it goes beside them, are made in their folder as it was resolved once then. A
  // folder of the PICT files that cannot be found raises kDEErrorErrorWritingFile, as does a PICT
  // file that cannot be written.
  void Do() override;

  UInt8 writePictFiles = 0;
  UInt8 writeMovie = 0;
  VLArray* views = nullptr;

 private:
  // The position of the first script view of the views; 0 when there is none.
  long FirstScriptView() const;
  // The name on the disk of the PICT file of position i: the base name and i. A name no file can
  // have raises kDEErrorErrorWritingFile.
  static std::string PictName(ConstStringPtr baseName, long i);
  // Renders the script views; the PICT files go into the folder (resolved when there are any).
  void RenderViews(VLViewPane* pane, CQuicktimeFile* movie, const vlfiles::SaveFolder& folder, ConstStringPtr baseName);
};
