// The small panes of the shadow control panel: the study-point text fields, the list of shade
// intervals, the study-point pick icon and the check-point scroll bar; and the program's register
// of palette tools that plug-ins add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CArrayPane.h"
#include "CEditText.h"
#include "CScrollBar.h"
#include "VLIconPaneF.h"

class DPPlugin;
class UmbrascopeControlPanel;

// A length of the model's unit written in the owner's document's length format with the short
// unit names (so that it fits a field), cut to at most `maxChars` characters.
std::string UmbLengthText(DPPlugin& owner, double value, std::size_t maxChars);

// A tool a plug-in adds to the palettes: its id and serial number come from two program-wide
// counters starting at 7000.
struct PaletteToolRecord {
  std::int32_t toolId = -1;
  std::int32_t iconNumber = -1;
  std::int32_t serialNumber = -1;
  std::int32_t cursorId = 0;
};

// The frame's client area for documents, in screen coordinates: the screen below the menu bar.
Rect GetMDIClientRect();

// A new record (both counters advance by one), also kept in the program-wide map by tool id.
PaletteToolRecord RegisterPaletteTool(std::int32_t iconNumber, std::int32_t cursorId);
// The registered record of the tool id; null when none.
const PaletteToolRecord* FindPaletteTool(std::int32_t toolId);

// Return, Enter and Tab: the keys that apply a typed study point.
inline bool IsStudyPointKey(char key) { return key == 13 || key == 3 || key == 9; }

// A study-point field: Return, Enter and Tab go to the supervisor (the panel applies the point)
// instead of being typed.
class UMBTextEntryPane : public CEditText {
  VL_REGISTERED_CLASS(UMBTextEntryPane, CEditText)

 public:
  // The edit text, in Geneva.
  void Init(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl, SInt16 vEncl,
            SizingOption hSizing, SizingOption vSizing, SInt16 lineWidth);
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  void Draw(const Rect* area) override;
};

// The shade intervals of the study point, one row each: " 9:05:00 - 10:30:15".
class UMBArrayPane : public CArrayPane {
  VL_REGISTERED_CLASS(UMBArrayPane, CArrayPane)

 public:
  // The row's interval (array index row + 1); the text stays as it is without an array.
  void GetCellString(Cell cell, short ignored, StringPtr text);
  void GetCellText(Cell cell, StringPtr text) override { GetCellString(cell, 0, text); }
  void SetTextInfo(const TextInfoRec& info) { textEnvirons.SetTextInfo(&info); }
  // Hours (a space before one digit), two-digit minutes and seconds.
  static void AppendTime(std::int16_t hours, std::int16_t minutes, std::int16_t seconds, char* out);
};

// The study-point pick tool's icon. A click only posts the palette event with the tool id; the
// panel decides what it means.
class UMBIconPaneF : public VLIconPaneF {
  VL_REGISTERED_CLASS(UMBIconPaneF, VLIconPaneF)

 public:
  void SetTool(const PaletteToolRecord& record) { tool_ = record; }
  const PaletteToolRecord& Tool() const { return tool_; }
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  // Sticky as the palette's icons are, and the pick tool's cursor becomes current.
  void SelectIcon() override;
  void SelectSticky() { SelectIcon(); }
  void ClearSticky() { DeselectIcon(); }
  bool IsSticky() const { return IsIconSelected(); }

 private:
  PaletteToolRecord tool_;
};

// The check-point scroll bar: its arrows and page areas and its thumb step the panel's check
// points instead of scrolling a pane.
class UMBCheckPointScrollBar : public CScrollBar {
  VL_REGISTERED_CLASS(UMBCheckPointScrollBar, CScrollBar)

 public:
  void DoGoodClick(SInt16 part) override;

 protected:
  void DoTrackAction(SInt16 part) override;
};
