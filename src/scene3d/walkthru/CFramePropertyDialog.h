// Frame Properties: one key frame of a movie sequence (caption, eye and look points, duration,
// interpolation), with Previous and Next moving through the frames. Leaving a frame with
// Previous, Next or OK stores the fields into it, so Cancel drops only the edits of the frame
// shown; moving does not change the sequence's current frame.
#pragma once

#include <cstdint>

#include "CWalkThruDialog.h"

class CQD3DCameraTable;
class D3MovieSequence;

class CFramePropertyDialog : public CWalkThruDialog {
  VL_REGISTERED_CLASS(CFramePropertyDialog, CWalkThruDialog)

 public:
  enum : SInt16 {
    kCaptionItem = 10,
    kEyeXItem = 11,
    kEyeYItem = 12,
    kEyeZItem = 13,
    kLookXItem = 14,
    kLookYItem = 15,
    kLookZItem = 16,
    kDurationItem = 17,
    kNoneItem = 20,
    kCubicItem = 22,
    kNumberItem = 27,
  };
  enum : long { cmdNextFrame = 12011, cmdPreviousFrame = 12012 };

  CFramePropertyDialog() = default;
  void IFramePropertyDialog(CBureaucrat* supervisor);
};

class CFramePropertyDirector : public CWalkThruDialogDirector {
  VL_REGISTERED_CLASS(CFramePropertyDirector, CWalkThruDialogDirector)

 public:
  CFramePropertyDirector() = default;

  // The dialog filled from the frame at the position. The table (null allowed) is redrawn and
  // scrolled as the frames are edited and passed. Raises walkthrough::kNoSuchFrame when the
  // position names no frame.
  void IFramePropertyDirector(CQD3DCameraTable* table, D3MovieSequence* movie, std::int16_t position,
                              CDirectorOwner* supervisor);

  // 100 stores, redraws the frame's row and ends the dialog; 12011 and 12012 store and move to
  // the next or previous frame (round from the last to the first and back); the rest as a dialog
  // director handles them. A field that does not parse stops the storing with the units
  // library's error, the frame unchanged; a position that names no frame any more ends the
  // dialog (cancelled).
  void DoCommand(long command) override;

  std::int16_t GetPosition() const { return position; }
  CFramePropertyDialog* GetFrameDialog() const;

 protected:
  void Fill();
  void Store();
  void RedrawRow();
  // Moves by one frame, +1 or -1, storing first.
  void Move(int step);

  CQD3DCameraTable* table = nullptr;
  D3MovieSequence* movie = nullptr;
  std::int16_t position = 0;
};
