#include "D3TApplication.h"

#include <cstring>
#include <new>

#include "Alerts.h"
#include "ApplicationMain.h"
#include "CMenuManager.h"
#include "Commands.h"
#include "D3RendererList.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Events.h"
#include "ExceptionReporting.h"
#include "FileOps.h"
#include "Q3Core.h"
#include "ResourceErrors.h"
#include "Resources.h"
#include "Unwinding.h"
#include "WatchCursor.h"
#include "document/DUModelDocument.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3MovieSequence.h"
#include "walkthru/CQD3DWalkThruDirector.h"

Boolean gConvertToTriMeshes = true;
Boolean gLogTimings = false;

namespace {

// The scene library's errors become the program's exceptions, with the library's reason when it
// gave one (the report shows it); its warnings are dropped.
void PostError(TQ3Error firstError, TQ3Error lastError, TQ3Int32 reference) {
  DEErrorHandler(firstError, lastError, reference, Q3Error_GetReason());
}
void DropWarning(TQ3Warning, TQ3Warning, TQ3Int32) {}

// The key that shows and hides the extra menus, pressed with Shift: a keyboard types the
// character above the digit (a US one '%'), or the digit itself with Ctrl held or where digits
// are the shifted characters.
constexpr char kExtraMenusKey = '5';
constexpr char kExtraMenusShiftedKey = '%';

constexpr long kLostTargetReason = FourCharReason("BUR0");
constexpr long kApplicationChangedReason = FourCharReason("App0");

}  // namespace

D3TApplication::D3TApplication() : plugins(D3MakePluginHost()) {
  ReadVersion();
  plugins->Init();
  // The porting layer's memory and settings calls of the original start-up have no meaning
  // on this platform.
  if (HasQuickDraw3D() && CheckQuickDraw3DVersion()) {
    try {
      StartSceneLibrary();
    } catch (CException& e) {
      SetQuickDraw3DEnabled(false);
      UnregisterAll();
      ReportException(e);
      NoteApplicationFailureReported();
      throw;
    }
    SetQuickDraw3DEnabled(true);
  } else {
    SetQuickDraw3DEnabled(false);
  }
}

D3TApplication::~D3TApplication() {
  Quit();
  plugins.reset();
}

void D3TApplication::StartSceneLibrary() {
  static const Str255 kWhere("D3TApplication::D3TApplication()");
  if (Q3Error_Register(PostError, 0) != kQ3Success) ThrowError(kDEErrorQD3DInitializationFailed, kWhere);
  if (Q3Warning_Register(DropWarning, 0) != kQ3Success) ThrowError(kDEErrorQD3DInitializationFailed, kWhere);
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
  D3MovieSequenceClass::Register();
  rendererListBuilt = true;
  D3BuildRendererList();
}

void D3TApplication::UnregisterAll() {
  D3MovieSequenceClass::Unregister();
  if (rendererListBuilt) D3DisposeRendererList();
  rendererListBuilt = false;
  D3UnregisterAllCustomElements();
  D4UnregisterAllCustomAttributes();
}

void D3TApplication::Quit() {
  if (quitDone) return;
  quitDone = true;
  if (gWalkThruEditor) CatchFailures([] { gWalkThruEditor->Close(false); }, nullptr);
  if (!HasQuickDraw3D()) return;
  try {
    UnregisterAll();
    Q3Exit();
  } catch (...) {
    // Leaving the library is the last thing the program does: nothing is left to tell.
  }
}

void D3TApplication::Idle(EventRecord* event) {
  VLApplication::Idle(event);
  // A walk-through being played moves on between the user's events: the program is woken when
  // its frame has had its time, not at every tick between. The frame it shows, and its end,
  // change what the menus offer.
  if (!gWalkThruEditor || !gWalkThruEditor->IsPlaying()) return;
  if (gWalkThruEditor->PlayStep()) vlui::NoteChangeWithoutEvent();
  if (gWalkThruEditor && gWalkThruEditor->IsPlaying()) vlui::WakeAt(gWalkThruEditor->NextPlayTick());
}

// ---- Version ----

void D3TApplication::ReadVersion() {
  Handle resource = PortLoadResource(FourCC("vers"), 1);
  ThrowIfResError(kDEErrorInitializationFailed);
  vlres::VersionRecord version;
  if (!resource || !vlres::ParseVersion(resource, &version)) return;
  // The stored second byte holds minor and bug-fix digits: 1.5.1 is 1 + 51 x 0.01.
  const int minorDigits = version.minor * 10 + version.bugFix;
  versionNumber = float(version.major) + float(minorDigits) * 0.01f;
  versionString = Str255(std::string_view(version.shortVersion));
}

void D3TApplication::GetVersionString(StringPtr buffer) const {
  std::memcpy(buffer, versionString.s, sizeof versionString.s);
}

SInt16 D3TApplication::GetAppVRefNum() const {
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  return PortFileOp806(vlfiles::ApplicationFileRef(), 0, &vRefNum, &dirID) == noErr ? vRefNum : 0;
}

SInt32 D3TApplication::GetAppDirID() const {
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  return PortFileOp806(vlfiles::ApplicationFileRef(), 0, &vRefNum, &dirID) == noErr ? dirID : 0;
}

// ---- Commands and menus ----

void D3TApplication::DoCommand(long command) {
  switch (command) {
    case cmdNewQD3DDocument: {
      // Without the scene library there is nothing to make a scene with.
      if (!HasQuickDraw3D()) {
        PortBeep(1);
        return;
      }
      WatchCursor watch;
      CreateQD3DDocument();
      return;
    }
    case cmdConvertToTriMeshes:
      gConvertToTriMeshes = !gConvertToTriMeshes;
      return;
    case cmdLogTimings:
      gLogTimings = !gLogTimings;
      return;
    default:
      if (!plugins->DoCommand(command)) VLApplication::DoCommand(command);
  }
}

void D3TApplication::CreateQD3DDocument() {
  Str255 title;
  PortGetListString(title, kClassLibStrings, kUntitledStringIndex);
  ++untitledCount;
  ++untitledNumber;
  if (untitledNumber > 1) {
    Str255 digits;
    PortNumToString(untitledNumber, digits);
    PStrConcat(title, Str255(" "));
    PStrConcat(title, digits);
  }
  DUModelDocument::MakeUntitled(title);  // it gives its number back when it goes
  UpdateMenus();
}

void D3TApplication::UpdateMenus() {
  VLApplication::UpdateMenus();
  gMenuManager->EnableCommand(cmdConvertToTriMeshes);
  gMenuManager->CheckCommand(cmdConvertToTriMeshes, gConvertToTriMeshes);
  gMenuManager->EnableCommand(cmdLogTimings);
  gMenuManager->CheckCommand(cmdLogTimings, gLogTimings);
  if (HasQuickDraw3D())
    gMenuManager->EnableCommand(cmdNewQD3DDocument);
  else
    gMenuManager->DisableCommand(cmdNewQD3DDocument);
}

void D3TApplication::SetUpMenus() {
  VLApplication::SetUpMenus();
  plugins->BuildPluginMenus();
}

void D3TApplication::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if ((theChar == kExtraMenusKey || theChar == kExtraMenusShiftedKey) && event && (event->modifiers & shiftKey)) {
    ToggleExtraMenus();
    return;
  }
  VLApplication::DoKeyDown(theChar, keyCode, event);
}

void D3TApplication::ToggleExtraMenus() {
  if (!gMenuManager->IsInMenuBar(kExtraMenu)) {
    gMenuManager->AddMenu(kExtraMenu);
    // Only what the menu updates check shows a mark.
    for (SInt16 menu : {kExtraMenu, kExtraMenuA, kExtraMenuB}) gMenuManager->SetUnCheckOption(menu, true);
  } else {
    for (SInt16 menu : {kExtraMenuA, kExtraMenuB, kExtraMenu}) gMenuManager->RemoveMenu(menu);
  }
  gMenuManager->SyncMenus();
}

void D3TApplication::OnProviderChange(CCollaborator* provider, long reason, void* info) {
  if (reason == kLostTargetReason) {
    NotifyDependents(kApplicationChangedReason, nullptr);
    return;
  }
  VLApplication::OnProviderChange(provider, reason, info);
}

void D3TApplication::ReportError(OSErr error, long message) { CApplication::ReportError(error, message); }

// ---- Installation ----

namespace {
VLApplication* MakeSceneApplication() { return new (std::nothrow) D3TApplication; }
}  // namespace

void InstallSceneApplication() {
  gApplicationMaker = MakeSceneApplication;
  DUModelDocument::Install();
}
