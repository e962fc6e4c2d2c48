// What a native document asks of the views layer: the objects of that layer it owns (the
// background grid, the north arrow, the working-plane gauge, the section and working planes), the
// pane's camera for the saved views, the saved-views editor, and the window with its panes (scroll
// pane, text bar, the 3D view pane with its border).
//
// Each document makes one VLDocumentViews through gDocumentViewsMaker at set-up and disposes of
// it with itself. The views layer installs its own maker; until then the stand-ins below give
// the document placeholder planes, a window with a placeholder pane, and keep the values the
// settings lines write and read (grid size and spacing, snap spacing).
#pragma once

#include "CCollaborator.h"
#include "MacTypes.h"
#include "PString.h"
#include "QuickDraw.h"
#include "Vector3d.h"

class CPane;
class CDuplicator;
class CTask;
class CViewInfo;
class CWindow;
class CWorkingPlaneTool;
class VLDocument;
class VLArray;
class VLUser3DObject;
class VLViewPane;
class VLViewTransform;

class VLDocumentViews {
 public:
  explicit VLDocumentViews(VLDocument* document) : document(document) {}
  virtual ~VLDocumentViews() = default;
  VLDocumentViews(const VLDocumentViews&) = delete;
  VLDocumentViews& operator=(const VLDocumentViews&) = delete;

  // Releases the grids, the north arrow and the gauge. The planes are in
  // the object list and the panes in the window; the document disposes of those.
  virtual void Dispose() { delete this; }

  // ---- Set-up, in the document's order ----

  // The background grid with its defaults; it widens the model box (minimum x, y, z, then
  // maximum x, y, z) by its extent and marks itself changed.
  virtual void MakeBackgroundGrid(double* modelBox) = 0;
  // The north arrow (size, distance), then given the grid's spacing and half-size.
  virtual void MakeNorthArrow(double size, double distance) = 0;
  // The planes: editable objects with storage of all capacities 0. The document puts them at
  // positions 1 (section plane) and 2 (working plane) of its object list and disposes of them
  // with the list.
  virtual VLUser3DObject* MakeWorkingPlane() = 0;
  virtual VLUser3DObject* MakeSectionPlane() = 0;
  // The working plane as the program-wide drawing state knows it (null for a stand-in).
  virtual CWorkingPlaneTool* GetWorkingPlaneTool() = 0;
  // The working-plane gauge, laid out by the background grid around the model origin.
  virtual void MakeSpiderGrid() = 0;

  // ---- The window ----

  // The document's window (window resource 500, not floating, on the desktop, the document as
  // supervisor).
  virtual CWindow* MakeWindow() = 0;
  // The window's panes; answers the main pane, which becomes the document's first command
  // target. A view pane is published as gCurrentViewPane.
  virtual CPane* BuildPanes(CWindow* window) = 0;
  // The 3D view pane (null for a stand-in).
  virtual VLViewPane* GetViewPane() = 0;

  // ---- Saved views ----

  // The working view: the main pane's current camera (an empty view without a pane), the number,
  // menu number 1, no script flag; the pane's published-view flag is set. Owned by the caller
  // (disposed through Dispose).
  virtual CViewInfo* MakeWorkingView(SInt16 number) = 0;

  // ---- New document and activation ----

  // The main pane takes the document's model box into its view transform.
  virtual void TakeModelBox(const double* modelBox) = 0;
  // The view of the window in front refreshes.
  virtual void RefreshView() = 0;
  // The views of the window in front's pane are made anew for the box (minimum x, y, z, then
  // maximum x, y, z), as a new pane's are for a document's model, keeping the kind of view it
  // shows. Nothing without a pane.
  virtual void FitViewToBox(const double*) {}
  // Restores the tool of the tool group in the pane of the window in front from the tool-group
  // defaults (seven).
  virtual void RestoreTool(SInt16 toolGroup, const SInt16* toolDefaults) = 0;
  // Publishes the drawing plane (its axis roles and working plane in use) and the display mode of
  // the pane that takes the commands as the current ones, changing nothing else and asking for no
  // memory: part of what the window in front publishes.
  virtual void PublishPaneModes() = 0;
  // After every object was marked changed: the pane of the window in front recomputes and redraws.
  virtual void RecomputeAndRedraw() = 0;
  // The pane of the window in front puts the view on the screen at once.
  virtual void DrawNow() = 0;
  // The main pane and the pane of each sub-window take the view navigation factors.
  virtual void SetViewFactors(double rotateFactor, double moveFactor) = 0;
  // The open tool windows (phases window, views editor and the third one) become dependents and
  // providers of the document, and stop being so.
  virtual void AttachToolWindows() = 0;
  virtual void DetachToolWindows() = 0;

  // ---- What the document's editing commands ask of the view ----
  // They act on the window of the document in front (a sub-window's pane while it is active,
  // else the main pane), as the view and display commands below do. Without the views layer's
  // pane each does nothing, and each task answers null: the command then changes nothing.

  // The crosshair locator refreshes; the view redraws; it redraws after an edit of the model.
  virtual void RefreshLocator() {}
  // Every window's text bar shows its coordinates again in the units just published.
  virtual void ReformatLocation() {}
  virtual void Redraw() {}
  virtual void RedrawAfterEdit() {}
  // The pane leaves shadow display for shaded, sorted display.
  virtual void LeaveShadowMode() {}
  // The document is closing: each of its panes in shadow display leaves it as above but draws
  // nothing; a pane in another display is left as it is.
  virtual void EndShadowModeUnseen() {}
  // The pane goes to tool group 0 (the document's switch) and its select tool 0.
  virtual void ReturnToSelectTool() {}
  // Leaving tool group 1 or 5: the pane finishes or drops what the group's tool left open (an
  // unfinished polyline or block chain, an opening outline, the opening edit, a face selection).
  virtual void LeaveToolGroup(SInt16) {}
  // The working plane (group 6) or the section plane (group 7) shown and active, or not.
  virtual void ActivatePlane(SInt16, Boolean) {}
  // The pane draws on the working plane.
  virtual void DrawOnWorkingPlane() {}
  // A picture of the selected objects as the view shows them (the caller's; null without a pane).
  virtual PicHandle MakeSelectionPicture() { return nullptr; }
  // A picture of the whole view as the pane shows it (the caller's; null without a pane).
  virtual PicHandle MakeViewPicture() { return nullptr; }
  // The view as a picture at the scale (the picture-file exports); null without a pane.
  virtual PicHandle MakeViewPictureAtScale(float) { return nullptr; }
  // The pane's frame size; false without a pane.
  virtual Boolean GetPaneSize(SInt16*, SInt16*) { return false; }
  // The pane draws the printed page (the page rectangle, in the printer's port); false without
  // a pane.
  virtual Boolean DrawPage(const Rect*) { return false; }
  // The background grid's rectangle on the screen after its last drawing; false without a grid.
  virtual Boolean GetGridScreenBounds(Rect*) { return false; }
  // The undoable delete of the selection with the undo name, done; *removedOpening tells
  // whether it took an opening rather than whole objects.
  virtual CTask* DoDeleteTask(SInt16, Boolean* removedOpening) {
    *removedOpening = false;
    return nullptr;
  }
  // The undoable group (undo name 11) or ungroup (12) of the selection, done; null when there is
  // nothing to do (or the group was refused).
  virtual CTask* DoGroupTask(SInt16) { return nullptr; }
  // The flip task: it records the selected objects' vertices and frame axes before the command
  // changes them.
  virtual CTask* MakeFlipTask(SInt16) { return nullptr; }
  // The undoable scale of the selection (undo name 7) by the factors along x, y and z, done.
  virtual CTask* DoScaleTask(SInt16, const Vector3d&) { return nullptr; }
  // The undoable duplicate of the selection by the duplicator, done.
  virtual CTask* DoDuplicateTask(SInt16, CDuplicator*) { return nullptr; }
  // The undoable linear array (linear set), or circular array about the centre (a world point),
  // of the selection by the duplicator, done.
  virtual CTask* DoArrayTask(SInt16, CDuplicator*, Boolean /*linear*/, const Vector3d& /*centre*/) { return nullptr; }
  // The undoable wallify of the selection by the duplicator, done; null when no object became
  // walls (the task then holds nothing to undo).
  virtual CTask* DoWallifyTask(SInt16, CDuplicator*) { return nullptr; }
  // The vertices task: it records the selected objects' vertices before the command changes them.
  virtual CTask* MakeVerticesTask(SInt16) { return nullptr; }
  // The user picks a model point in the pane with the crosshair, which follows the mouse and
  // takes the keys that raise and lower it, until a click (pulled onto a vertex nearby while
  // vertices are snapped to); Escape or command-period gives up. True with the world point;
  // false without a pane.
  virtual Boolean PickPoint(Vector3d*) { return false; }

  // ---- What the view, display and saved-view commands ask of the view ----
  // They act on the document's pane that is current (a sub-window's while it is active, else the
  // main pane). Without the views layer's pane there is none: each does nothing and the
  // queries answer 0.

  // The pane's view command (6000, 6003, 6004, 6100-6103) and its perspective flag.
  virtual SInt16 GetViewCommand() { return 0; }
  virtual UInt8 InPerspective() { return 0; }
  // Whether the pane shows a saved view rather than a view of its own.
  virtual UInt8 ShowsSavedView() { return 0; }
  virtual void SetShowsSavedView(UInt8) {}
  // The pane switches to the projection of a view command (6000 plan, 6003 perspective, 6004
  // axonometric, 6100-6103 the elevations) and redraws; its view command becomes the command.
  virtual void SwitchProjection(SInt16) {}
  // The pane takes a saved view's camera, then the view command and perspective flag given,
  // with the drawing plane of that command, and redraws.
  virtual void ShowView(CViewInfo*, SInt16, UInt8) {}
  // The saved view takes the pane's current camera.
  virtual void CaptureView(CViewInfo*) {}
  // The pane's display flags take the display globals (ViewDrawingFlags.h); with resetOffscreen
  // its offscreen image is dropped; the shadow caster goes. Then it redraws.
  virtual void TakeDisplayMode(Boolean) {}
  // The pane takes the shadow display the globals now say: its previous shadow caster goes, a new
  // one computes the lit patches for the pane's sun, and the pane redraws. What the computation
  // raises goes on to the command.
  virtual void EnterShadowMode() {}
  // Check marks of the pane's view, display and saved-view commands, set by the pane itself
  // unless it is the command target (whose own menu update sets them after the document's).
  virtual void UpdateMenuChecks() {}
  // What the document's menu update asks of the pane: the kind of its view (0 perspective, 1
  // plan, 2-5 elevations, 6 axonometric; -1 without a pane), whether a mouse task of it is
  // pending (a polyline opening drawn click by click), whether the section plane cuts and
  // whether the ground grid is shown.
  virtual SInt16 GetViewKind() { return -1; }
  // The view transform of the pane commands go to (null without one).
  virtual VLViewTransform* GetViewTransform() { return nullptr; }
  virtual Boolean HasPendingTask() { return false; }
  virtual Boolean IsSectionCutting() { return false; }
  virtual Boolean IsGridShown() { return false; }

  // ---- Saved views ----
  // A new saved view of the pane's current camera, named and numbered, active, at the view
  // list's position index (null when memory runs out; the caller's).
  virtual CViewInfo* MakeSavedView(ConstStringPtr, SInt16, SInt16) { return nullptr; }
  // The saved-views editor on the document's view list, made or brought forward, with the
  // document as its dependent and provider; placed beside the document's window. False when the
  // views layer has none.
  virtual Boolean OpenViewsEditor() { return false; }
  // The phases window (gPhasesWindow) on the document's phases, made when none is open, placed
  // beside the document's window. False when the views layer has none.
  virtual Boolean OpenPhasesWindow() { return false; }
  // The object info palette (gObjectInfoBox) made, placed beside the document's window; the
  // document links it (VLDocument::LinkObjectInfoBox). False when the views layer has none.
  virtual Boolean OpenObjectInfoBox() { return false; }
  // The view's background picture: true asks the user for a picture file, false drops it;
  // the view is redrawn.
  virtual void ShowBackgroundImage(Boolean show) {}
  virtual Boolean HasBackgroundImage() { return false; }

  // ---- Walkthroughs ----
  // The walkthrough editor brought forward when it is open; otherwise the document's walkthrough
  // list made again (VLDocument::RemakeWalkthroughList) and the editor made on it, it and the
  // document each other's dependents, linked with the saved-views editor when that is open.
  // False when the views layer has none.
  virtual Boolean OpenWalkthroughEditor() { return false; }
  // Renders the views in the current pane as the user chooses (a movie, PICT files): the
  // walkthrough task over them, done and disposed of.
  virtual void RunWalkthrough(VLArray*) {}

  // ---- The sun ----
  // The current pane's sun dialog: true when the user confirmed it (the pane then shows the new
  // sun, sky and ground when next drawn; every other window of the document takes them, is drawn
  // again and leaves shadow display). False without a pane.
  virtual Boolean EditSunSettings() { return false; }
  // The sun study of the current pane's view, as its dialog asks, in a window of its own that
  // closes when the study is done. Nothing without a pane.
  virtual void MakeSunStudy() {}

  // ---- Sub-windows ----
  // A second window on the document with a pane of its own (VLSubWindow), not set up yet; null
  // when the views layer has no panes.
  virtual CCollaborator* MakeSubWindow() { return nullptr; }
  // Sets the sub-window up in its slot (1-5; 0 when it has none) with its number, its view a
  // copy of the source sub-window's (null: the main pane's) at that window's size, and shows
  // it. A failure disposes of it (it gives up its slot) and passes on.
  virtual void InitSubWindow(CCollaborator*, CCollaborator* /*source*/, SInt16 /*slot*/, SInt16 /*number*/) {}
  // The sub-window redraws with new projections when it is next activated.
  virtual void SetSubWindowNeedsRefresh(CCollaborator*) {}
  // Every view of the document but the current one, which drew the change itself, shows the
  // model as it is now.
  virtual void RedrawAllViews() {}
  // Every view of the document changed (VLDocument::MarkAllObjectsChanged): what an object keeps
  // of any of them is stale, for the objects out of the document's list too (held by an undo
  // task, an opening off its owner).
  virtual void MarkViewsChanged() {}

  // ---- Values the settings lines write and read ----

  virtual void GetBackgroundGrid(double* halfSize, double* spacing) = 0;
  // The grid, the view pane's half-size and the north arrow (placed at the grid's corner, as
  // large as a spacing).
  virtual void SetBackgroundGrid(double halfSize, double spacing) = 0;
  // Widens a model box by the background grid's extent.
  virtual void ExtendBoxByGrid(double* modelBox) = 0;
  // The snap spacing of the crosshair locators of all the document's panes.
  virtual double GetSnapGridSpacing() = 0;
  virtual void SetSnapGridSpacing(double spacing) = 0;
  // The view pane's ground and sky colours and its ground object's visibility.
  virtual void GetGroundAndSky(RGBColor* ground, RGBColor* sky) = 0;
  virtual void SetGroundColor(const RGBColor& colour) = 0;
  virtual void SetSkyColor(const RGBColor& colour) = 0;
  virtual void SetGroundVisible(UInt8 visible) = 0;
  // The sun's month, day and hour the view pane's sun settings hold (the Radiance sky); false,
  // nothing set, without a pane.
  virtual Boolean GetSunTime(SInt16* month, SInt16* day, SInt16* hour) { return false; }

 protected:
  VLDocument* document;
};

using DocumentViewsMaker = VLDocumentViews* (*)(VLDocument* document);
// The maker every new document calls; the views layer installs its own.
extern DocumentViewsMaker gDocumentViewsMaker;
// The stand-in views (the default maker).
VLDocumentViews* MakeStandInDocumentViews(VLDocument* document);
