// The save question of a picture or image export (dialogs 6010, 6011, 6012): the size of the
// output as a percentage, a width, a height or a file size, each a radio with a number field, and
// the colour depth from a pop-up of bit counts.
//
// Items: 13/14 percent, 16/17 width, 19/20 height, 22/23 file size (radio, field), 25 the depth
// pop-up (menu 3002), 26 a framed user item.
#pragma once

#include "file/DMFileReply.h"

class DMExportPICTReply : public DMFileReply {
 public:
  static constexpr SInt16 kPercentRadio = 13, kPercentField = 14;
  static constexpr SInt16 kWidthRadio = 16, kWidthField = 17;
  static constexpr SInt16 kHeightRadio = 19, kHeightField = 20;
  static constexpr SInt16 kSizeRadio = 22, kSizeField = 23;
  static constexpr SInt16 kDepthPopup = 25, kFrameItem = 26;
  // The largest output side in pixels.
  static constexpr float kLargestSide = 32767.0f;

  // A source of width by height pixels; the largest scale keeps the output's largest side, and
  // `bound` scaled, within kLargestSide.
  DMExportPICTReply(SInt16 width, SInt16 height, SInt16 bound, OSType creator, SInt16 depth);

  const SInt16* GetTextItems() override;
  SInt16 DialogHook(SInt16 item, DialogPtr dialog) override;
  // While a number field is current: a printable key that is not a digit beeps and is refused.
  Boolean ModalFilter(DialogPtr dialog, EventRecord* event, SInt16* itemHit) override;

  OSType GetCreator() const { return creator; }
  SInt16 GetDepth() const { return depth; }
  float GetScale() const { return scale; }
  float GetLargestScale() const { return largestScale; }
  SInt16 GetSizeChoice() const { return sizeChoice; }

 private:
  void FirstCall(DialogPtr dialog);
  // A number field changed: the scale it asks for.
  void TakeField(SInt16 item, DialogPtr dialog);
  void ShowFields(DialogPtr dialog) const;
  void ShowRadios(DialogPtr dialog) const;

  OSType creator;
  SInt16 depth;
  float scale = 1.0f;
  float largestScale;
  SInt16 width, height;
  float area;
  SInt16 sizeChoice = kPercentRadio;
  // The text items of the dialog, as GetTextItems answers them: the count, then the items.
  SInt16 textItems[8] = {0};
};
