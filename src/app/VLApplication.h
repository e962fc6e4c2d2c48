// The program's application object: program-wide settings (the text tool's attributes, the
// untitled-document counters, and the length and angle formats the documents read through
// VLProgramSettings), its own desktop, clipboard, decorator, switchboard and menu manager made
// through the class library's factories, the start-up screen, new documents and opening files by
// their type, and the application's own commands and menus.
#pragma once

#include <exception>
#include <functional>

#include "CApplication.h"
#include "CDirector.h"
#include "EventBroker.h"
#include "PString.h"
#include "VLProgramSettings.h"

class VLPaletteDirector;
class VLStartupScreen;
class VLSwitchboard;

class VLApplication : public CApplication, public VLProgramSettings {
  VL_REGISTERED_CLASS(VLApplication, CApplication)

 public:
  VLApplication();
  // Tears down the program-wide objects (once), then the class library's application.
  ~VLApplication() override;

  // The initialiser: factories, menus, cursors, start-up screen, the progress dialog
  // (gProgressDialog, made hidden), the tool palette, menu adjustments. True.
  virtual Boolean IVLApplication();

  // Disposes the program-wide objects: the tool palette, the progress dialog, the clipboard and
  // what later layers made. Runs once; the globals it disposes are cleared.
  virtual void TearDown();
  void Quit() override;
  // Tells what is kept untold before the documents are asked about: a refusal made while memory
  // was short is heard even when the quit comes right after memory is back.
  Boolean RequestQuit() override;

  void DoCommand(long command) override;
  void UpdateMenus() override;

  void MakeDesktop() override;
  void MakeClipboard() override;
  void MakeDecorator() override;
  void MakeSwitchboard() override;
  void MakeMenuManager() override;
  void SetUpFileParameters() override;
  void SetUpMenus() override;

  // A refusal not yet told is told first (ReportFailure); then the class library's event step
  // with the object info palette's notices held until it is done (InfoBoxSilence), then the tool
  // palette's.
  void ProcessOneEvent() override;
  // A failure of one pass: class-library exceptions are reported with ReportException (the
  // program's alerts), memory run out (std::bad_alloc) as kDEErrorNotEnoughMemory, in words,
  // others as the class library reports them. A telling that fails itself (memory still short)
  // keeps the failure with its message texts, without asking for memory, and it is told at the
  // next event step, and at each one after until it is (the first kUntoldKept of them).
  void ReportFailure(std::exception_ptr failure) override;
  // Failures kept untold, oldest first: how many.
  int UntoldFailures() const { return untoldCount; }
  static constexpr int kUntoldKept = 4;

  void CreateDocument() override;
  void OpenDocument(SFReply* reply) override;
  // Documents given at launch or dropped on the program: not opened by the Open command.
  void OpenDocuments(const std::vector<SFReply>& files) override;

  // An untitled document was saved under a name or went away.
  void EndNesting() override;

  Boolean HasQuickDraw3D() const override;
  Boolean CheckQuickDraw3DVersion() const;

  // The text tool's flag while the view pane tracks a click of the text tool.
  void SetTextTracking(Boolean tracking) { textTracking = tracking; }
  Boolean IsTextTracking() const { return textTracking; }

  // Asks alert 131 while the opened-by-command flag is set, or when forced; otherwise agrees at
  // once. The text is the name of the file it asks about: whether to open it read-only.
  Boolean ConfirmWithAlert(ConstStringPtr text, Boolean force);

  // Cursors 2, 128-131, 133-138, 201, 202 and 257 into their globals.
  virtual void LoadCursors();

  // The window list at the end of menu 8: the program's windows (not the clipboard's) sorted by
  // title, as commands 8001 upward (to cmdWindowLast; the items past it have no command number
  // and are chosen by menu and item), the active one checked.
  void UpdateWindowMenu();
  // Brings the first window with this title (compared as the window list shows it) to the
  // front; false when there is none.
  Boolean SelectWindowTitled(ConstStringPtr title);
  // The about box, shown until the mouse button is pressed.
  void ShowAboutBox();

  // State the tests and the documents read.
  UInt16 GetUntitledCount() const { return untitledCount; }
  UInt16 GetUntitledNumber() const { return untitledNumber; }
  Boolean OpenedByCommand() const { return openedByCommand; }
  VLStartupScreen* GetStartupScreen() const { return startupScreen; }
  // The start-up screen went away (closed with the other documents, for instance).
  void ForgetStartupScreen(const VLStartupScreen* screen) {
    if (startupScreen == screen) startupScreen = nullptr;
  }
  VLSwitchboard* GetSwitchboard() const { return switchboard; }
  // The one event broker, made with the application and gone with it; it is
  // EventBroker::Current() meanwhile, so the palettes, panels and plug-ins take it as they are made.
  EventBroker& GetEventBroker() { return eventBroker; }
  void SetQuickDraw3DEnabled(Boolean enabled) { quickDraw3DEnabled = enabled; }

 protected:
  // Takes the start-up screen away (when shown) before the first document, and warns once
  // about a missing or old 3D scene library.
  void ShowStartupScreen();
  void DisposeStartupScreen();
  // The one depth sorter into gDepthBuffer, initialised. Raises the memory error when it cannot
  // be made.
  void MakeDepthBuffer();
  // The one progress dialog into gProgressDialog, opened (hidden). Raises the memory error when
  // it cannot be made.
  void MakeProgressDialog();
  // The tool palette under the application (when a maker is installed).
  void MakeToolPalette();
  // Appends the names of the fonts to the menu, as items without commands.
  void AppendFontNames(SInt16 menuId);
  void WarnAboutQuickDraw3D();
  // Tells the failure in words (ReportFailure); throws when the telling fails.
  void TellFailure(std::exception_ptr failure);
  // Tells the kept failures, oldest first, until one cannot be told.
  void TellUntold();

  UInt16 untitledCount = 0;
  UInt16 untitledNumber = 0;
  VLStartupScreen* startupScreen = nullptr;
  Boolean textTracking = false;
  Boolean openedByCommand = false;
  Boolean quickDraw3DEnabled = true;
  Boolean tornDown = false;
  VLSwitchboard* switchboard = nullptr;
  VLPaletteDirector* toolPalette = nullptr;
  // Failures whose telling failed, with the message texts they had (global, and overwritten by
  // the telling's own failure).
  struct Untold {
    std::exception_ptr failure;
    Str255 message;
    Str255 detail;
  };
  Untold untold[kUntoldKept];
  int untoldCount = 0;
  // Outlives the tear-down (the destructor's body), where the palettes subscribed to it go.
  EventBroker eventBroker;
};

// A window's title as the window list shows it: without a leading character 19 and leading blanks.
void StripWindowTitle(StringPtr title);

// Menus and commands of the application.
enum : SInt16 {
  kAppleMenu = 1,
  kViewsMenu = 6,
  kWindowsMenu = 8,
  kSizeMenu = 9,
  kStyleMenu = 11,
  kTextMenu = 20,
  kFontMenu = 50,
  kMaterialsMenu = 137,
};
enum : long {
  cmdInformation = 1500,
  cmdJustifyFirst = 2701,
  cmdJustifyLast = 2703,
  cmdPlain = 2800,
  cmdStyleLast = 2849,
  cmdSizeFirst = 2900,
  cmdSizeLast = 2949,
  cmdWindowFirst = 8001,
  cmdWindowLast = 8099,  // the last below cmdMaterialEdit
  cmdWindowBase = 8000,
  cmdMaterialDialog = 8110,
  cmdMaterialEdit = 8100,
};
enum : SInt16 {
  kInformationAlert = 1008,
  kConfirmAlert = 131,
  kNoMemoryAtStartAlert = 501,
  kOutOfMemoryAlert = 134,
  kNoQD3DAlert = 138,
  kNoQD3DFor3DMFAlert = 139,
  kOldQD3DAlert = 142,
  kOldQD3DFor3DMFAlert = 143,
  kAppMenuStrings = 1800,
  kViewStrings = 1900,
};
// The release of the 3D scene library the program needs (1.5.1).
constexpr UInt32 kQD3DRequiredRelease = 0x01518000;

// The tool palette as the application sees it: a director with a step of its own after each event.
class VLPaletteDirector : public CDirector {
  VL_REGISTERED_CLASS(VLPaletteDirector, CDirector)

 public:
  virtual void EventStep() {}
};

// Makes the tool palette under the application and sets it up (the layer that defines the palette
// installs it; null: the program has no palette). Raises the memory error when it cannot.
using ToolPaletteMaker = VLPaletteDirector* (*)(CDirectorOwner* supervisor);
extern ToolPaletteMaker gToolPaletteMaker;
// The view setting the view and tool code read; 100 from the initialiser on.
extern SInt32 gViewSetting;

// Called first when the application goes, while the frame still stands (the shell notes the
// frame's placement then).
extern std::function<void()> gApplicationEndHook;

// Cursors loaded at start-up.
extern Handle gCursors[14];
constexpr SInt16 kCursorIds[14] = {2, 131, 128, 129, 130, 133, 134, 135, 136, 137, 257, 201, 202, 138};
