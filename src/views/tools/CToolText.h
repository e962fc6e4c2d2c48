// The sketch text tool: at a click it asks for a text (the text-tool dialog, offering the text
// placed last) and writes it into the overlay in the program's text-tool font, style and size,
// the click on the first line's baseline, the text box starting at it (left), ending at it
// (right) or centred on it.
#pragma once

#include "TextEdit.h"
#include "tools/VL2DDrawingTools.h"

class CToolText : public VL2DDrawingTools {
  VL_REGISTERED_CLASS(CToolText, VL2DDrawingTools)

 public:
  static constexpr SInt16 kTextName = 14;
  static constexpr SInt16 kTextDialog = 3001;
  // The dialog's text item.
  static constexpr SInt16 kTextItem = 2;
  // Justifications of the program's text-tool settings.
  enum : SInt16 { kJustLeft = 0, kJustRight = 1, kJustCentre = 2 };

  CToolText() = default;

  // Undo name 14, no pen.
  virtual void IToolText(VLViewPane* pane, CBitMap* overlay);
  // The dialog, then the text placed with the current point on its first baseline; the previous
  // point is not used. Cancelled: nothing changes and the task is not changed. Raises the
  // out-of-memory failure when the backup or the text record cannot be had (nothing drawn).
  void DrawSegment(LongPt* current, LongPt* previous) override;

  // The text box of a text W wide and H high for the justification, the click Q on the first
  // baseline (ascent below the box's top).
  static LongRect TextBox(const LongPt& click, long width, long height, SInt16 ascent, SInt16 justification);
};

// Makes the text record the tool draws with (PortTENew); tests replace it to make one fail
// (null: out of memory).
extern TEHandle (*gNewSketchTextRecord)(const Rect* destRect, const Rect* viewRect);
