// Movie Options: the movie sequence's base time unit and interpolation rate, and its compressor
// shown on three radio buttons that cannot be changed. While the dialog exists
// gOptionsDialogOpen is set (the key-frame table then takes no other movie).
#pragma once

#include "CWalkThruDialog.h"

class D3MovieSequence;

class COptionDialog : public CWalkThruDialog {
  VL_REGISTERED_CLASS(COptionDialog, CWalkThruDialog)

 public:
  enum : SInt16 { kTimeBaseItem = 18, kRateItem = 19, kVideoItem = 24, kCinepakItem = 25, kAnimationItem = 26 };

  COptionDialog() = default;
  ~COptionDialog() override;
  void IOptionDialog(CBureaucrat* supervisor);
};

class COptionDirector : public CWalkThruDialogDirector {
  VL_REGISTERED_CLASS(COptionDirector, CWalkThruDialogDirector)

 public:
  // Base time unit and rate stay within 1 to 60; a value outside sets these.
  static constexpr std::int16_t kFallbackTimeBase = 60, kFallbackRate = 15;

  COptionDirector() = default;
  void IOptionDirector(D3MovieSequence* movie, CDirectorOwner* supervisor);

  // 100 stores, then ends the dialog: a base time unit or rate that reads as 0 (or as no
  // number) is left; the base time unit becomes the default frame duration. The compressor is
  // stored as the radios show it. The rest as a dialog director handles them.
  void DoCommand(long command) override;

 protected:
  void Fill();
  void Store();

  D3MovieSequence* movie = nullptr;
};
