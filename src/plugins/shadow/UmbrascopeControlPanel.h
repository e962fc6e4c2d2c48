// The shadow analysis's floating control panel. One panel serves every scene document: the
// plug-in instance of the active document attaches itself to it, and the panel shows that
// instance's display options, flips them when the user clicks its controls and shows or hides the
// instance's result objects. Its lower half browses the check points and shows the shade times
// of a study point: the current check point, a point picked in a scene view with the pick tool, or
// one typed into the E, S and H fields.
//
// Implemented in UmbrascopeControlPanel.cpp (panes, placement, options and commands) and
// UmbrascopeControlPanelStudyPoint.cpp (study point, shade times, check-point scroll bar); the
// sun-scale dialog it runs is in UMBSunScaleDialog.cpp.
#pragma once

#include <cstdint>

#include "CDirector.h"
#include "CTextEnvirons.h"
#include "DCEventSink.h"
#include "Q3Types.h"
#include "UMBPanelPanes.h"

class CButton;
class CCheckBox;
class CControl;
class CRadioControl;
class CScrollPane;
class CStaticText;
class UmbrascopePlugin;
namespace shadowlib {
struct UmbDms;
struct UmbInterval;
}  // namespace shadowlib

class UmbrascopeControlPanel : public CDirector, public DCEventSink {
  VL_REGISTERED_CLASS(UmbrascopeControlPanel, CDirector)

 public:
  enum Command : long {
    kApplyStudyPoint = 102,
    kSunScaleSettings = 103,
    kCheckPointsBox = 104,
    kSunScaleBox = 105,
    kPerimeterLinesBox = 106,
    kRegulationContoursBox = 107,
    kHourlyContoursBox = 108,
    kShadowOutlinesBox = 109,
    kSimpleRadio = 110,
    kCompoundRadio = 111,
    kInnerPerimeterBox = 112,
    kOuterPerimeterBox = 113,
    kViolationsOnlyBox = 114,
    kShowOptions = 200,
  };
  static constexpr SInt16 kWindowID = 7001;
  static constexpr SInt16 kPickIcon = 7000;
  static constexpr SInt16 kPanelWidth = 126;
  static constexpr long kDocumentPickCommand = 10114;

  // Not subscribed and without a window until Init.
  UmbrascopeControlPanel();
  // Forgotten program-wide; leaves the broker; the window goes.
  ~UmbrascopeControlPanel() override;

  // The director under the supervisor, then the window and its panes placed beside the rectangle.
  // Throws the out-of-memory failure when a pane cannot be made; the caller disposes of the panel.
  void Init(CDirectorOwner* supervisor, const Rect& rectangle);
  // Shows the instance's options, enables the controls by its three input flags, shows the window.
  void Attach(bool geometry, bool site, bool regulation, UmbrascopePlugin* plugin);
  // Forgets the instance when it is the attached one (it is going away); the window is hidden.
  void Detach(const UmbrascopePlugin* plugin);
  UmbrascopePlugin* AttachedPlugin() const { return plugin_; }
  // Hides the window unless a plug-in dialog runs.
  void HideUnlessDialog();

  void DoCommand(long command) override;
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // Channel 2: the palettes' tool choices and the pick icon's clicks.
  void HandleEvent(const BrokerRecord& record) override;

  // Where the window goes for the rectangle and width: beside the rectangle, kept inside the
  // client area with a margin of 150 (before the position conversion).
  Point PlacementFor(const Rect& rectangle, SInt16 width, const Rect& client) const;

  // ---- Study point and shade times ----
  void ShowCurrentCheckPoint();
  void ApplyTypedPoint();
  void ShowPickedPoint(float x, float y, float z);
  void ApplyStudyPoint();
  void UpdateScrollBar();
  // 9999 and -9999 are a page (a tenth of the passing points plus one) forward and back.
  void StepCheckPoint(long step);
  static void ScrollActionProc(CControl* control, SInt16 part);
  static void ScrollThumbProc(CControl* scrollBar, long change);
  // The total as " 9:05:03" or "10:00:00".
  static void FormatTotal(const shadowlib::UmbDms& total, char* text);

  // ---- Panes, for the program's scripts and tests ----
  UMBTextEntryPane* Field(char which) const;
  CStaticText* TotalText() const { return total_; }
  UMBArrayPane* IntervalList() const { return intervals_; }
  UMBIconPaneF* PickIcon() const { return pickIcon_; }
  CScrollBar* CheckPointScrollBar() const { return scrollBar_; }
  // The option control of a command (104 to 114 and the Settings button's 103); null otherwise.
  CControl* ControlOf(long command) const;
  const PaletteToolRecord& PickTool() const { return pickTool_; }

  // Test hook: the nth pane made from now on fails as if memory ran out (0: none).
  static void FailPaneAllocation(int nth);

 private:
  void BuildPanes(const Rect& rectangle);
  void PlaceWindow(const Rect& rectangle, SInt16 width);
  void ShowOptions();
  void ResetControls(bool geometry, bool site, bool regulation);
  void FilterChange(std::uint8_t bit, long command);
  // Toggles the simple or the compound result as the Compound radio says.
  void ToggleByMethod(int simple, int compound);
  void ShowMethodPair(bool boxChecked, int shown, int hidden);
  void RunSunScaleDialog();

  // Coordinates in the model's unit, written in the document's length format (at most 14
  // characters) and read in its first unit; an unreadable field keeps the value it showed.
  void WriteCoordinate(UMBTextEntryPane* field, double value);
  float ReadCoordinate(UMBTextEntryPane* field);
  void ReadStudyPoint(float* e, float* s, float* h);
  // The library's intervals of (x, y, z) into the list and the total; (x, y, z) becomes the
  // pending study point, its shade times kept with it.
  void ShowShadeTimesAt(float x, float y, float z);
  void ShowTotal(const shadowlib::UmbDms& total);
  void GiveIntervals(const shadowlib::UmbInterval* intervals, std::uint32_t count);

  SInt16 offsetH_ = 150;
  SInt16 offsetV_ = 40;
  UmbrascopePlugin* plugin_ = nullptr;
  PaletteToolRecord pickTool_;
  UMBTextEntryPane* eField_ = nullptr;
  UMBTextEntryPane* sField_ = nullptr;
  CCheckBox* sunScaleBox_ = nullptr;
  CButton* settingsButton_ = nullptr;
  CCheckBox* checkPointsBox_ = nullptr;
  CCheckBox* outlinesBox_ = nullptr;
  CCheckBox* hourlyBox_ = nullptr;
  CCheckBox* regulationBox_ = nullptr;
  CCheckBox* perimeterBox_ = nullptr;
  CRadioControl* simpleRadio_ = nullptr;
  CRadioControl* compoundRadio_ = nullptr;
  CCheckBox* innerBox_ = nullptr;
  CCheckBox* outerBox_ = nullptr;
  CCheckBox* violationsBox_ = nullptr;
  CStaticText* total_ = nullptr;
  UMBTextEntryPane* hField_ = nullptr;
  CScrollPane* intervalScroll_ = nullptr;
  UMBArrayPane* intervals_ = nullptr;
  UMBIconPaneF* pickIcon_ = nullptr;
  UMBCheckPointScrollBar* scrollBar_ = nullptr;
  CTextEnvirons textInfo_;
  // The coordinates the fields showed last, kept for an unreadable text.
  float shown_[3] = {0, 0, 0};
};
