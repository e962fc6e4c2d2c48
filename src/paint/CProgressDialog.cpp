/*
 * Turns the unit counts of drawing loops into a filling bar, and a stop request back into a flag
 * those loops read. Begin resets a job's count and flag; each step raises the count of the active
 * band, maps it to a fraction of the bar and goes through CountUnit, which either shows the dialog
 * late or calls Update. When Update answers false the job's flag drops to 0, and the loop must
 * read it before End sets it to 1 again. The sort job's bands run strictly in turn, each start
 * being ignored unless the band before it is active.
 */
#include "CProgressDialog.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "Controls.h"
#include "Cursors.h"
#include "Events.h"
#include "Menus.h"
#include "PString.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "ToolboxUtilities.h"
#include "Unwinding.h"
#include "Windows.h"

CProgressDialog* gProgressDialog = nullptr;
// Both flags start at 1, so a loop that tests one before any job has begun runs on.
UInt8 gProgressContinue = 1;
UInt8 gWireframeContinue = 1;
double gProgressLookInterval = 0.1;

namespace {

constexpr SInt16 kStopEnabled = 0;
constexpr SInt16 kStopHighlighted = 1;
// Ticks are sixtieths of a second: the flash lasts about 0.13 seconds.
constexpr UInt32 kStopFlashTicks = 8;

// The band boundaries of the sort job.
constexpr double kSubmissionShare = 0.33;
constexpr double kSubmissionEnd = 0.333;
constexpr double kSortingStart = 0.33;
constexpr double kPaintingStart = 0.67;
constexpr double kPaintingShare = 0.33;

// "Sorting Polygons " and the ellipsis (Mac Roman 0xC9).
const unsigned char kSortingMessage[] = "\x12Sorting Polygons \xC9";

// The dialog's port is current on the device noted when it was made while this lives; the
// caller's port and device come back after.
class DialogPortScope {
 public:
  // The caller's port is read before the dialog's is set; the other way round the destructor would
  // put the dialog's own port back.
  DialogPortScope(DialogPtr dialog, GDHandle device) {
    PortGetWorld(&savedPort_, &savedDevice_);
    PortSetWorld(dialog, device);
  }
  ~DialogPortScope() { PortSetWorld(savedPort_, savedDevice_); }
  DialogPortScope(const DialogPortScope&) = delete;
  DialogPortScope& operator=(const DialogPortScope&) = delete;

 private:
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

void HiliteItem(DialogPtr dialog, SInt16 item, SInt16 state) {
  ControlHandle control = nullptr;
  if (PortGetDialogItemAsControl(dialog, item, &control)) PortHiliteControl(control, state);
}

Rect ItemBox(DialogPtr dialog, SInt16 item) {
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect box;
  PortGetDialogItem(dialog, item, &kind, &handle, &box);
  return box;
}

// count / total within 0..1; a band without a total is complete.
double BandRatio(SInt32 count, SInt32 total) {
  if (total <= 0) return 1.0;
  const double ratio = double(count) / double(total);
  return ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio;
}

// A redraw modulus of 0 or less would divide by zero: every count redraws instead.
SInt32 SafeModulus(SInt32 modulus) { return modulus < 1 ? 1 : modulus; }

}  // namespace

CProgressDialog::~CProgressDialog() {
  if (dialog) PortCloseDialog(dialog);
  dialog = nullptr;
}

void CProgressDialog::OpenDialog() {
  gProgressContinue = 1;
  gWireframeContinue = 1;
  wireActive = submitActive = sortActive = paintActive = 0;
  wireShown = sortShown = 0;
  CGrafPtr savedPort = nullptr;
  // The device goes into the field because each later DialogPortScope draws on it.
  PortGetWorld(&savedPort, &device);
  if (!dialog) dialog = PortNewDialog(kProgressDialogId, nullptr, kFirstWindowOfClass);
  if (dialog) PortSetWRefCon(dialog, 0);
  PortSetWorld(savedPort, device);
}

void CProgressDialog::SetBusy() { busy = 1; }
void CProgressDialog::ClearBusy() { busy = 0; }

void CProgressDialog::LetGo() {
  ClearBusy();
  CatchFailures([this] { Hide(); }, nullptr);
}
Boolean CProgressDialog::IsShowing() { return busy != 0; }
Boolean CProgressDialog::IsOpen() { return sortShown || wireShown; }

void CProgressDialog::SetMessage(ConstStringPtr message) {
  if (!dialog) return;
  DialogPortScope scope(dialog, device);
  SInt16 kind = 0;
  Handle text = nullptr;
  Rect box;
  PortGetDialogItem(dialog, kProgressMessageItem, &kind, &text, &box);
  if (text) PortSetDialogItemText(text, message);
}

void CProgressDialog::Show() {
  if (!dialog) return;
  DialogPortScope scope(dialog, device);
  Rect place = dialog->content;
  Rect screen;
  PortGetScreenBounds(&screen);
  PositionRectOnScreen(&place, &screen, PortMenuBarHeight());
  PortMoveWindow(dialog, place.left, place.top, false);

  barRect = ItemBox(dialog, kProgressBarItem);
  // Update scales its fraction by this width and draws inside barRect, so it depends on an earlier
  // Show.
  barWidth = SInt16(barRect.right - barRect.left);

  HiliteItem(dialog, kProgressStopItem, kStopEnabled);
  PortShowHide(dialog, true);
  PortSelectWindow(dialog);
  PortDrawDialog(dialog);
  if (!submitActive && !sortActive && !paintActive)
    wireShown = 1;
  else
    sortShown = 1;

  PortForeColor(blackColor);
  PortBackColor(whiteColor);
  PortFrameRect(&barRect);
  PortInitCursor();
  lastLook_ = -1.0;
}

void CProgressDialog::Hide() {
  if (!dialog) return;
  DialogPortScope scope(dialog, device);
  // Hidden first: drawing the stop button inactive may fail for memory, which must not leave the
  // dialog on the screen before the windows.
  PortShowHide(dialog, false);
  wireShown = 0;
  // Clicks and keys made while the dialog was up must not reach the windows behind it.
  PortFlushEvents(everyEvent, 0);
  HiliteItem(dialog, kProgressStopItem, kControlInactive);
}

Boolean CProgressDialog::Update(double fraction) {
  if (!dialog) return false;
  DialogPortScope scope(dialog, device);
  PortForeColor(blackColor);
  PortBackColor(whiteColor);

  // Overshooting counts and callers that pass more than the whole fill the bar, no more; the
  // filled part stays inside the frame.
  if (!(fraction > 0.0)) fraction = 0.0;
  // The negated test before this one also turns a NaN into 0, which must not reach the conversion
  // to SInt16.
  if (fraction > 1.0) fraction = 1.0;
  // With a bar 200 wide, 0.5 fills from left + 1 to left + 100. At 1.0 the right edge would be
  // left + 200, on the frame, and is pulled back to left + 199; at 0 it falls left of the left
  // edge and the rectangle is empty.
  const SInt16 length = SInt16(barWidth * fraction);
  Rect filled{SInt16(barRect.top + 1), SInt16(barRect.left + 1), SInt16(barRect.bottom - 1),
              SInt16(barRect.left + length)};
  if (filled.right > barRect.right - 1) filled.right = SInt16(barRect.right - 1);
  PortFrameRect(&barRect);
  PortPenPattern(&qd.gray);
  // Nothing erases the bar first, so a smaller fraction than the last one does not shrink it.
  PortPaintRect(&filled);
  PortPenNormal();

  bool stop = CommandPeriodPending();
  EventRecord press;
  // This only peeks: the press stays queued and would be found again by another Update, until Hide
  // flushes the queue.
  if (!stop && PortEventAvail(mDownMask, &press)) {
    Point where = press.where;
    // An event's point is in global coordinates and the item's box in the dialog's; the conversion
    // relies on the scope having made the dialog's port current.
    PortGlobalToLocal(&where);
    const Rect stopBox = ItemBox(dialog, kProgressStopItem);
    stop = PortPtInRect(where, &stopBox);
  }
  if (!stop) return true;
  HiliteItem(dialog, kProgressStopItem, kStopHighlighted);
  PortDelay(kStopFlashTicks, nullptr);
  HiliteItem(dialog, kProgressStopItem, kStopEnabled);
  return false;
}

Boolean CProgressDialog::UpdateWhenDue(double fraction) {
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (lastLook_ >= 0.0 && now - lastLook_ < gProgressLookInterval) return true;
  // Noted before the drawing, so the interval runs from the start of one look to the start of the
  // next, however long Update takes.
  lastLook_ = now;
  return Update(fraction);
}

// ---- Jobs ----

void CProgressDialog::StartJob(SInt32 modulus, SInt16 ticks, SInt32 start, SInt16 messageIndex) {
  redrawModulus = modulus;
  delay = ticks;
  startTick = start;
  Str255 message;
  PortGetListString(message, kProgressStrings, messageIndex);
  SetMessage(message);
}

void CProgressDialog::BeginSortJob(SInt32 modulus, SInt16 ticks, SInt32 start) {
  submitActive = 1;
  wireActive = 0;
  gProgressContinue = 1;
  // The total is not reset with the count, so SetSubmissionTotal belongs between this call and the
  // first unit; before this call it would be ignored.
  submitCount = 0;
  StartJob(modulus, ticks, start, kProgressSubmittingMessage);
  sortShown = 0;
}

void CProgressDialog::BeginWireframeJob(SInt32 modulus, SInt16 ticks, SInt32 start) {
  wireActive = 1;
  submitActive = 0;
  gWireframeContinue = 1;
  wireCount = 0;
  StartJob(modulus, ticks, start, kProgressWireframeMessage);
  wireShown = 0;
}

void CProgressDialog::EndSortJob() {
  submitActive = sortActive = paintActive = 0;
  gProgressContinue = 1;
  // A job that ended within its delay was not shown, so there is nothing to hide and the waiting
  // events are kept.
  if (sortShown) {
    sortShown = 0;
    Hide();
  }
}

void CProgressDialog::EndWireframeJob() {
  wireActive = 0;
  gWireframeContinue = 1;
  if (wireShown) {
    wireShown = 0;
    Hide();
  }
}

void CProgressDialog::SetSubmissionTotal(SInt32 count) {
  if (submitActive) submitTotal = count;
}

void CProgressDialog::SetWireframeTotal(SInt32 count) {
  if (wireActive) wireTotal = count;
}

void CProgressDialog::AddSubmissionTotal(SInt32 count) {
  if (submitActive) submitTotal += count;
}

void CProgressDialog::AddFirstPhaseTotal(SInt32 count) {
  // A total raised during the band lowers the ratio: 50 of 100 is 0.5, and after adding 100 it is
  // 0.25.
  if (sortActive) sortTotal += count;
}

void CProgressDialog::AddSecondPhaseTotal(SInt32 count) {
  if (paintActive) paintTotal += count;
}

// ---- Counting ----

bool CProgressDialog::DelayPassed() const { return SInt32(PortTickCount() - UInt32(startTick)) >= delay; }

void CProgressDialog::ShowWhenDue(double fraction) {
  // DelayPassed subtracts unsigned ticks, so a wrapped counter still works: a start of 0xFFFFFFF0
  // and a present count of 0x10 give 32 ticks.
  if (IsOpen() || !DelayPassed()) return;
  Show();
  // The first drawing of the bar only shows where the job stands; a stop is looked for at the
  // next redraw.
  Update(fraction);
}

void CProgressDialog::CountUnit(SInt32 count, SInt32 total, SInt32 modulus, UInt8 shownForJob, double fraction,
                                double firstFraction, UInt8* continueFlag) {
  // Without a dialog Show sets neither shown flag, so every unit leaves here, and the false that
  // Update then answers is not taken for a stop.
  if (!IsOpen()) {
    ShowWhenDue(firstFraction);
    return;
  }
  // With modulus 20 and total 50 the bar is redrawn at 20, 40 and 50. Counts past the total, or a
  // total of 0, redraw at every unit.
  if (count < total && count % SafeModulus(modulus) != 0) return;
  if (shownForJob && !Update(fraction)) *continueFlag = 0;
}

void CProgressDialog::StepWireframeObject() {
  if (!wireActive) return;
  ++wireCount;
  const double ratio = BandRatio(wireCount, wireTotal);
  CountUnit(wireCount, wireTotal, redrawModulus, wireShown, ratio, ratio, &gWireframeContinue);
}

void CProgressDialog::StepFaceSubmission() {
  if (!submitActive) return;
  ++submitCount;
  const double ratio = BandRatio(submitCount, submitTotal);
  CountUnit(submitCount, submitTotal, redrawModulus, sortShown, kSubmissionEnd * ratio, kSubmissionShare * ratio,
            &gProgressContinue);
}

void CProgressDialog::Step() {
  if (!sortActive) return;
  ++sortCount;
  // Adding 1 shifts the ratio past the submission band: half the sorting gives 0.33 * 1.5 = 0.495,
  // and all of it 0.66.
  const double fraction = kSortingStart * (BandRatio(sortCount, sortTotal) + 1.0);
  CountUnit(sortCount, sortTotal, sortModulus, sortShown, fraction, fraction, &gProgressContinue);
}

void CProgressDialog::StepSecondPhase() {
  if (!paintActive) return;
  ++paintCount;
  const double fraction = kPaintingStart + kPaintingShare * BandRatio(paintCount, paintTotal);
  // Painting has no modulus of its own and keeps the one given to StartFirstPhase.
  CountUnit(paintCount, paintTotal, sortModulus, sortShown, fraction, fraction, &gProgressContinue);
}

void CProgressDialog::StartFirstPhase(SInt32 total, SInt16 modulus) {
  if (!submitActive) return;
  submitActive = 0;
  sortCount = 0;
  sortTotal = total;
  sortActive = 1;
  sortModulus = modulus;
  SetMessage(kSortingMessage);
  // A dialog that is already open gets only the new message here; its bar moves at the next redraw
  // Step makes.
  ShowWhenDue(kSortingStart);
}

void CProgressDialog::StartSecondPhase(SInt32 total) {
  if (!sortActive) return;
  sortActive = 0;
  paintActive = 1;
  paintTotal = total;
  paintCount = 0;
  Str255 message;
  PortGetListString(message, kProgressStrings, kProgressPaintingMessage);
  SetMessage(message);
  ShowWhenDue(kPaintingStart);
}

// ---- Shown for an operation ----

ProgressShown::ProgressShown(SInt16 item) {
  if (!gProgressDialog) return;
  // A dialog that fails while it is shown (memory run out) does not stay on the screen: this
  // object is not made, so its destructor would not hide it.
  CatchFailures(
      [item] {
        Str255 message;
        PortGetListString(message, kProgressStrings, item);
        gProgressDialog->SetMessage(message);
        gProgressDialog->SetBusy();
        gProgressDialog->Show();
      },
      [](std::exception_ptr failure) {
        gProgressDialog->LetGo();
        // LetGo drops any failure of its own, so the caller receives the one that started this.
        std::rethrow_exception(failure);
      });
}

ProgressShown::~ProgressShown() {
  if (gProgressDialog) gProgressDialog->LetGo();
}
