// The small modal window of a VRML export: a title, a bar that fills one step per geometry of the
// model, and a button. Made from dialog 8000 of the exporter's plug-in file (item 1 the title,
// item 2 the bar's frame, item 3 the button); when the dialog cannot be made, every operation
// does nothing and the export runs without a window. Each drawing makes the dialog's world
// current and restores the caller's afterwards.
#pragma once

#include <cstdint>

#include "Dialogs.h"
#include "MacTypes.h"
#include "QuickDraw.h"

class VRMLProgressBar {
 public:
  static constexpr SInt16 kDialogId = 8000;
  static constexpr SInt16 kTitleItem = 1;
  static constexpr SInt16 kBarItem = 2;
  static constexpr SInt16 kButtonItem = 3;
  // How long a click on the button keeps it highlighted.
  static constexpr UInt32 kButtonFlashTicks = 8;

  // Makes the dialog, hidden, in front of all windows, and shows the title in item 1.
  explicit VRMLProgressBar(ConstStringPtr title);
  // Does what Close does.
  virtual ~VRMLProgressBar();
  VRMLProgressBar(const VRMLProgressBar&) = delete;
  VRMLProgressBar& operator=(const VRMLProgressBar&) = delete;

  // Disposes the dialog.
  virtual void Close();
  virtual Boolean IsShown();
  // Places the window a third of the way down the screen below the menu bar, centred across,
  // shows and draws it with the bar's empty frame.
  virtual void Show();
  // Hides the window and discards every pending event.
  virtual void Hide();

  void SetTitle(ConstStringPtr title);
  // No steps yet; shows the window with an empty bar.
  void Start();
  // One more step: the bar at steps / (total - start).
  void Step();
  // Draws the bar filled to the fraction (half filled for a fraction beyond 1), then takes one
  // pending mouse press: on the button it is highlighted for kButtonFlashTicks and the answer is
  // false. True otherwise; false at once without a dialog.
  Boolean SetProgress(double fraction);
  void MarkShown() { shown = true; }

  DialogPtr Dialog() const { return dialog; }

  double startValue = 0.0;
  double total = 0.0;
  double fraction = 0.0;  // the last one drawn
  std::uint32_t steps = 0;

 private:
  // The window's top-left corner for its size: centred across the main screen, a third of the
  // way down the space below the menu bar.
  static Point PlaceAlertPosition(const Rect& window);

  DialogPtr dialog = nullptr;
  CGrafPtr savedWorld = nullptr;
  GDHandle savedDevice = nullptr;
  Rect barFrame;
  SInt16 barWidth = 0;
  bool shown = false;
};
