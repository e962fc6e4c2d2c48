// The sun scale's settings dialog, opened by the control panel's Settings button: ring count, ring
// spacing (a length), time step in minutes and the two renderings (lines, filled), of which one
// always stays on. OK refuses, with a beep, values the sun scale cannot take.
#pragma once

#include <cstdint>

#include "CDLOGDirector.h"

class CView;
class DPPlugin;

class TSunScaleDialogDirector : public CDLOGDirector {
  VL_REGISTERED_CLASS(TSunScaleDialogDirector, CDLOGDirector)

 public:
  enum : SInt16 {
    kDialogID = 7010,
    kRingsItem = 3,
    kSpacingItem = 4,
    kStepItem = 5,
    kLinesItem = 12,
    kFilledItem = 13,
  };
  enum : long { kOK = 100, kCancel = 101, kFilledCommand = 102, kLinesCommand = 103 };

  struct Values {
    std::int32_t rings = 0;
    double spacing = 0;  // in the model's unit
    double stepMinutes = 0;
    bool lines = false;
    bool filled = false;
  };

  // `owner` reads the spacing in its document's units.
  explicit TSunScaleDialogDirector(DPPlugin& owner) : owner_(owner) {}

  void DoCommand(long command) override;
  // The items' values; false (nothing read) when the ring count is not a whole number from 0 to
  // 79, the spacing not a length or the step not a number from 1 to 60.
  bool Read(Values* values);
  // Texts right-aligned: "%ld", the spacing in the document's length format (at most 11
  // characters), "%5.0d"; the two boxes.
  void Fill(const Values& values);

 private:
  CView* Item(SInt16 item) const;
  bool Checked(SInt16 item) const;
  void Check(SInt16 item);

  DPPlugin& owner_;
};
