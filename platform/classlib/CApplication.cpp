/*
 * Drives the program from start-up to quit and looks after the objects that serve it all along.
 * Run makes the factories if nobody has yet, does the start-up once, then repeats ProcessOneEvent
 * until RequestQuit clears the running flag; each pass goes through CatchFailures, so a failure
 * ends in ReportFailure and not in the loop. DispatchEvent turns keys and command events into
 * calls on gCommandTarget, or on the application when there is no target, after a menu update and
 * the modal check. The undo state is lastTask, its owner and the undone flag, which KeepTask
 * changes together.
 */
#include "CApplication.h"

#include <new>

#include "Alerts.h"
#include "CArray.h"
#include "CArrayPane.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CClipboard.h"
#include "CDecorator.h"
#include "CDesktop.h"
#include "CDialogDirector.h"
#include "CDLOGDialog.h"
#include "CDLOGDirector.h"
#include "CDialogText.h"
#include "CDocument.h"
#include "CEditText.h"
#include "CIconPane.h"
#include "CMenuManager.h"
#include "CMouseTask.h"
#include "CPaneBorder.h"
#include "CPicture.h"
#include "CPopupMenu.h"
#include "CRadioControl.h"
#include "CScrollBar.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CStdPopupPane.h"
#include "CSwitchboard.h"
#include "CTable.h"
#include "CTextEnvirons.h"
#include "CWindow.h"
#include "Events.h"
#include "PString.h"
#include "Resources.h"
#include "Unwinding.h"

CApplication* gApplication = nullptr;
CDesktop* gDesktop = nullptr;
CDecorator* gDecorator = nullptr;
OSType gApplicationSignature = FourCC("????");
Boolean gAlertsSuppressed = false;

namespace {
// The class library's classes enter the registry when the application is made, so they can be
// looked up by name from the start.
void RegisterClassLibraryClasses() {
  CApplication::ClassInfo();
  CDesktop::ClassInfo();
  CDecorator::ClassInfo();
  CSwitchboard::ClassInfo();
  CWindow::ClassInfo();
  CDialog::ClassInfo();
  CDLOGDialog::ClassInfo();
  CDialogDirector::ClassInfo();
  CDLOGDirector::ClassInfo();
  CPane::ClassInfo();
  CPanorama::ClassInfo();
  CScrollPane::ClassInfo();
  CScrollBar::ClassInfo();
  CPaneBorder::ClassInfo();
  CButton::ClassInfo();
  CCheckBox::ClassInfo();
  CRadioControl::ClassInfo();
  CEditText::ClassInfo();
  CStaticText::ClassInfo();
  CDialogText::ClassInfo();
  CTextEnvirons::ClassInfo();
  CPopupMenu::ClassInfo();
  CStdPopupPane::ClassInfo();
  CTable::ClassInfo();
  CArrayPane::ClassInfo();
  CPicture::ClassInfo();
  CIconPane::ClassInfo();
  CClipboard::ClassInfo();
  CMenuManager::ClassInfo();
  CMouseTask::ClassInfo();
  CArray::ClassInfo();
  CDocument::ClassInfo();
  CException::ClassInfo();
}

// What ErrorOfFailure hands to ReportError; message is 0 for a failure that carries none.
struct ReportedError {
  OSErr error;
  long message;
};

// What the error alert says of a failure (never the exit to the shell, which CatchFailures lets
// through): a class-library exception's error and message, memFullErr for memory that ran out,
// kUnknownFailure for anything else.
ReportedError ErrorOfFailure(std::exception_ptr failure) {
  try {
    // An exception_ptr cannot be asked for its type, so it is thrown again and sorted by the catch
    // clauses.
    std::rethrow_exception(failure);
  } catch (const CException& e) {
    return {e.GetError(), e.GetMessage()};
  } catch (const std::bad_alloc&) {
    return {memFullErr, 0};
  } catch (...) {
    return {kUnknownFailure, 0};
  }
}
}  // namespace

CApplication::CApplication() {
  gApplication = this;
  RegisterClassLibraryClasses();
}

// Only stores the parameters after the plain constructor has run. The factories are left to Run,
// which makes them when factoriesMade is still false.
CApplication::CApplication(SInt16 masters, Size rainyDay, Size credit, Size reserve) : CApplication() {
  extraMasters = masters;
  rainyDayFund = rainyDay;
  creditLimit = credit;
  toolboxReserve = reserve;
}

CApplication::~CApplication() {
  // The task goes first because it may work on objects of the documents disposed of next.
  KeepTask(nullptr, nullptr);
  // Documents go while the menu manager and the clipboard still exist.
  DisposeDirectors();
  // The windows' owners are gone; then the window layer's companions.
  if (gDesktop) gDesktop->Dispose();
  if (gDecorator) gDecorator->Dispose();
  if (itsSwitchboard) itsSwitchboard->Dispose();
  itsSwitchboard = nullptr;
  if (gMenuManager) gMenuManager->Dispose();
  // A clipboard that something else has put in the global is left alone.
  if (ownClipboard && gClipboard == ownClipboard) gClipboard->Dispose();
  ownClipboard = nullptr;
  if (gApplication == this) gApplication = nullptr;
}

void CApplication::IApplication(SInt16 masters, Size rainyDay, Size credit, Size reserve) {
  extraMasters = masters;
  rainyDayFund = rainyDay;
  creditLimit = credit;
  toolboxReserve = reserve;
  gApplication = this;
  BecomeCommandTarget(true);
  MakeFactories();
}

// The steps are virtual, so they run from IApplication or Run and not from the constructor, where
// a subclass's overrides would not be reached yet.
void CApplication::MakeFactories() {
  MakeDesktop();
  MakeClipboard();
  MakeDecorator();
  MakeSwitchboard();
  MakeMenuManager();
  SetUpFileParameters();
  SetUpMenus();
  // Set last: if a step throws, this stays false and the first Run goes through the whole list
  // again.
  factoriesMade = true;
}

void CApplication::MakeDesktop() {
  // The nothrow form gives null when memory runs out, so the shortage reaches FailNIL before the
  // object is used.
  auto* desktop = new (std::nothrow) CDesktop;
  FailNIL(desktop);
  desktop->IDesktop(this);
  // The old desktop goes only once the new one is initialised, so a throw from IDesktop does not
  // cost the program the desktop it had. The comparison keeps the new object from being disposed
  // of if the global already names it.
  if (gDesktop && gDesktop != desktop) gDesktop->Dispose();
  gDesktop = desktop;
}

void CApplication::MakeClipboard() {
  auto* clipboard = new (std::nothrow) CClipboard;
  FailNIL(clipboard);
  clipboard->IClipboard(this, false);
  gClipboard = clipboard;
  ownClipboard = clipboard;
}

void CApplication::MakeDecorator() {
  auto* decorator = new (std::nothrow) CDecorator;
  FailNIL(decorator);
  decorator->IDecorator();
  if (gDecorator && gDecorator != decorator) gDecorator->Dispose();
  gDecorator = decorator;
}

void CApplication::MakeSwitchboard() {
  auto* switchboard = new (std::nothrow) CSwitchboard;
  FailNIL(switchboard);
  switchboard->ISwitchboard();
  SetSwitchboard(switchboard);
}

// Takes ownership. Setting the current switchboard again changes nothing, and null disposes of the
// old one and leaves ProcessOneEvent to take events itself.
void CApplication::SetSwitchboard(CSwitchboard* switchboard) {
  if (itsSwitchboard && itsSwitchboard != switchboard) itsSwitchboard->Dispose();
  itsSwitchboard = switchboard;
}

void CApplication::MakeMenuManager() {
  auto* manager = new (std::nothrow) CMenuManager;
  FailNIL(manager);
  manager->IMenuManager(1);
  if (gMenuManager && gMenuManager != manager) gMenuManager->Dispose();
  gMenuManager = manager;
}

void CApplication::SetUpFileParameters() {
  // Only the first sfNumTypes entries of sfFileTypes count, and the array has room for four.
  sfNumTypes = 1;
  sfFileTypes[0] = FourCC("TEXT");
  gApplicationSignature = FourCC("????");
}

void CApplication::SetUpMenus() {}

void CApplication::PreStart() {}

void CApplication::StartUpAction(SInt16) {
  if (!launchFiles.empty()) {
    std::vector<SFReply> files;
    // The swap empties launchFiles before anything opens, so a later call does not open the same
    // files again.
    files.swap(launchFiles);
    // Taken before opening, as the mark to compare with: if it is 4, an open document numbered 5
    // counts as new and one numbered 4 does not.
    long before = CDocument::LastSerial();
    OpenDocuments(files);
    // Files that all failed to open, or that nothing opens, leave the user no document: the
    // start goes on as without files.
    if (HasDocumentSince(before)) return;
  }
  (gCommandTarget ? gCommandTarget : this)->DoCommand(cmdNew);
}

Boolean CApplication::HasDocumentSince(long serial) const {
  for (long i = 1; i <= CountDirectors(); ++i) {
    // Directors that are not documents give null here and are passed over. A document opened and
    // closed again in the meantime is no longer in the list and does not count.
    auto* document = dynamic_cast<CDocument*>(GetDirector(i));
    if (document && document->GetSerial() > serial) return true;
  }
  return false;
}

void CApplication::Run() {
  const FailureHandler report = [this](std::exception_ptr failure) { ReportFailure(failure); };
  if (runState == 0) {
    CatchFailures(
        [this] {
          if (!factoriesMade) MakeFactories();
          PreStart();
          StartUpAction(0);
        },
        report);
  }
  // Reached even when the start-up failed and was reported, so the loop still runs and the
  // start-up is not tried again.
  runState = 1;
  while (running) CatchFailures([this] { ProcessOneEvent(); }, report);
  runState = 2;
}

void CApplication::ProcessOneEvent() {
  if (itsSwitchboard) {
    itsSwitchboard->ProcessEvent();
    return;
  }
  // Without a switchboard the event is taken here, and DispatchEvent then drops mouse, update and
  // activate events.
  EventRecord event;
  PortGetNextEvent(everyEvent, &event);
  DispatchEvent(&event);
}

void CApplication::DispatchEvent(EventRecord* event) {
  CBureaucrat* target = gCommandTarget ? gCommandTarget : this;
  // The low byte of the message is the character and the next byte the key code: 0x0863 gives 'c'
  // (0x63) and key code 8.
  char theChar = char(event->message & charCodeMask);
  UInt8 keyCode = UInt8((event->message & keyCodeMask) >> 8);
  switch (event->what) {
    case keyDown:
    case autoKey:
      if (event->modifiers & cmdKey) {
        // The update comes before the search, so that enabled tells the state of the item now and
        // not at the last update.
        UpdateAllMenus();
        Boolean enabled = false;
        long command = gMenuManager ? gMenuManager->FindKeyCommand(theChar, &enabled) : 0;
        // A key that belongs to a menu command is used up here even when the item is disabled or a
        // modal dialog forbids it. Only a key with no command goes on to the target as typing.
        if (command != 0) {
          // Tested in this order, a disabled item stays silent; CommandAllowedNow beeps when it
          // refuses.
          if (enabled && CommandAllowedNow(command)) {
            vlui::NoteCommand(command);
            (gCommandTarget ? gCommandTarget : this)->DoCommand(command);
          }
          break;
        }
      }
      if (event->what == keyDown)
        target->DoKeyDown(theChar, keyCode, event);
      else
        target->DoAutoKey(theChar, keyCode, event);
      break;
    case keyUp:
      target->DoKeyUp(theChar, keyCode, event);
      break;
    case commandEvt:
      // Going through SInt32 keeps the sign of negative commands: 0xFFFFFFFF becomes -1, also
      // where long has 64 bits.
      DispatchCommand(long(SInt32(event->message)));
      break;
    case nullEvent:
      Idle(event);
      break;
    default:
      // Mouse, update and activate events belong to the windows.
      if (itsSwitchboard) itsSwitchboard->DispatchWindowEvent(event);
      break;
  }
}

Boolean CApplication::CommandAllowedNow(long command) const {
  if (gModalDialogDepth == 0) return true;
  // A modal dialog leaves the user only the edit commands of its texts.
  switch (command) {
    case cmdCut:
    case cmdCopy:
    case cmdPaste:
    case cmdClear:
    case cmdSelectAll:
      return true;
    default:
      PortBeep(1);
      return false;
  }
}

Boolean CApplication::DispatchCommand(long command) {
  if (!CommandAllowedNow(command)) return false;
  UpdateAllMenus();
  // A command that is in no menu has no item to be disabled, so it is still given to the target.
  if (gMenuManager && gMenuManager->HasCommand(command) && !gMenuManager->IsCommandEnabled(command))
    return false;
  vlui::NoteCommand(command);
  (gCommandTarget ? gCommandTarget : this)->DoCommand(command);
  return true;
}

void CApplication::Idle(EventRecord*) {}

void CApplication::UpdateAllMenus() {
  // The order matters: PrepareUpdate dims first, and the target's chain then enables what applies.
  // Enabling before it would be lost.
  if (gMenuManager) gMenuManager->PrepareUpdate();
  (gCommandTarget ? gCommandTarget : this)->UpdateMenus();
  if (gMenuManager) gMenuManager->FinishUpdate();
}

void CApplication::ReportFailure(std::exception_ptr failure) {
  // The exit to the shell goes on; a report that fails itself must not end the program.
  CatchFailures(
      [&] {
        // Throwing the failure again inside CatchFailures lets the exit to the shell pass as it
        // does elsewhere, while other failures reach the handler. The outer call has no handler,
        // so a failure of the alert itself ends there.
        CatchFailures([&] { std::rethrow_exception(failure); },
                      [this](std::exception_ptr other) {
                        const ReportedError reported = ErrorOfFailure(other);
                        if (reported.error != 1) ReportError(reported.error, reported.message);
                      });
      },
      nullptr);
}

void CApplication::ReportError(OSErr error, long message) {
  if (gAlertsSuppressed || inBackground) {
    PortBeep(3);
    return;
  }
  Str255 errorText, messageText;
  PortNumToString(error, errorText);
  PortNumToString(message, messageText);
  PortSetAlertTexts(errorText, messageText, nullptr, nullptr);
  PortAlert(kErrorAlert, nullptr);
}

Boolean CApplication::RequestQuit() {
  // Set before the directors close, so that documents see IsQuitting while they ask their
  // questions.
  quitting = true;
  // A close refused, or one that failed, leaves the program running.
  struct Refused {
    // A reference to the member, so the destructor resets the flag itself, on the early return as
    // well as on a throw from CloseDirectors.
    Boolean& quitting;
    bool quit = false;
    ~Refused() {
      if (!quit) quitting = false;
    }
  } refused{quitting};
  if (!CloseDirectors(true)) return false;
  // This does not cut the current pass short; Run tests the flag before the next one.
  running = false;
  refused.quit = true;
  return true;
}

void CApplication::Quit() { RequestQuit(); }

void CApplication::CreateDocument() {}

void CApplication::OpenDocument(SFReply*) {}

void CApplication::OpenDocuments(const std::vector<SFReply>& files) {
  for (const SFReply& file : files) {
    // OpenDocument takes a pointer it may write through, so it gets a copy and the caller's list
    // stays as it was.
    SFReply reply = file;
    CatchFailures([&] { OpenDocument(&reply); }, [this](std::exception_ptr failure) { ReportFailure(failure); });
  }
}

Boolean CApplication::AskFileToOpen(SFReply* reply) {
  if (!reply) return false;
  *reply = SFReply{};
  // Kept within the four entries of sfFileTypes: 7 becomes 4 and -1 becomes 0.
  SInt16 count = sfNumTypes < 0 ? SInt16(0) : sfNumTypes > 4 ? SInt16(4) : sfNumTypes;
  PortGetFile(Point{-1, -1}, nullptr, nullptr, count, sfFileTypes, nullptr, reply);
  return reply->good;
}

void CApplication::DoCommand(long command) {
  switch (command) {
    case cmdQuit:
      RequestQuit();
      break;
    case cmdNew:
      CreateDocument();
      break;
    case cmdOpen: {
      SFReply reply;
      if (AskFileToOpen(&reply) && reply.good) OpenDocument(&reply);
      break;
    }
    case cmdUndo:
      if (CTask* task = GetUndoableTask()) {
        // A task whose way turned before a failure (one that redraws after its change) is
        // offered the other way from then on; one that failed before turning stays as it was.
        const Boolean wasUndone = task->IsUndone();
        // The flag turns only if the task is still the last one. If running it handed up another,
        // KeepTask has already set the flag for that one.
        const auto turn = [&] {
          if (lastTask == task) undone = !undone;
        };
        CatchFailures([&] { undone ? task->Redo() : task->Undo(); },
                      [&](std::exception_ptr failure) {
                        // Say Undo changes the text and then throws while redrawing: IsUndone went
                        // from false to true, so the flag turns and Redo is offered next. The
                        // rethrow skips the turn below, so the flag does not turn twice.
                        if (task->IsUndone() != wasUndone) turn();
                        std::rethrow_exception(failure);
                      });
        turn();
      }
      break;
    default:
      CDirectorOwner::DoCommand(command);
  }
}

void CApplication::UpdateMenus() {
  CDirectorOwner::UpdateMenus();
  if (!gMenuManager) return;
  gMenuManager->EnableCommand(cmdQuit);
  gMenuManager->EnableCommand(cmdNew);
  gMenuManager->EnableCommand(cmdOpen);
  // Active with a task: "Undo " or "Redo " and the task's name; otherwise "Undo " alone.
  CTask* task = GetUndoableTask();
  // Being in the background changes only the wording; whether the item is enabled depends on the
  // task alone.
  Boolean named = task && !inBackground;
  Str255 text;
  PortGetListString(text, kClassLibStrings, named && undone ? kRedoStringIndex : kUndoStringIndex);
  if (named) {
    Str255 name;
    PortGetListString(name, kUndoNameStrings, task->GetNameIndex());
    PStrConcat(text, name);
  }
  gMenuManager->SetCommandText(cmdUndo, text);
  if (task)
    gMenuManager->EnableCommand(cmdUndo);
  else
    gMenuManager->DisableCommand(cmdUndo);
}

void CApplication::Notify(CTask* task) { KeepTask(task, task && task == lastTask ? lastTaskOwner : nullptr); }

// The fields are set before the previous task is disposed of, so code run by its disposal finds
// the new state. Keeping the same task again does not dispose of it, but makes the next command an
// undo.
void CApplication::KeepTask(CTask* task, CDirector* owner) {
  CTask* previous = lastTask;
  lastTask = task;
  lastTaskOwner = task ? owner : nullptr;
  undone = false;
  if (previous && previous != task) previous->Dispose();
}

void CApplication::DisposeTaskOf(const CDirector* owner) {
  // The test of owner matters: without it a null owner would match a task that no director handed
  // up.
  if (lastTask && owner && lastTaskOwner == owner) KeepTask(nullptr, nullptr);
}

CTask* CApplication::GetUndoableTask() const {
  // The task is only held back, not dropped: Undo offers it again once its director is in front.
  if (!lastTask || (lastTaskOwner && !lastTaskOwner->IsInFront())) return nullptr;
  return lastTask;
}

void CApplication::BecomeInactive() {
  // Both flags are set before the inherited call, so whatever that call sets off already sees the
  // background state and errors only beep.
  inBackground = true;
  gAlertsSuppressed = true;
  CDirectorOwner::BecomeInactive();
}

void CApplication::BecomeActive() {
  inBackground = false;
  gAlertsSuppressed = false;
  CDirectorOwner::BecomeActive();
}
