// The program's one application object: the shell's application with everything that needs the
// 3D scene library. The constructor checks that the library is there at release 1.5.1 or later,
// installs its error and warning handlers and registers what the program adds to it (custom
// classes, the renderer list); Quit removes all of it and leaves the library. It answers the
// scene commands and the two program-wide option commands, offers every other command to the
// plug-in manager first, and shows or hides the extra menus on shift-5.
#pragma once

#include <memory>

#include "D3PluginHost.h"
#include "PString.h"
#include "VLApplication.h"

// After translating a native model, the scene document converts its geometry to triangle
// meshes (command 10112; on at start).
extern Boolean gConvertToTriMeshes;
// Reading and writing scene files and rendering append timing lines to their logs, "ReadModel.log",
// "WriteModel.log" and "Render.log" in the configuration folder (command 10113; off at start).
extern Boolean gLogTimings;

enum : long {
  cmdNewQD3DDocument = 10001,
  cmdConvertToTriMeshes = 10112,
  cmdLogTimings = 10113,
};
// The extra menus shift-5 shows and hides.
enum : SInt16 {
  kExtraMenu = 17,
  kExtraMenuA = 142,
  kExtraMenuB = 145,
};

class D3TApplication : public VLApplication {
  VL_REGISTERED_CLASS(D3TApplication, VLApplication)

 public:
  // The shell's application, the version from 'vers' 1, the plug-ins, then the scene library:
  // when it is there at the required release, its handlers and the program's registrations,
  // and the present flag set; otherwise the flag cleared. Raises -9997 when 'vers' 1 cannot be
  // read; -9996 when a handler is refused. A class-library exception of the scene library's
  // set-up clears the flag, undoes what was registered, is reported and passes on.
  D3TApplication();
  // Quit, then the plug-in manager and the shell's application go.
  ~D3TApplication() override;

  // Reads the version number and string from 'vers' 1; -9997 on a resource error. A resource
  // too short to hold them leaves both unchanged.
  void ReadVersion();
  float GetVersionNumber() const { return versionNumber; }
  // The 256-byte length-prefixed version string.
  void GetVersionString(StringPtr buffer) const;
  // The volume and folder of the program's own file; 0 when they cannot be had.
  SInt16 GetAppVRefNum() const;
  SInt32 GetAppDirID() const;

  // 10001 (a new scene; a beep without the scene library), 10112 and 10113; any other command goes to the plug-in manager first
  // and, when it declines, to the shell's application.
  void DoCommand(long command) override;
  // The shell's menus, then 10112 and 10113 enabled and checked by their flags, 10001 enabled
  // when the scene library is there.
  void UpdateMenus() override;
  // A new empty scene document with its window: "Untitled" numbered as the native documents are.
  void CreateQD3DDocument();
  // The shell's menus, then the plug-ins'.
  void SetUpMenus() override;
  // Shift-5 shows or hides the extra menus: the character '%' that key types with Shift, or '5'
  // (with Ctrl held, or on a keyboard that types digits with Shift); other keys as the class
  // library handles them.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // 'BUR0' (a command target lost its status) becomes 'App0' to the application's dependents.
  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
  // The class library's error alert.
  void ReportError(OSErr error, long message) override;
  // The walk-through editor plays on while no event waits.
  void Idle(EventRecord* event) override;
  // The final clean-up: the walk-through editor closes; when the scene library is present, the program's registrations go and
  // the library is left (Q3Exit). Runs once; an exception of it is swallowed. Does not quit the
  // shell's application (its destructor tears it down).
  void Quit() override;

  // The plug-in manager with the plug-ins' menus (the stand-in when the program installed none).
  D3PluginHost& GetPluginHost() { return *plugins; }

 private:
  // Step 5 of the constructor: the handlers and registrations.
  void StartSceneLibrary();
  // Undoes the registrations that StartSceneLibrary made (none of it may throw).
  void UnregisterAll();
  void ToggleExtraMenus();

  std::unique_ptr<D3PluginHost> plugins;
  float versionNumber = 0.0f;
  Str255 versionString;
  Boolean quitDone = false;
  Boolean rendererListBuilt = false;
};

// Installs D3TApplication as the application the program makes.
void InstallSceneApplication();
