/*
 * Builds the shadow analysis's control panel and turns clicks, keys and palette events into
 * changes of the attached plug-in instance. Init creates the window and panes; Attach then binds
 * an instance and fills the controls from its display options. A control's click command arrives
 * in DoCommand, which flips the matching option and shows or hides the result object. The
 * check-point filters are kept twice, as options and as bits of the check points' display mask,
 * and both have to change together. After Detach the panel has no instance, and its option
 * commands do nothing.
 */
#include "UmbrascopeControlPanel.h"

#include <algorithm>
#include <new>

#include "BrokerRecords.h"
#include "CApplication.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CDesktop.h"
#include "CPaneBorder.h"
#include "CRadioControl.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CWindow.h"
#include "DPDocument.h"
#include "EventBroker.h"
#include "PString.h"
#include "QuickDraw.h"
#include "Screen.h"
#include "TextEdit.h"
#include "UMBCheckPoints.h"
#include "UMBData.h"
#include "Q3.h"
#include "UMBSunScale.h"
#include "UmbrascopePlugin.h"
#include "VLToolPalette.h"
#include "Windows.h"
#include "base/CException.h"

namespace {

constexpr SInt16 kLine = 14;     // height of a box, a label or a field
constexpr SInt16 kGap = 3;       // between a pane and the next line
constexpr SInt16 kFieldWidth = 45;
constexpr SInt16 kWindowFont = 3;
constexpr SInt16 kFontSize = 9;
constexpr SInt16 kControlFont = 0;
constexpr SInt16 kControlFontSize = 12;
constexpr SInt16 kBorderAllSides = 15;

// Countdown for the forced failure. Set to 3, it lets two panes through, fails the third on
// reaching 0, and at 0 later panes are allocated normally again.
int gFailAtPane = 0;

// A pane of the panel; the out-of-memory failure when it cannot be allocated (or a test says so).
template <class Pane>
Pane* Made() {
  Pane* pane = nullptr;
  if (gFailAtPane == 0 || --gFailAtPane > 0) pane = new (std::nothrow) Pane;
  FailNIL(pane);
  return pane;
}

// These helpers read a pane's frame in its enclosure's coordinates, so each pane can be placed
// from the ones already built rather than from fixed positions.
SInt16 Bottom(CPane* pane) {
  LongRect frame;
  pane->GetFrameInEnclosure(&frame);
  return SInt16(frame.bottom);
}
SInt16 Right(CPane* pane) {
  LongRect frame;
  pane->GetFrameInEnclosure(&frame);
  return SInt16(frame.right);
}
SInt16 Left(CPane* pane) {
  LongRect frame;
  pane->GetFrameInEnclosure(&frame);
  return SInt16(frame.left);
}
// A pane whose bottom is at 18 puts the next line at 21.
SInt16 NextLine(CPane* pane) { return SInt16(Bottom(pane) + kGap); }

void SetChecked(CControl* control, bool on) { control->SetValue(on ? 1 : 0); }

}  // namespace

void UmbrascopeControlPanel::FailPaneAllocation(int nth) { gFailAtPane = nth; }

UmbrascopeControlPanel::UmbrascopeControlPanel() = default;

UmbrascopeControlPanel::~UmbrascopeControlPanel() {
  // The shared pointer is cleared just when it refers to this panel, so destroying another panel
  // leaves the shared one registered.
  if (UmbrascopePlugin::SharedPanel() == this) UmbrascopePlugin::ForgetControlPanel();
  if (EventBroker* broker = Broker()) broker->Unsubscribe(this);
}

void UmbrascopeControlPanel::Init(CDirectorOwner* supervisor, const Rect& rectangle) {
  CDirector::Init(supervisor);
  BuildPanes(rectangle);
}

// ---- Panes ----

void UmbrascopeControlPanel::BuildPanes(const Rect& rectangle) {
  // Subscribing comes before the first pane is made, and the destructor undoes it, so a panel
  // given up after a failed allocation still leaves the broker.
  if (EventBroker* broker = Broker()) {
    PanelEvent subscribe;
    subscribe.word = 0;
    broker->Subscribe(this, subscribe);
  }
  auto* window = Made<CWindow>();
  window->Init(kWindowID, true, gDesktop, this);
  // PlaceWindow works through itsWindow, so the window has to be handed to the director before it
  // is placed.
  SetWindow(window);
  window->SetActionClick(true);
  window->SetTitle(Str255("Umbrascope"));

  GrafPtr saved = nullptr;
  PortSavePort(&saved);
  // Prepare makes the window's port current, so the font settings go to that port; the caller's
  // port is put back straight afterwards.
  window->Prepare();
  PortTextFont(kWindowFont);
  PortTextFace(kStylePlain);
  PortTextSize(kFontSize);
  PortSetPort(saved);
  SInt16 geneva = 0;
  // The font number is looked up by name. The same record later styles the interval list, so the
  // list and the panel's text environment agree.
  PortFontNumber(Str255("Geneva"), &geneva);
  TextInfoRec info;
  info.fontNumber = geneva;
  info.theSize = kFontSize;
  info.theStyle = 0;
  info.theMode = 0;
  textInfo_.SetTextInfo(&info);

  PlaceWindow(rectangle, kPanelWidth);

  // The port is saved a second time because each width measurement makes the window's port
  // current; it is restored after the last pane.
  PortSavePort(&saved);
  // The window layer draws control titles in the system font: widths are measured in it, so
  // that no title is cut. Making a text pane changes the port's font, so it is set each time.
  const auto width = [window](const char* text) {
    window->Prepare();
    PortTextFont(kControlFont);
    PortTextSize(kControlFontSize);
    return PortStringWidth(Str255(text));
  };
  // Makes a titled control 30 wider than its measured title and ties it to the command that
  // DoCommand will receive when it is clicked. Returning the pane lets the caller store it in the
  // typed member.
  const auto box = [&](auto* pane, const char* title, SInt16 left, SInt16 top, long command) {
    pane->Init(window, this, SInt16(width(title) + 30), kLine, left, top, sizFIXEDLEFT, sizFIXEDTOP, Str255(title));
    pane->SetClickCmd(command);
    pane->Show();
    return pane;
  };
  // Label text is drawn in 9-point Geneva, while widths passed in from the width helper are
  // measured at size 12 in the control font.
  const auto label = [&](const char* text, SInt16 left, SInt16 top, SInt16 labelWidth) {
    auto* pane = Made<CStaticText>();
    pane->Init(window, this, labelWidth, kLine, left, top, sizFIXEDLEFT, sizFIXEDTOP, -1);
    pane->SetFontSize(kFontSize);
    pane->SetFontName(Str255("Geneva"));
    pane->SetTextString(Str255(text));
    return pane;
  };
  const auto field = [&](SInt16 left, SInt16 top) {
    auto* pane = Made<UMBTextEntryPane>();
    // The text is laid out in the field's width: right-aligned text of an unwrapped field would
    // stand far right of it.
    pane->Init(window, this, kFieldWidth, kLine, left, top, sizFIXEDLEFT, sizFIXEDTOP, kFieldWidth);
    pane->SetBorder(new CPaneBorder(kBorderAllSides));
    return pane;
  };
  // Once hidden and shown again, so that the window layer draws them at their places.
  const auto flash = [](CView* pane) {
    pane->Hide();
    pane->Show();
  };

  outlinesBox_ = box(Made<CCheckBox>(), "Shadow Outlines", 4, 4, kShadowOutlinesBox);
  hourlyBox_ = box(Made<CCheckBox>(), "Hourly Contours", 4, NextLine(outlinesBox_), kHourlyContoursBox);
  regulationBox_ = box(Made<CCheckBox>(), "Regulation Contours", 4, NextLine(hourlyBox_), kRegulationContoursBox);
  perimeterBox_ = box(Made<CCheckBox>(), "Perimeter Lines", 4, NextLine(regulationBox_), kPerimeterLinesBox);
  checkPointsBox_ = box(Made<CCheckBox>(), "Check Points", 4, NextLine(perimeterBox_), kCheckPointsBox);
  // The second column starts at the right edge of the Regulation Contours box, and both radio
  // buttons take their left edge from this label.
  CStaticText* method = label("Method:", Right(regulationBox_), 4, SInt16(width("Method:") + 30));
  simpleRadio_ = box(Made<CRadioControl>(), "Simple", Left(method), NextLine(method), kSimpleRadio);
  compoundRadio_ = box(Made<CRadioControl>(), "Compound", Left(method), NextLine(simpleRadio_), kCompoundRadio);
  CStaticText* study = label("Study Point:", 4, NextLine(checkPointsBox_), SInt16(width("Study Point:") + 30));
  // The E, S and H labels and fields form one row, each placed from the right edge of its
  // predecessor, so a change to kFieldWidth moves everything after it.
  const SInt16 row = NextLine(study);
  CStaticText* eLabel = label("E", 4, row, 8);
  eField_ = field(SInt16(Right(eLabel) + 3), row);
  CStaticText* sLabel = label("S", SInt16(Right(eField_) + 6), row, 8);
  sField_ = field(SInt16(Right(sLabel) + 3), row);
  CStaticText* hLabel = label("H", SInt16(Right(sField_) + 6), row, 8);
  hField_ = field(SInt16(Right(hLabel) + 3), row);
  eField_->SetWantsClicks(false);
  sField_->SetWantsClicks(false);
  hField_->SetWantsClicks(true);
  hField_->SetJustification(teFlushRight);
  // The step of 17 is kLine plus kGap, the same distance NextLine gives below a 14-high pane.
  const SInt16 shadeRow = SInt16(row + 17);
  label("Shade Times", 4, shadeRow, width("Shade Times"));
  label("=", 4, SInt16(shadeRow + 17), 5);
  total_ = label("0:00", 12, SInt16(shadeRow + 17), kFieldWidth);
  // The right edge of the H field is the right margin for the lower half: the interval list, the
  // Settings button and the scroll bar are all sized or placed from it.
  const SInt16 listRight = Right(hField_);
  intervalScroll_ = Made<CScrollPane>();
  intervalScroll_->IScrollPane(window, this, 120, 42, SInt16(listRight - 120), shadeRow, sizFIXEDLEFT, sizFIXEDTOP,
                               false, true, false);
  intervals_ = Made<UMBArrayPane>();
  intervals_->IArrayPane(intervalScroll_, this, 103, 40, 1, 1, sizFIXEDLEFT, sizFIXEDTOP);
  intervals_->SetBorder(new CPaneBorder(kBorderAllSides));
  intervals_->SetTextInfo(info);
  intervalScroll_->InstallPanorama(intervals_);

  const SInt16 iconRow = NextLine(intervalScroll_);
  // The record is kept because HandleEvent compares its toolId with incoming palette events to
  // tell this tool from the others.
  pickTool_ = RegisterPaletteTool(kPickIcon, kPickIcon);
  pickIcon_ = Made<UMBIconPaneF>();
  pickIcon_->SetTool(pickTool_);
  pickIcon_->IVLIconPaneF(window, this, 27, 20, 4, iconRow, sizFIXEDLEFT, sizFIXEDTOP, kPickIcon);
  flash(pickIcon_);
  sunScaleBox_ = box(Made<CCheckBox>(), "Sun Scale", SInt16(Right(pickIcon_) + 6), iconRow, kSunScaleBox);
  flash(sunScaleBox_);
  const SInt16 buttonWidth = SInt16(width("Sun Scale") + 10);
  settingsButton_ = Made<CButton>();
  // Right-aligned with the H field, unless the Sun Scale box reaches further.
  const SInt16 buttonLeft = std::max(SInt16(listRight - buttonWidth), SInt16(Right(sunScaleBox_) + 6));
  settingsButton_->Init(window, this, buttonWidth, kLine, buttonLeft, iconRow, sizFIXEDLEFT, sizFIXEDTOP,
                        Str255("Settings"));
  settingsButton_->SetClickCmd(kSunScaleSettings);
  flash(settingsButton_);
  violationsBox_ = box(Made<CCheckBox>(), "Violations Only", 4, NextLine(pickIcon_), kViolationsOnlyBox);
  flash(violationsBox_);
  innerBox_ = box(Made<CCheckBox>(), "Inner Perimeter", 4, NextLine(violationsBox_), kInnerPerimeterBox);
  flash(innerBox_);
  outerBox_ = box(Made<CCheckBox>(), "Outer Perimeter", 4, NextLine(innerBox_), kOuterPerimeterBox);
  flash(outerBox_);
  window->Prepare();
  scrollBar_ = Made<UMBCheckPointScrollBar>();
  scrollBar_->IScrollBar(window, this, true, SInt16(listRight - 4), 4, NextLine(outerBox_));
  scrollBar_->SetMinValue(1);
  flash(scrollBar_);
  PortSetPort(saved);
}

// The vertical place is offsetV_ alone; the rectangle affects just the horizontal one. With the
// rectangle's right edge at 300 and a width of 126, left is 450 and needs 726 of client width. A
// client edge at 700 pulls it back to 424, and one at 250 would give -26, which becomes 0.
Point UmbrascopeControlPanel::PlacementFor(const Rect& rectangle, SInt16 width, const Rect& client) const {
  SInt16 top = offsetV_;
  SInt16 left = SInt16(rectangle.right + offsetH_);
  if (client.right < left + width + offsetH_) left = SInt16(client.right - width - offsetH_);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  Point where;
  where.h = left;
  where.v = top;
  return where;
}

void UmbrascopeControlPanel::PlaceWindow(const Rect& rectangle, SInt16 width) {
  Point where = PlacementFor(rectangle, width, GetMDIClientRect());
  // The point is passed by address, so MoveTo uses the coordinates as this call leaves them.
  PortCall6317(&where);
  itsWindow->MoveTo(where.h, where.v);
  itsWindow->Show();
}

// ---- Attaching ----

void UmbrascopeControlPanel::Attach(bool geometry, bool site, bool regulation, UmbrascopePlugin* plugin) {
  // The instance has to be set first, since ShowOptions returns at once without one. ResetControls
  // clears the option controls to 0, so the second ShowOptions is needed to put the values back;
  // it also has the last word on the controls it enables or dims itself.
  plugin_ = plugin;
  ShowOptions();
  ResetControls(geometry, site, regulation);
  ShowOptions();
  if (itsWindow) itsWindow->Show();
}

void UmbrascopeControlPanel::Detach(const UmbrascopePlugin* plugin) {
  // When another instance has attached in the meantime, the departing one must not blank the
  // panel.
  if (plugin_ != plugin) return;
  plugin_ = nullptr;
  if (itsWindow) itsWindow->Hide();
}

void UmbrascopeControlPanel::HideUnlessDialog() {
  if (!UmbrascopePlugin::DialogOpen() && itsWindow) itsWindow->Hide();
}

CControl* UmbrascopeControlPanel::ControlOf(long command) const {
  switch (command) {
    case kSunScaleSettings: return settingsButton_;
    case kCheckPointsBox: return checkPointsBox_;
    case kSunScaleBox: return sunScaleBox_;
    case kPerimeterLinesBox: return perimeterBox_;
    case kRegulationContoursBox: return regulationBox_;
    case kHourlyContoursBox: return hourlyBox_;
    case kShadowOutlinesBox: return outlinesBox_;
    case kSimpleRadio: return simpleRadio_;
    case kCompoundRadio: return compoundRadio_;
    case kInnerPerimeterBox: return innerBox_;
    case kOuterPerimeterBox: return outerBox_;
    case kViolationsOnlyBox: return violationsBox_;
    default: return nullptr;
  }
}

void UmbrascopeControlPanel::ResetControls(bool geometry, bool site, bool regulation) {
  scrollBar_->Activate();
  CControl* const options[] = {sunScaleBox_,  outlinesBox_,  hourlyBox_, regulationBox_, perimeterBox_,  checkPointsBox_,
                               compoundRadio_, simpleRadio_, outerBox_,  innerBox_,      violationsBox_};
  // Every option control starts active and at 0, so the dimming below just takes away and the
  // missing inputs add up. With geometry and site but no regulation areas, the outlines, perimeter
  // lines and both method radios stay usable.
  for (CControl* control : options) {
    control->Activate();
    control->SetValue(1);
    control->SetValue(0);
  }
  const auto dim = [](std::initializer_list<CControl*> controls) {
    for (CControl* control : controls) control->Deactivate();
  };
  if (!site)
    dim({sunScaleBox_, perimeterBox_, checkPointsBox_, compoundRadio_, simpleRadio_, outerBox_, innerBox_,
         violationsBox_, scrollBar_});
  if (!geometry)
    dim({sunScaleBox_, outlinesBox_, hourlyBox_, regulationBox_, checkPointsBox_, compoundRadio_, simpleRadio_,
         outerBox_, innerBox_, violationsBox_});
  if (!regulation) dim({violationsBox_, checkPointsBox_, regulationBox_, hourlyBox_, outerBox_, innerBox_, scrollBar_});
  // The sun scale and its settings are always usable.
  sunScaleBox_->Activate();
  settingsButton_->Activate();
}

void UmbrascopeControlPanel::ShowOptions() {
  if (!plugin_) return;
  // A reference into the instance: the corrections below are written back to its options, not just
  // to the controls.
  UmbrascopePlugin::DisplayOptions& options = plugin_->Options();
  SetChecked(sunScaleBox_, options.sunScale);
  SetChecked(outlinesBox_, options.outlines);
  SetChecked(hourlyBox_, options.hourlyContours);
  SetChecked(regulationBox_, options.regulationContours);
  SetChecked(perimeterBox_, options.perimeterLines);
  SetChecked(checkPointsBox_, options.checkPoints);
  SetChecked(sunScaleBox_, options.sunScale);
  SetChecked(compoundRadio_, !options.methodSimple);
  SetChecked(simpleRadio_, options.methodSimple);

  UMBCheckPoints* points = plugin_->GetCheckPoints();
  // Changes one bit of the display mask and keeps the others: turning bit 4 off in a mask of 5
  // leaves 1. Without check points it does nothing.
  const auto setBit = [&](std::uint8_t bit, bool on) {
    if (points) points->SetDisplayMask(std::uint8_t(on ? points->DisplayMask() | bit : points->DisplayMask() & ~bit));
  };
  using R = UMBCheckPointRecord;
  SetChecked(outerBox_, options.outerPerimeter);
  setBit(R::kOuter, options.outerPerimeter);
  SetChecked(innerBox_, options.innerPerimeter);
  setBit(R::kInner, options.innerPerimeter);
  SetChecked(violationsBox_, options.violationsOnly);
  // The sense is inverted: showing violations only means that the bit for complying points is off.
  setBit(R::kComplies, !options.violationsOnly);

  // When no point lacks the complying bit, a violations filter would leave nothing to browse. The
  // option is dropped, the box dimmed and the complying points are let through again.
  if (points && points->CountWithoutAll(R::kComplies) == 0) {
    violationsBox_->SetValue(0);
    violationsBox_->Deactivate();
    setBit(R::kComplies, true);
    options.violationsOnly = false;
  } else if (plugin_->GeometryPresent() && plugin_->RegulationAreasPresent() && plugin_->SitePolygonPresent()) {
    violationsBox_->Activate();
    checkPointsBox_->Activate();
  }
  // Applies the same idea to one perimeter: with no check point carrying its bit, the box, the
  // mask bit and the option are all turned off together. Without a check-point object the option
  // is left as it is.
  const auto perimeter = [&](CCheckBox* box, std::uint8_t bit, bool& option) {
    if (points && points->CountWithAll(bit) == 0) {
      box->SetValue(0);
      box->Deactivate();
      setBit(bit, false);
      option = false;
    } else {
      box->Activate();
    }
  };
  perimeter(innerBox_, R::kInner, options.innerPerimeter);
  perimeter(outerBox_, R::kOuter, options.outerPerimeter);
  // The cursor is reset after the last mask change, and the scroll bar is brought up to date after
  // the cursor.
  if (points) points->ResetCursor();
  UpdateScrollBar();
}

// ---- Commands ----

void UmbrascopeControlPanel::ToggleByMethod(int simple, int compound) {
  // The radio's value decides, not options.methodSimple. A missing result is skipped, though the
  // callers have already flipped their option.
  const auto which = UmbrascopePlugin::Result(compoundRadio_->GetValue() ? compound : simple);
  if (UMBData* result = plugin_->GetResult(which)) result->Toggle();
}

// Swaps a simple result for its compound counterpart or the reverse. When the contour kind is
// switched off, neither is touched, so changing the method does not bring it into view.
void UmbrascopeControlPanel::ShowMethodPair(bool shownOption, int shown, int hidden) {
  if (!shownOption) return;
  if (UMBData* result = plugin_->GetResult(UmbrascopePlugin::Result(hidden))) result->Hide();
  if (UMBData* result = plugin_->GetResult(UmbrascopePlugin::Result(shown))) result->Show();
}

// Flips one perimeter filter, keeping option and mask bit in step. The references matter, because
// the nested command below can change the other option while this call is running.
void UmbrascopeControlPanel::FilterChange(std::uint8_t bit, long command) {
  UmbrascopePlugin::DisplayOptions& options = plugin_->Options();
  const bool inner = command == kInnerPerimeterBox;
  bool& option = inner ? options.innerPerimeter : options.outerPerimeter;
  const bool& other = inner ? options.outerPerimeter : options.innerPerimeter;
  CCheckBox* box = inner ? innerBox_ : outerBox_;
  UMBCheckPoints* points = plugin_->GetCheckPoints();
  if (option) {
    if (points) {
      points->SetDisplayMask(std::uint8_t(points->DisplayMask() & ~bit));
      points->ResetCursor();
    }
    // One of the two perimeters stays listed.
    if (!other) DoCommand(inner ? kOuterPerimeterBox : kInnerPerimeterBox);
  } else {
    // The box is checked in code because this branch is also reached through the nested command,
    // where the user clicked the other box.
    box->SetValue(1);
    if (points) {
      points->SetDisplayMask(std::uint8_t(points->DisplayMask() | bit));
      points->ResetCursor();
    }
  }
  option = !option;
  UpdateScrollBar();
}

void UmbrascopeControlPanel::DoCommand(long command) {
  using P = UmbrascopePlugin;
  // These two values are swallowed here and are not passed to the base class.
  if (command == -1 || command == -2) return;
  if (command == kShowOptions) {
    ShowOptions();
    CDirector::DoCommand(command);
    return;
  }
  // The commands 102 to 114 act on the attached instance; other numbers go to the base class even
  // when no instance is attached.
  if (command < kApplyStudyPoint || command > kViolationsOnlyBox) {
    CDirector::DoCommand(command);
    return;
  }
  // A panel whose instance went away has nothing to act on.
  if (!plugin_) return;
  P::DisplayOptions& options = plugin_->Options();
  switch (command) {
    case kApplyStudyPoint:
      ApplyStudyPoint();
      break;
    case kSunScaleSettings:
      RunSunScaleDialog();
      break;
    case kCheckPointsBox:
      // The option flips whether or not the result exists, so the choice is remembered without
      // one. The other toggles below follow the same pattern.
      if (UMBData* points = plugin_->GetResult(P::kCheckPoints)) points->Toggle();
      options.checkPoints = !options.checkPoints;
      break;
    case kSunScaleBox:
      if (UMBSunScale* scale = plugin_->GetSunScale()) scale->Toggle();
      options.sunScale = !options.sunScale;
      break;
    case kPerimeterLinesBox:
      if (UMBData* lines = plugin_->GetResult(P::kPerimeterLines)) lines->Toggle();
      options.perimeterLines = !options.perimeterLines;
      break;
    case kRegulationContoursBox:
      options.regulationContours = !options.regulationContours;
      ToggleByMethod(P::kRegulationContours, P::kRegulationContoursCompound);
      break;
    case kHourlyContoursBox:
      options.hourlyContours = !options.hourlyContours;
      ToggleByMethod(P::kHourlyContours, P::kHourlyContoursCompound);
      break;
    case kShadowOutlinesBox:
      options.outlines = !options.outlines;
      ToggleByMethod(P::kShadowOutlines, P::kShadowOutlinesCompound);
      break;
    case kSimpleRadio:
      // The radios set the method instead of flipping it, so choosing the same one again leaves
      // the option unchanged. Each pair is given with the result to show first and the one to hide
      // second.
      options.methodSimple = true;
      ShowMethodPair(outlinesBox_->GetValue(), P::kShadowOutlines, P::kShadowOutlinesCompound);
      ShowMethodPair(hourlyBox_->GetValue(), P::kHourlyContours, P::kHourlyContoursCompound);
      ShowMethodPair(options.regulationContours, P::kRegulationContours, P::kRegulationContoursCompound);
      break;
    case kCompoundRadio:
      options.methodSimple = false;
      ShowMethodPair(outlinesBox_->GetValue(), P::kShadowOutlinesCompound, P::kShadowOutlines);
      ShowMethodPair(hourlyBox_->GetValue(), P::kHourlyContoursCompound, P::kHourlyContours);
      ShowMethodPair(options.regulationContours, P::kRegulationContoursCompound, P::kRegulationContours);
      break;
    case kInnerPerimeterBox:
      FilterChange(UMBCheckPointRecord::kInner, command);
      break;
    case kOuterPerimeterBox:
      FilterChange(UMBCheckPointRecord::kOuter, command);
      break;
    case kViolationsOnlyBox:
      if (UMBCheckPoints* points = plugin_->GetCheckPoints()) {
        const std::uint8_t bit = UMBCheckPointRecord::kComplies;
        // The option still has its old value here: if violations only was on, the complying points
        // come back, otherwise their bit is cleared.
        points->SetDisplayMask(
            std::uint8_t(options.violationsOnly ? points->DisplayMask() | bit : points->DisplayMask() & ~bit));
        points->ResetCursor();
      }
      options.violationsOnly = !options.violationsOnly;
      // Runs after the flip, since it rebuilds controls and mask from the options and may turn the
      // new choice off again when no point is in violation.
      ShowOptions();
      break;
    default:
      CDirector::DoCommand(command);
      break;
  }
}

void UmbrascopeControlPanel::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  // The key is passed to the base class first; the typed coordinates are then applied just for
  // keys that IsStudyPointKey accepts.
  CBureaucrat::DoKeyDown(theChar, keyCode, event);
  if (IsStudyPointKey(theChar)) ApplyTypedPoint();
}

void UmbrascopeControlPanel::HandleEvent(const BrokerRecord& record) {
  // The channel has to be tested before the cast below, which is unchecked and valid for palette
  // events alone.
  if (record.channel != 2) return;
  const auto& event = static_cast<const PaletteEvent&>(record);
  // Another tool was chosen, so the pick icon gives up its selected state.
  if (event.word2 != pickTool_.toolId) {
    pickIcon_->ClearSticky();
    return;
  }
  // The pick tool is already selected, so this event starts the pick in the instance's document
  // instead of selecting the icon again.
  if (pickIcon_->IsSticky()) {
    if (plugin_)
      if (DPDocument* document = plugin_->GetDocument()) document->DoCommand(kDocumentPickCommand);
    return;
  }
  // Clearing the main palette first keeps its tool and plane icons from staying selected beside
  // the pick icon.
  if (gToolPalette) {
    gToolPalette->DeselectToolIcons();
    gToolPalette->DeselectPlaneIcons();
  }
  pickIcon_->SelectSticky();
  // Picking turns the sun scale on. The test is needed because the command toggles: sent while the
  // scale is on, it would switch it off.
  if (plugin_ && !plugin_->Options().sunScale) {
    sunScaleBox_->SetValue(1);
    DoCommand(kSunScaleBox);
  }
}
