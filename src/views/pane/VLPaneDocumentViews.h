// The views layer's side of a native document (VLDocumentViews): its ground grid and north
// arrow, its section and working planes, a window whose scroll pane holds the 3D view pane, the
// saved views (CViewInfo) and the sub-windows. The gauge is still the stand-ins'
// (VLStandInDocumentViews).
// InstallPaneDocumentViews makes every new document take these.
//
// Implemented in VLPaneDocumentViews.cpp (objects, window, editing commands, settings) and
// VLPaneDocumentViewCommands.cpp (saved views, the view and display commands, sub-windows).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "VLStandInDocumentViews.h"

class CBureaucrat;
class CRayTracer;
class VLGrid;
class VLNorthArrow;

class VLPaneDocumentViews : public VLStandInDocumentViews {
 public:
  using VLStandInDocumentViews::VLStandInDocumentViews;

  // Disposes of the grid and the north arrow.
  void Dispose() override;

  // The ground grid (IVLGrid, not shown) widening the model box.
  void MakeBackgroundGrid(double* modelBox) override;
  void MakeNorthArrow(double size, double distance) override;
  // The planes, initialised; the document puts them in its object list and disposes of them.
  VLUser3DObject* MakeWorkingPlane() override;
  VLUser3DObject* MakeSectionPlane() override;
  CWorkingPlaneTool* GetWorkingPlaneTool() override { return workingPlane; }
  // A scroll pane filling the window with a view pane inside it, 1 pixel in. A pane that cannot
  // be made is disposed of, and the failure passes on.
  CPane* BuildPanes(CWindow* window) override;
  VLViewPane* GetViewPane() override { return pane; }

  // The main pane's views for the document's model box (VLViewPane::ResetViewToModel), with the
  // orbit angles of their eye: the document's own window as it is set up.
  void TakeModelBox(const double* modelBox) override;
  // What the user sees acts in the window in front (CommandPane): the refreshes, the fit of an
  // import (VLViewPane::FitViewsToBox), the redraw before a dialog.
  void RefreshView() override;
  void FitViewToBox(const double* box) override;
  void RecomputeAndRedraw() override;
  void DrawNow() override;
  // Every window of the document.
  void SetViewFactors(double rotateFactor, double moveFactor) override;
  // The pane's select operation of the group takes the group's stored tool; the plane groups
  // show the palette's first tool icon.
  void RestoreTool(SInt16 toolGroup, const SInt16* toolDefaults) override;
  void PublishPaneModes() override;

  // The editing commands' view, in the window in front: a locator on the selection's faces takes
  // their frames again; both redraws draw the view afresh (the other windows redraw through
  // RedrawAllViews); the tool choices, the shadow display left, the pictures, the pane size and
  // the picked point are that window's. The units reach every window's text bar, and a closing
  // document's every pane leaves shadow display. The tasks are the views layer's undoable tasks.
  void RefreshLocator() override;
  void ReformatLocation() override;
  void Redraw() override;
  void RedrawAfterEdit() override;
  void LeaveShadowMode() override;
  void EndShadowModeUnseen() override;
  void ReturnToSelectTool() override;
  // Group 1: the drawing tool none; group 5: the opening tool none.
  void LeaveToolGroup(SInt16 group) override;
  void ActivatePlane(SInt16 group, Boolean active) override;
  // Drawing plane 3 (the ground plane's axes on the working plane).
  void DrawOnWorkingPlane() override;
  PicHandle MakeSelectionPicture() override;
  PicHandle MakeViewPicture() override;
  PicHandle MakeViewPictureAtScale(float scale) override;
  Boolean GetGridScreenBounds(Rect* bounds) override;
  Boolean GetPaneSize(SInt16* width, SInt16* height) override;
  Boolean DrawPage(const Rect* page) override;
  CTask* DoDeleteTask(SInt16 nameIndex, Boolean* removedOpening) override;
  CTask* DoGroupTask(SInt16 nameIndex) override;
  CTask* MakeFlipTask(SInt16 nameIndex) override;
  CTask* DoScaleTask(SInt16 nameIndex, const Vector3d& factors) override;
  CTask* DoDuplicateTask(SInt16 nameIndex, CDuplicator* duplicator) override;
  CTask* DoArrayTask(SInt16 nameIndex, CDuplicator* duplicator, Boolean linear, const Vector3d& centre) override;
  CTask* DoWallifyTask(SInt16 nameIndex, CDuplicator* duplicator) override;
  CTask* MakeVerticesTask(SInt16 nameIndex) override;
  Boolean PickPoint(Vector3d* point) override;

  // ---- Saved views: CViewInfo records of the pane's camera ----
  CViewInfo* MakeWorkingView(SInt16 number) override;
  CViewInfo* MakeSavedView(ConstStringPtr name, SInt16 number, SInt16 index) override;
  // The saved-views editor (gUserViewsEditor) on the document's view list.
  Boolean OpenViewsEditor() override;
  // The phases window (gPhasesWindow) on the document's phases; nothing while one is open.
  Boolean OpenPhasesWindow() override;
  Boolean OpenObjectInfoBox() override;
  void ShowBackgroundImage(Boolean show) override;
  Boolean HasBackgroundImage() override;
  // The saved-views editor and the walkthrough editor, when open, and the document become each
  // other's dependents.
  void AttachToolWindows() override;
  void DetachToolWindows() override;
  // ---- Walkthroughs: the walkthrough editor (gWalkthruEditor) and the walkthrough task ----
  Boolean OpenWalkthroughEditor() override;
  void RunWalkthrough(VLArray* views) override;
  Boolean EditSunSettings() override;
  void MakeSunStudy() override;

  // ---- The view and display commands, on the current pane of the document ----
  SInt16 GetViewCommand() override;
  UInt8 InPerspective() override;
  UInt8 ShowsSavedView() override;
  void SetShowsSavedView(UInt8 shown) override;
  void SwitchProjection(SInt16 command) override;
  void ShowView(CViewInfo* view, SInt16 viewCommand, UInt8 perspective) override;
  void CaptureView(CViewInfo* view) override;
  void TakeDisplayMode(Boolean resetOffscreen) override;
  void EnterShadowMode() override;
  void UpdateMenuChecks() override;
  SInt16 GetViewKind() override;
  VLViewTransform* GetViewTransform() override;
  Boolean HasPendingTask() override;
  Boolean IsSectionCutting() override;
  Boolean IsGridShown() override;

  // ---- Sub-windows (VLSubWindow) ----
  CCollaborator* MakeSubWindow() override;
  void InitSubWindow(CCollaborator* window, CCollaborator* source, SInt16 slot, SInt16 number) override;
  void SetSubWindowNeedsRefresh(CCollaborator* window) override;
  void RedrawAllViews() override;
  void MarkViewsChanged() override;

  // The pane the commands act on: the current pane when it shows this document (a sub-window's
  // while it is active), else the main pane.
  VLViewPane* CommandPane() const;

  void GetBackgroundGrid(double* halfSize, double* spacing) override;
  // Also the north arrow at the grid's corner, as large as a spacing, every pane's crosshair
  // reaching to the grid's edge, and the grid lines of every pane drawn afresh.
  void SetBackgroundGrid(double halfSize, double spacing) override;
  // Also the locators of the main pane and of each sub-window's pane.
  void SetSnapGridSpacing(double spacing) override;
  // The panes of the document's windows, held without asking for memory (a closing document
  // walks them after memory ran out as well).
  struct PaneList {
    std::array<VLViewPane*, 6> panes{};  // the main pane and one a view-window slot
    std::size_t count = 0;
    VLViewPane* const* begin() const { return panes.data(); }
    VLViewPane* const* end() const { return panes.data() + count; }
    std::size_t size() const { return count; }
    VLViewPane* back() const { return panes[count - 1]; }
  };
  // The main pane, then the pane of each sub-window in slot order.
  PaneList DocumentPanes() const;
  // The pane's window shows the document as it is: its window's mark to draw again when it is
  // next brought to the front is cleared.
  void ShownInItsWindow(VLViewPane* shown);
  // The view whose projection the document's objects hold (vlviews::UseProjectionOf): the
  // serial of a pane or a picture's number, 0 before any.
  UInt32 ProjectedFor() const { return projectedFor; }
  void SetProjectedFor(UInt32 paneSerial) { projectedFor = paneSerial; }
  void ExtendBoxByGrid(double* modelBox) override;
  // The colours and the ground switch are the document's, which every window shows: each pane's
  // ray tracer holds them (read from the main pane's).
  void GetGroundAndSky(RGBColor* ground, RGBColor* sky) override;
  void SetGroundColor(const RGBColor& colour) override;
  void SetSkyColor(const RGBColor& colour) override;
  void SetGroundVisible(UInt8 visible) override;
  // The change made to each pane's ray tracer, which its horizon then shows.
  void ChangeEverySky(const std::function<void(CRayTracer&)>& change);
  // The main pane's ray tracer's.
  Boolean GetSunTime(SInt16* month, SInt16* day, SInt16* hour) override;

  // The picture of the window in front's pane: of the selection only, or of the whole view.
  PicHandle MakePicture(Boolean selectedOnly, float scale = 1.0f);

  VLGrid* grid = nullptr;
  VLNorthArrow* northArrow = nullptr;
  VLViewPane* pane = nullptr;
  CWorkingPlaneTool* workingPlane = nullptr;  // the document's (not owned)
  UInt32 projectedFor = 0;
};

// A scroll pane filling the window with a view pane of the document inside it, 1 pixel in, both
// under the supervisor. A pane that cannot be made is disposed of, and the failure passes on.
VLViewPane* BuildViewPanes(CWindow* window, CBureaucrat* supervisor, VLDocument* document);

// The pane's select operation of the group takes the group's stored tool (of seven); the plane
// groups show the palette's first tool icon. Nothing without a pane.
void RestorePaneTool(VLViewPane* pane, SInt16 toolGroup, const SInt16* toolDefaults);

// The pane redrawn after a change of the model or the view that did not come from the mouse
// (a command, Undo): a drag's or a construction's background is painted afresh with it.
void RefreshAfterChange(VLViewPane* pane);

// Every document made from now on takes VLPaneDocumentViews; the model's plane-bound operations
// convert through the working plane.
void InstallPaneDocumentViews();
