// The walk-through editor: one floating window (CQD3DWalkThruWindow) in which the user records
// camera key frames of the active scene into its model's movie, applies and steps through them,
// plays them, edits them (the key-frame table and its dialogs) and the movie options, and
// imports and exports them as 3DMF files. There is at most one editor (gWalkThruEditor); it
// follows the active scene pane: activating a scene pane sets its scene, deactivating or
// destroying it clears it. Attaching or clearing a scene ends recording and playing.
//
// Recording: Record puts the view's camera into the movie as a key frame; until Stop every
// camera change of the scene's gestures and navigation reaches the editor through the model's
// walk-through recorder and adds another. Play applies the frames in turn from the current one
// (from the first when the current one is the last), each for its duration in base time units,
// one frame per idle step of the run loop at most, and ends in the idle state after the last.
// Record with a scene whose view is not a perspective one (its camera cannot be a key frame)
// does not start: an alert says why and names Views > Perspective. A recording whose scene leaves
// perspective (another view, a saved view with another camera) ends as Stop ends it, with the
// same alert.
#pragma once

#include <cstdint>

#include "CDirector.h"
#include "model/D3MovieSequence.h"

class CButton;
class CQD3DCameraTable;
class CQD3DWalkThruWindow;
class D3Model;
class D3Scene;
class DUScenePanorama;

class CQD3DWalkThruDirector;
// The open editor; null while none is open.
extern CQD3DWalkThruDirector* gWalkThruEditor;

class CQD3DWalkThruDirector : public CDirector {
  VL_REGISTERED_CLASS(CQD3DWalkThruDirector, CDirector)

 public:
  enum : long {
    cmdEndRecording = 12000,
    cmdEndPlaying = 12001,
    cmdRecord = 12002,
    cmdPlay = 12003,
    cmdApply = 12004,
    cmdFramePicked = 12005,
    cmdStep = 12006,
    cmdOptions = 12007,
    cmdDeleteFrames = 12008,
    cmdImport = 12014,
    cmdExport = 12015,
  };
  // Opens the editor when none is open (the scene pane's command 5016): the director under the
  // application, its window shown, without a scene. A failure to make it leaves none open.
  static void Open();

  CQD3DWalkThruDirector() = default;
  // The director and its window, shown; it becomes gWalkThruEditor and the models' walk-through
  // recorder.
  void IQD3DWalkThruDirector(CDirectorOwner* supervisor);
  // Clears gWalkThruEditor and the recorder.
  void Dispose() override;

  // ---- The scene ----
  // Recording and playing end; the model's movie goes into the table and Record, Play and Apply
  // are enabled. A scene without a model shows no frames. The pane (the scene pane showing the
  // scene; null allowed) becomes the command target after each recorded frame.
  void SetScene(DUScenePanorama* pane, D3Scene* scene);
  // Only the editor's scene: recording and playing end, the table lets the movie go, Record, Play
  // and Apply are disabled, and scene, model and pane are forgotten.
  void ClearScene(D3Scene* scene);
  // Into the table after the current frame (nothing without a model).
  void AddFrame(const D3KeyFrame& frame);
  // The scene's view was switched (a view command, a saved view): a recording of that scene whose
  // camera can no longer be a key frame ends, and alert 6030 says why.
  void ViewSwitched(D3Scene* switched);

  // The editor's own commands (above); Close closes the editor; any other acts on the scene the
  // editor follows (through its pane, as when the pane is the command target: File > Save after
  // a click in the table saves that scene), or goes to the supervisor without one.
  void DoCommand(long command) override;
  // Enables Close and, with a scene, what its pane's chain enables.
  void UpdateMenus() override;
  // One step of playing: the next frame when the current one has had its time. Whether it moved
  // on (or the play ended).
  bool PlayStep();
  // The tick (PortTickCount) at which the current frame has had its time, while playing.
  std::uint32_t NextPlayTick() const { return playUntil; }

  D3Scene* GetScene() const { return scene; }
  D3Model* GetModel() const { return model; }
  DUScenePanorama* GetPane() const { return pane; }
  bool IsRecording() const { return recording != 0; }
  bool IsPlaying() const { return playing; }
  CQD3DWalkThruWindow* GetWalkThruWindow() const;
  CQD3DCameraTable* GetTable() const;

 protected:
  void SetButton(SInt16 item, const char* title, long command);
  void EnableButton(SInt16 item, bool enabled);
  void SetTableClicks(bool on);
  // Recording and playing: every button of the first two rows but the one kept, and the table's
  // clicks, on or off.
  void EnableAllBut(SInt16 kept, bool enabled);
  void EndRecording();
  void EndPlaying();
  void StartRecording();
  // Alert 6030, naming the scene's view: Record takes key frames from a perspective view only.
  void TellNotPerspective();
  // Recording ends as Stop ends it, and alert 6030 says why.
  void EndRecordingOutsidePerspective();
  void StartPlaying();
  // The current frame's camera on the scene's view, rendered once; a camera that cannot be
  // placed beeps. False when it was not applied.
  bool ApplyCurrentFrame();
  void RunOptions();
  // Key frames from a file the user chooses go after the current frame (the base time unit and
  // rate unchanged), and the table shows them.
  void Import();
  // The movie into a file the user chooses.
  void Export();
  // The model's recorder: a camera change while recording becomes a key frame.
  static void Record(D3Model& model, TQ3CameraObject camera);

  D3Scene* scene = nullptr;
  D3Model* model = nullptr;
  DUScenePanorama* pane = nullptr;
  std::uint8_t recording = 0;
  bool playing = false;
  // The tick at which the frame shown while playing has had its time.
  std::uint32_t playUntil = 0;
};
