// Group Frame Properties: the fields filled in apply to every frame selected in the key-frame
// table; empty fields, a duration of 0 and no interpolation chosen leave the frames' values.
#pragma once

#include <deque>

#include "CWalkThruDialog.h"

class CQD3DCameraTable;
class D3MovieSequence;

class CGroupFramePropertyDialog : public CWalkThruDialog {
  VL_REGISTERED_CLASS(CGroupFramePropertyDialog, CWalkThruDialog)

 public:
  enum : SInt16 { kCountItem = 27 };
  enum : long { cmdReset = 12013 };

  CGroupFramePropertyDialog() = default;
  void IGroupFramePropertyDialog(CBureaucrat* supervisor);
};

class CGroupFramePropertyDirector : public CWalkThruDialogDirector {
  VL_REGISTERED_CLASS(CGroupFramePropertyDirector, CWalkThruDialogDirector)

 public:
  CGroupFramePropertyDirector() = default;

  // The dialog on the table's selected rows, its fields empty.
  void IGroupFramePropertyDirector(CQD3DCameraTable* table, D3MovieSequence* movie, CDirectorOwner* supervisor);

  // 100 stores into each selected frame, from the highest row to the lowest, redrawing its row,
  // then ends the dialog: a row that names no frame beeps and ends the storing there; a field
  // that does not parse passes the units library's error on (the frames stored so far keep
  // their changes). 12013 empties the fields again. The rest as a dialog director handles them.
  void DoCommand(long command) override;

  const std::deque<long>& GetRows() const { return rows; }

 protected:
  void Fill();
  void Store();

  CQD3DCameraTable* table = nullptr;
  D3MovieSequence* movie = nullptr;
  std::deque<long> rows;
};
