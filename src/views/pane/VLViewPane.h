// The 3D view of a native document: the panorama inside the document window's scroll pane that
// shows the model through its view transform, drawn double-buffered into an offscreen world
// (grids, horizon and north arrow, then the objects, directly or through the depth sorter),
// then copied to the window with the selection marks over a save-under copy.
//
// The pane owns its view transform, offscreen world, horizon line, crosshair and ray tracer
// (and the shadow caster while shadow mode is on, the sketch overlay while it exists). While it is active it is gCurrentViewPane and
// publishes its display mode and view transform to the drawing code of the objects.
//
// Implemented in VLViewPane.cpp (life cycle, activation, display mode, construction state),
// VLViewPaneDraw.cpp (drawing, copying to the window, progress, resizing),
// VLViewPaneNavigation.cpp (orbit angles, view switches, the orbit drag, key steps),
// VLViewPaneTools.cpp (tool groups, tools and drawing planes), VLViewPaneZoom.cpp (zoom and
// scrolling), VLViewPanePicking.cpp (picking, the rubber band, locating, the crosshair's
// placement, alignment), VLViewPaneClick.cpp (the mouse-down and its tools), with
// VLViewPaneChain.cpp (the chain of blocks) and VLViewPaneDrawingTools.cpp (the other drawing
// tools), VLViewPaneDrag.cpp (the drags that edit the model: moving, reshaping, rotating,
// the planes), VLViewPaneState.cpp (the tool state, click-by-click steps, a plane placed by
// a typed point, the crosshair's forwards) and VLViewPaneSketch.cpp (the sketch overlay and its
// tools' presses).
#pragma once

#include <string>
#include <vector>

#include "CPanorama.h"
#include "LongCoordinates.h"
#include "MacTypes.h"
#include "QuickDraw.h"
#include "VLGWorld.h"
#include "Vector3d.h"

class CBitMap;
class CMouseTask;
class CTask;
class CPolyLineDrawingTask;
class CRayTracer;
class CShadowCaster;
class CViewInfo;
class CWorkingPlaneTool;
class LocationBar;
struct Matrix4d;
class VLCrosshairCursor;
class VLCube;
class VL3DDrawingTask;
class VLDocument;
class VLGrid;
class VLHorizonLine;
class VLNorthArrow;
class CPolylineOpeningTask;
class VLUser3DObject;
class VLViewTransform;

// Set by the frame window when a move or size loop ended with a size change: the next draw
// projects every object afresh.
extern UInt8 gWindowResized;
// On exactly while opening tool 3 (opening edit) is chosen.
extern UInt8 gOpeningEditMode;
// Where the last click selection was made (pane coordinates): a click within 3 pixels of it
// reaches past the object picked then.
extern Point gLastClickPoint;
// Makes the blocks of a chain of blocks: a new block with its storage, null when memory runs
// out. Tests put their own in its place.
extern VLCube* (*gNewChainBlock)();
// Makes the task of a drawing tool (group 1) or an opening tool (group 5) for a press; null when
// memory runs out or the tool has none. Tests put their own in its place.
extern VL3DDrawingTask* (*gNewDrawingTask)(SInt16 group, SInt16 tool);
// The orbit and look-around tools show the crosshair's point in the text bar (the command key
// is held); clear, they show their eye or look point.
extern UInt8 gCrosshairShown;

class VLViewPane : public CPanorama {
  VL_REGISTERED_CLASS(VLViewPane, CPanorama)

 public:
  // The view-tool commands the pane keeps.
  enum : SInt16 { kPlanCommand = 6000, kPerspectiveCommand = 6003, kAxonometricCommand = 6004 };
  // More objects than this (the planes included) draw without sorting while the view moves.
  static constexpr long kInteractiveSortLimit = 10;
  // The left edge of an empty last-update rectangle.
  static constexpr SInt16 kEmptyUpdateEdge = -9999;
  // The feedback rectangle of a tracking draw reaches this far beyond the objects' screen
  // bounds, for their selection handles.
  static constexpr SInt16 kFeedbackMargin = 4;
  // The cursor over the pane while the crosshair locates points (the select tool's).
  static constexpr SInt16 kLocateCursor = 131;

  // Every added field cleared.
  VLViewPane() = default;
  // Clears gCurrentViewPane when it is this pane.
  ~VLViewPane() override;

  // ---- Life cycle ----

  // Initialises the panorama in its enclosure and makes the pane's own objects: the view
  // transform for the pane's size, the offscreen world at the pane's rectangle (screen depth,
  // cleared), the crosshair, the ray tracer and the horizon line (set up from the document's
  // ground switch and the ray tracer's colours). Display: wireframe; view tool: perspective;
  // redraw needed. The text bar may be null. A member that cannot be made fails the whole
  // initialisation with kDEErrorNotEnoughMemory, leaving none of the pane's objects behind.
  void IVLViewPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                   SInt16 vEncl, SizingOption hSizing, SizingOption vSizing, VLDocument* doc,
                   LocationBar* bar);
  // Disposes of the pane's own objects, then of the pane.
  void Dispose() override;

  // Publishes the pane through its window's director where that publishes while in front
  // (FrontWindowState.h), otherwise itself (PublishItself); takes its projection of the objects
  // (TakeProjection); then shows the offscreen image.
  void Activate() override;
  // gCurrentViewPane, the view transform, the document's lists and the display mode: for a pane of
  // a window whose director publishes nothing.
  void PublishItself();
  // Forgets the working plane mode and gCurrentViewPane; remembers the drawing plane of the
  // perspective and axonometric views; erases feedback.
  void Deactivate() override;
  // Copies the offscreen image to the window, which erases the crosshair.
  void MouseExited(Point where) override;

  // Ends a click-by-click construction and redraws.
  virtual void EndConstruction();
  // Ends shadow mode: the caster goes; shaded and hidden-line on; redraws.
  virtual void LeaveShadowMode();
  // The same without the redraw, for a pane whose document is closing.
  void EndShadowMode();
  // The pane's shadow caster disposed of, if any.
  void DropShadowCaster();
  // Whether another window of the document shows shadows (has a shadow caster).
  Boolean OtherPaneShowsShadows() const;
  virtual void SetNavigationFactors(double rotate, double move);
  virtual void GetNavigationFactors(double* rotate, double* move) const;
  // ---- Navigation (VLViewPaneNavigation.cpp) ----
  // The eye and look angles from the view transform's eye and look point.
  virtual void SyncOrbitAngles();
  // One pass of the orbit drag for a mouse movement of dh, dv pixels: altitude (held to 1..179)
  // and azimuth move by rotate steps; an orbit the transform refuses keeps the previous
  // altitude with the new azimuth. Answers whether the eye moved.
  Boolean OrbitBy(SInt16 dh, SInt16 dv);
  // The view switches: each sets the view-tool command, takes the drawing plane that goes with
  // it (SyncDrawingPlane) and changes the view transform. The perspective switch does nothing
  // while the perspective view is active; with keepCrosshair, coming from an elevation, the
  // crosshair goes to the ground below the current point. The plan and elevation switches
  // leave the working-plane and section tool groups and put the crosshair at the origin.
  virtual void SetPerspectiveView(UInt8 keepCrosshair);
  virtual void SetAxonometricView();
  virtual void SetPlanView();
  // Commands 6100 to 6103; another command keeps the current one but still switches.
  virtual void SetElevationView(SInt16 command);
  // The drawing plane of the current view-tool command: the remembered one (group 4) for the
  // perspective and axonometric views, the ground or the horizontal working plane for the plan,
  // (z, x) or (y, z) for the elevations.
  virtual void SyncDrawingPlane();
  // The views for the document's model box, every object in view, lit from the sun's direction.
  virtual void ResetViewToModel();
  // Whether the box of every model object lies within the view.
  bool ObjectsInView() const;
  // The views made anew for the box as ResetViewToModel makes them for the model's, the pane
  // then showing the kind of view it showed before (its projection command); the caller redraws.
  void FitViewsToBox(const Vector3d* min, const Vector3d* max);
  // The ray tracer's sun dialog; after OK the view is lit from the new sun and the horizon takes
  // the sky and ground. Answers the dialog's answer; the caller redraws.
  virtual Boolean EditSunSettings();
  // The ray tracer takes another pane's sun, sky and ground, and the view and the horizon take
  // them as after the sun dialog; the caller redraws.
  void TakeSunSettings(const VLViewPane* from);
  // The view lit from the ray tracer's sun; the horizon shows its sky and ground and the
  // document's ground-plane switch. The caller redraws.
  void ShowSun();
  // Aim at, or fit, the model box, taken anew from the objects as they stand; the caller redraws.
  virtual void LookAtModel();
  virtual void FitViewToModel();
  virtual void RestoreSavedView(CViewInfo* record);
  virtual void SaveCurrentView(CViewInfo* record);
  // The orbit tool's press: with the command bit the eye jumps to the current point when it is
  // not below the ground; otherwise the eye orbits with the mouse while the button is down
  // (with the option bit in perspective it walks along the line of sight instead). A plan or
  // elevation becomes the axonometric view.
  virtual void OrbitDrag(Point hit, UInt16 modifiers, UInt32 when);
  // One key step of the orbit (view tool 0) or look-around (1) tool along axis 0 (turn), 1
  // (tilt) or 2 (walk, perspective only) in direction 0 or 1. False outside view tools 0 and 1.
  virtual Boolean NavigateByKey(UInt16 axis, UInt8 direction);
  // The look-around tool's press: with the command bit the look point jumps to the current
  // point when it is not below the ground; otherwise the line of sight turns about the eye with
  // the mouse (polar angle kept off the poles), or with the option bit in perspective the look
  // point walks along it. A plan or elevation becomes the axonometric view.
  virtual void LookAround(Point hit, UInt16 modifiers, UInt32 when);
  // A dragged look-around polar angle folded into -180..180 and kept 0.1 off the poles.
  static double HeldPolarAngle(double polar);
  // The zoom tool's press: a dragged rectangle of 5 by 5 pixels or more fills the pane and the
  // tool returns to select; a smaller one is a click that zooms by 2 about the point.
  virtual void ZoomDrag(Point hit);
  // ---- Zoom and scrolling (VLViewPaneZoom.cpp) ----
  // Each zoom broadcasts kZoomChanged with the zoom ratio (a double: the bounds' width over the
  // pane's) to the dependents.
  // Shows the middle 1/factor of the view (factor above 1 enlarges), kept within the bounds;
  // the bounds grow to the zoomed extent. A factor that is not above 0 does nothing.
  virtual void ZoomBy(double factor);
  // Zooms to the union of the objects' screen rectangles grown by a tenth. A union without
  // width or height, or none, leaves the view; the ratio is broadcast in every case.
  virtual void ZoomToFitObjects();
  // Back to the whole window; nothing, and nothing broadcast, when it shows it already.
  virtual void ZoomReset();
  // The pane keeps its coordinates: scrolling moves the view's sub-window and the bounds.
  void Scroll(long h, long v, Boolean redraw) override;
  // Nothing while printing; otherwise the panorama's scroll with the sub-window following.
  void ScrollTo(const LongPt* newPosition, Boolean redraw) override;
  // The class library's automatic scrolling never moves this pane: false.
  Boolean AutoScroll(LongPt* mouse) override;
  // While zoomed, a point outside the frame scrolls the view by its overshoot (the crosshair
  // notes whether it scrolled).
  virtual void AutoScrollToPoint(Point p);
  // The bounds' width over the pane's width.
  double ZoomRatio() const;

  // ---- Tool state and click-by-click tasks (VLViewPaneTools.cpp) ----
  // Stores the flag in the pane and as the view transform's fixed-kind flag, which keeps a typed
  // view point from switching the view to the plan or an elevation.
  virtual void SetViewFlag(UInt8 flag);
  // The document's tool group and its tools of groups 1 (drawing), 2 (view), 5 (opening), 3
  // (drawing plane) and 0 (edit), and the pane's view-tool command; -1 each without a document.
  void GetToolState(SInt16* group, SInt16* drawingTool, SInt16* viewTool, SInt16* openingTool,
                    SInt16* drawingPlane, SInt16* viewCommand, SInt16* editTool) const;
  // One click of a click-by-click task: the point held inside pin (pane coordinates), the pane
  // prepared; with begin the task begins tracking there and the answer is false; otherwise the
  // task adds the point, and when that finishes its figure it ends tracking there: true.
  virtual Boolean TrackTask(CPolylineOpeningTask* task, Point point, const LongRect* pin, Boolean begin);
  // A point typed into the text bar and confirmed (model coordinates): the click-by-click task
  // between its clicks reshapes to it and ends as a double click there ends it; true when there
  // was one.
  Boolean FinishMouseTaskAt(const Vector3d& point);
  // With the working-plane or section-plane tool current, that plane's origin moves to the point
  // as one undoable step, and the view shows it; true when a plane was being placed.
  Boolean PlacePlaneAt(const Vector3d& point);
  // The plane of the plane tool being placed (the working plane with tool group 6, the section
  // plane with 7); null with any other tool group.
  VLUser3DObject* PlaneBeingPlaced() const;

  // ---- The crosshair's forwards ----
  // Its extent (-v..v across, 0..2v up); the grids re-project at the next draw.
  virtual void SetCrosshairExtent(double v);
  // On the faces of the selection (locate mode 1), the face frames are built afresh.
  virtual void UpdateCrosshairTargets();
  // On the faces of the first selected solid (GetSelectedSolid), the face frames made afresh for
  // the selection as it is now (the trim tool's crosshair); free without one.
  virtual void RebuildCrosshairTargets();
  // The working plane's outline corners the crosshair keeps, and its locate mode.
  void GetCrosshairGeometry(Vector3d corners[4], SInt16* mode) const;
  // Its locate mode; the snap spacing into *spacing.
  SInt16 GetCrosshairSnapInfo(double* spacing) const;
  virtual void DrawCrosshair();

  // ---- Locating ----
  // LocatePoint, under the name the drawing tasks call.
  Boolean LocateMousePoint(Point panePoint, Vector3d* point, Boolean snapToVertices, VLUser3DObject* skip,
                           Boolean includeSkipped) {
    return LocatePoint(panePoint, point, snapToVertices, skip, includeSkipped);
  }
  // The document's snap-to-handle distance (model units); 0 without a document.
  double SnapDistance() const;
  // ---- Picking, selection and alignment (VLViewPanePicking.cpp) ----
  // The click selection: the object whose face the pick ray through the point meets first,
  // beyond the last pick depth when the click is within 3 pixels of the last one and something
  // is selected (so repeated clicks reach further back, then nothing, then the front again).
  // Without shift every selected object is deselected first and the object picked selects
  // itself by its hit; with shift its selection toggles. With the face-selection tool (opening
  // tool 5) the face hit is selected. An outline, with or without faces, is also picked on its
  // drawn edges. *picked is the object (null for none); the answer whether there was one.
  virtual Boolean SelectAtPoint(Point point, UInt16 modifiers, VLUser3DObject** picked);
  // Whether the pick ray through the point meets a selected object.
  virtual Boolean HitsSelection(Point point);
  // The pick every press shares (the click, the press on the selection, the colour pick-up): the
  // ray meets a face of the object nearer than *depth, or the click lies on the pixels a drawn
  // edge of it lights (within 3 pixels for an outline, with or without faces, and an object
  // without faces), or, for a group, either meets its box or one of its members does: true,
  // *depth lowered and *face set for a face (-1 for a member's hit).
  static Boolean PicksObject(VLUser3DObject* object, Point point, const Vector3d& origin, const Vector3d& direction,
                             double* depth, SInt16* face);
  // A click within reach (pixels) of a drawn edge of the object, nearer along the ray than
  // *depth: true, *depth lowered to the edge's point there.
  static Boolean PickOutlineEdge(VLUser3DObject* object, Point point, const Vector3d& origin, const Vector3d& direction,
                                 double* depth, double reach);
  // The rubber band from start while the button is held, framed in dark grey over the offscreen
  // image; then (without shift, first deselecting everything) every object drawn where the band
  // lies is selected, and the offscreen image is shown again.
  virtual void SelectByRectangle(Point start, UInt16 modifiers, UInt32 when);
  // The model point under the mouse, located by the crosshair from the current point, into
  // *point; with snapToObjects pulled onto the nearest vertex within the snapping distance of an
  // object (exclude left out unless includeExcluded), unless the point lies on a vertex already.
  // The current point stays the crosshair's own location. Answers whether the location changed.
  virtual Boolean LocatePoint(Point mouse, Vector3d* point, Boolean snapToObjects, VLUser3DObject* exclude,
                              Boolean includeExcluded);
  // The current point and the crosshair at (x, y, z), in the working plane's coordinates while
  // the plane is on; with draw the crosshair is drawn there, else only moved.
  virtual void SetCrosshairPoint(double x, double y, double z, Boolean draw);
  // The current point's coordinate along the drawing plane's normal (in the working plane's
  // frame while the crosshair is on it) becomes amount or grows by it; the crosshair is drawn
  // there and *point takes the new point.
  virtual void StepCrosshairHeight(SInt16 amount, Boolean additive, Vector3d* point);
  // Lets the user place the crosshair before a command goes on, the locating cursor shown: the
  // crosshair follows the mouse; a, s and the digits step it along the drawing plane's normal
  // (down 1, up 1, to the digit); the window updates meanwhile. A press ends it: *point is the
  // crosshair's point, with snapToObjects pulled onto an object's vertex near the press as
  // LocatePoint pulls it; true. Escape or command-period ends it without a point: false. The
  // press, and every event that came while picking, is not passed on.
  virtual Boolean PickPointWithKeys(Vector3d* point, Boolean snapToObjects = false);
  // Modes 0 to 6: tops, bottoms, north sides, south sides, east sides, west sides or centres
  // of the selected objects level with the selection's box (z maximum, z minimum, y minimum,
  // y maximum, x maximum, x minimum, z middle). An alignment task keeps the objects as they
  // were and goes to the document first, so that each alignment is one undoable step, even of
  // an empty selection. Raises kDEErrorNotEnoughMemory, nothing moved, without a task.
  virtual void AlignSelection(SInt16 mode);
  // The pane's view changed: its projection of every object of the document is stale (other
  // windows' are not).
  virtual void MarkObjectsChanged();
  // The pane draws and picks in its own projection of the document's objects from now on: each
  // object takes it back from the projections it keeps (VLUser3DObject::UseProjection), having
  // projected again only what changed since the pane last drew. Every draw and every pick of the
  // pane calls it first.
  void TakeProjection();
  // Gives up the pane's projections of the document's objects, for a pane that goes.
  void ReleaseProjection();
  // Publishes the pane's display mode into the process-wide bytes.
  void PublishDisplayMode() const;
  // Its drawing plane and display mode as the current ones (what the window in front publishes of
  // its pane); asks for no memory.
  void PublishModes() const {
    PublishDrawingPlane();
    PublishDisplayMode();
  }

  // ---- Menus (VLViewPaneMenus.cpp) ----
  // The supervisor chain's menu update, then the pane's check marks.
  void UpdateMenus() override;
  // Checks the view command, the saved view shown (6500 for the first view, 6500 + i for the
  // i-th after it), and the display modes and grid snapping that are on; the other view
  // commands and 6501 are unchecked.
  virtual void UpdateMenuChecks();

  // ---- Tool selection (VLViewPaneTools.cpp) ----
  // Each first finishes or cancels what the group's previous tool left open, stores the new
  // tool (-1 none) in the document, shows it in the tool palette (gToolIconDisplay) and puts the
  // crosshair and the location bar in the mode the tool needs.

  // The document's tool-group switch.
  virtual void SetToolGroup(SInt16 group);
  // Group 0. With exactly one selected object that has a current opening the tool becomes 3
  // (opening edit), whatever was asked, and that object the opening owner being edited.
  virtual void SelectEditTool(SInt16 tool);
  // Group 1. Leaving the polyline (3) closes the polyline under construction (one of fewer than
  // two vertices goes, leaving nothing to undo); leaving the block chain (6) abandons it.
  virtual void SelectDrawingTool(SInt16 tool);
  // Group 2. Tools 3 to 5 act at once (zoom out by half, zoom back to the full window, zoom to
  // fit every object) and return to the select tool.
  virtual void SelectViewTool(SInt16 tool);
  // Group 3: plane 0 the ground plane (x, y), 1 (y, z), 2 (z, x), 3 to 5 those planes on the
  // working plane. Sets the axis roles and the working-plane state; planes outside 0..5 are
  // ignored.
  virtual void SelectDrawingPlane(SInt16 plane);
  // The drawing plane's axes, icons and working-plane state alone, without leaving the working
  // plane's tool group (which choosing plane 0, 3, 4 or 5 there does).
  virtual void SetWorkingPlaneMode(SInt16 plane);
  // The document's drawing plane (group 3) as the current axis roles and working-plane state,
  // and nothing else: no icon, crosshair or tool group changes. A window made and dropped in
  // front of the document reset them.
  void PublishDrawingPlane() const;
  // Group 5.
  virtual void SelectOpeningTool(SInt16 tool);
  // Selection queries (each sets *object to null when it answers false): the object at
  // position 3; the first selected solid (a block, a polyhedron, an extrusion of more than 2
  // faces); the one selected object when it has a current opening.
  Boolean GetFirstModelObject(VLUser3DObject** object) const;
  Boolean GetSelectedSolid(VLUser3DObject** object) const;
  Boolean GetSelectedOpeningOwner(VLUser3DObject** object) const;
  // The current point and the crosshair at p (drawn or only moved).
  void PlaceCrosshair(const Vector3d& p, bool draw);
  // Whether the working plane's normal runs along z (within 1e-05).
  bool WorkingPlaneIsHorizontal() const;

  // ---- Commands and menus (VLViewPaneCommands.cpp) ----
  // The pane's own commands: 4001 the ground grid on or off (redrawn at once in wireframe only),
  // 4014 and 4200 the section-plane and working-plane tools, 4201 to 4204 the working plane
  // onto the selected face, onto the selected object's frame, back to its start, onto the
  // selection, 6001 the section cut on or off, 6601 to 6607 the alignments 0 to 6. In shadow
  // display a command that changes the model leaves it first. The rest goes to the supervisor.
  void DoCommand(long command) override;
  // The working plane takes the frame (frame to world, points as rows) with the axes (0, 1, 2)
  // and drawing goes onto it (plane 3), the crosshair at its origin. In plan view a frame that
  // is not horizontal is refused with a beep, the plane and the axes left as they were; false.
  Boolean SetWorkingPlaneFromFrame(const Matrix4d* frame);

  // ---- Keys and cursor (VLViewPaneKeys.cpp) ----
  // The cursor of the document's tool group and tool; the crosshair follows the mouse where the
  // tool locates points (a polyline or opening outline under construction stretches to it); the
  // orbit and look-around tools show the crosshair's point in the text bar while the command
  // key is held, their eye or look point otherwise.
  void AdjustCursor(Point where, RgnHandle mouseRgn) override;
  // With the orbit or look-around tool: x y z e (tab) s v select the text bar's fields, the
  // arrows step the view; the zoom-rectangle tool swallows every key. With the other tools:
  // < and > step the crosshair along the drawing plane's normal, a digit sets it there,
  // backspace, delete and clear clear the selection, space snaps the crosshair to a handle, the
  // arrows nudge (option: along z) or with command send the elevations (6100 to 6103), with
  // command-shift align (modes 2 to 5) and with command-option the vertex commands 5023 to
  // 5026 to the document. Other keys go to the supervisor.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  // Index 0 to 2: that field of the text bar's first group; 3 and more: field index - 3 of the
  // second. Nothing for a negative index or without a text bar.
  virtual void SelectTextBarField(SInt16 index);
  // Moves every selected object of the object list by the nudge distance along the axis (0 x,
  // 1 y, 2 z), negated unless positive: no undoable task, the document marked changed and told
  // of a change without one; shadow mode is left, else the pane refreshed. Nothing at all with
  // an empty selection.
  virtual void NudgeSelection(SInt16 axis, UInt8 positive);
  // The space key: the crosshair onto the handle under the mouse (of the plane with the working-
  // or section-plane tools; else of a selected object, or of any object while objects are
  // snapped to); without one it is only set to the current point.
  virtual void SnapCrosshairToHandle();
  // The crosshair's nudge distance (the document's snap-grid spacing); 0 without a crosshair.
  double GetNudgeDistance() const;
  void SetNudgeDistance(double distance);

  // ---- The mouse-down (VLViewPaneClick.cpp) ----
  // A press in the pane: the document's tool group and tool choose what it does; the pane
  // becomes the command target, and typed coordinates are forgotten after it. Groups 3 and 4
  // do nothing; tools the pane cannot run yet refuse the press (RefusePress).
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  // The select tool: a press that stays within 3 pixels is a click selection (an object with a
  // current opening becomes the opening owner being edited); a drag is DragSelection.
  virtual void EditSelection(Point hitPt, UInt16 modifiers, UInt32 when);
  // The chain of blocks (VLViewPaneChain.cpp). The first press drags the first block (a press
  // without a drag, or a drag along an axis, which leaves no block across the drawing plane,
  // draws none and beeps); each later press adds the next block of the wall toward the
  // point, joined to the last and kept on the chain's side of its start height; a double click
  // ends the chain and returns to the select tool. Each press drops the last undoable task;
  // one whose block cannot be made changes nothing.
  virtual void DrawBlockChain(Point hitPt, UInt32 when);
  // The other drawing tools (VLViewPaneDrawingTools.cpp): the drag tools, the polyline and the
  // sketch tools.
  virtual void DrawWithTool(Point hitPt, SInt16 tool, UInt32 when);

  // ---- The sketch layer (VLViewPaneSketch.cpp) ----

  // A cleared one-bit overlay of the pane's size in place of any other, laid over the scene with
  // transfer mode 1 (its set bits show as dark marks); shown. Raises the out-of-memory or the
  // drawing layer's failure, nothing changed.
  virtual void CreateSketchLayer();
  // The overlay goes, and with it the sketch task the application keeps on it; not shown.
  virtual void DisposeSketchLayer();
  // The overlay, made when the pane has none.
  virtual CBitMap* MakeSketchOverlay();
  // A press with the text (7), pencil (8) or eraser (9) tool: the application's last step goes
  // first; the tool works on the overlay (made when missing) and its task becomes the last step
  // when it changed the overlay, else goes.
  virtual void SketchToolClick(Point hitPt, SInt16 tool);
  // Erases the whole overlay as one undoable step and returns to the select tool, the pane
  // redrawn: true. False, nothing changed and the last step kept, without an overlay.
  virtual Boolean EraseSketchOverlay();
  // Lays the shown overlay over the save-under world across the pane's frame.
  void LaySketchOverSaved();
  // A drag tool's press (drawing tools 0, 1, 2, 4 and 5, opening tool 0 on the face the crosshair
  // first meets): the tool's task tracks the mouse; when it drew something it goes up to the
  // document as the one undoable step, otherwise it is disposed of and the previous step stays.
  // A cylinder dragged straight along an axis has no size: it goes, with a beep.
  // Drawing tools 1, 2 and 5 then return to the select tool. A task that cannot be made ends the
  // press with nothing changed.
  virtual void DrawWithTask(Point hitPt, SInt16 group, SInt16 tool);
  // The polyline tool's press. The first click starts the outline with one task, which goes up
  // to the document at once; a later click adds a vertex (Undo and Redo take it off and put it
  // back while the outline is open); a click on the first vertex closes the outline; a double
  // click places the last vertex and ends it, and one of fewer than two vertices goes, leaving
  // nothing to undo. Ending returns to the select tool.
  virtual void DrawPolylineClick(Point hitPt, UInt32 when);
  // The colour of the model object a click at the point picks (PicksObject: the nearest, a line
  // or an edge where it is drawn included) becomes the colour of new objects, and the palette
  // shows it. No undo.
  virtual void PickUpColour(Point hitPt);

  // ---- Editing drags (VLViewPaneDrag.cpp) ----
  //
  // Each drag hands its undo record to the document before anything changes, so that one drag
  // is one undoable step, then follows the mouse through the crosshair, redrawing at every
  // located point. A located point that is not finite is passed over: no drag leaves an object
  // with coordinates that are not finite.

  // The select tool's drag. From a selected object under the press: with the command key a
  // vertex handle follows the mouse; without it a vertex handle reshapes the object (the scaling
  // task); an edge handle moves the edge across itself; elsewhere every selected object moves
  // with the mouse, and when the press snapped onto a vertex (vertex snapping on) the release
  // snaps that vertex onto another object's. From anywhere else a rubber band selects.
  virtual void DragSelection(Point hitPt, UInt16 modifiers, UInt32 when);
  // The opening-edit tool (edit tool 3, opening tool 3), on the current opening of the pane's
  // opening owner. A press held for 10 ticks on one of the opening's handles drags that vertex
  // (in opening-edit mode) or reshapes the opening (the scaling task); on the opening itself
  // moves it within its owner; elsewhere on the owner does nothing. A press beside the owner
  // lets it go (back to the drawing plane in opening-edit mode, else to the select tool) and
  // selects by rectangle. A shorter press is the select tool's click, and one on nothing lets
  // the owner go as well.
  virtual void EditCurrentOpening(Point hitPt, UInt16 modifiers, UInt32 when);
  // The rotate tool (opening tool 2): a press held for 10 ticks on a selected object turns the
  // selection with the mouse (VL3DRotateTask) about the object's plan centre, by the handle's
  // direction when the press is on a handle; elsewhere a rubber band. A shorter press is the
  // select tool's click.
  virtual void RotateSelection(Point hitPt, UInt16 modifiers, UInt32 when);
  // The working-plane and section-plane tools (groups 6 and 7): a press held for 10 ticks on the
  // plane (not on a handle) moves it with the mouse as one undoable step; a handle changes
  // nothing and keeps the tool; a click, or a press beside the plane, returns to the select
  // tool.
  virtual void DragWorkingPlane(Point hitPt, UInt16 modifiers, UInt32 when);
  virtual void DragSectionPlane(Point hitPt, UInt16 modifiers, UInt32 when);
  // The nearest vertex within the snapping distance of the model objects other than the
  // excluded one: true with the vertex and its object; a point on a vertex already answers
  // itself. False, outputs untouched, when none is near.
  virtual Boolean FindSnapPoint(const Vector3d& point, Vector3d* outPoint, VLUser3DObject** outObject,
                                VLUser3DObject* excluded);

  // ---- Drawing (VLViewPaneDraw.cpp) ----

  // The class library's draw entry (area in pane coordinates): the printed page while
  // printing, the picture while drawing one, the tracking draw while a task or drag tracks the
  // mouse, the shadow view in shadow mode, else the normal draw. A pane that is not
  // gCurrentViewPane draws in its own display mode; no drawing publishes the pane, its document's
  // lists or its mode.
  void Draw(const Rect* area) override;
  // Follows a changed frame first (pane rectangle, offscreen world, view transform, crosshair;
  // objects re-project), so that the class library's DrawAll then draws the view whole at the
  // new size; the rest of the pane is then invalidated for the update that shows it all.
  void DrawAll(const Rect* area) override;
  // A frame whose size differs from the one last followed becomes the pane's size (see DrawAll);
  // true when it did.
  bool FollowFrameSize();
  // Full redraw now: redraw needed, grids stale, Draw of the pane rectangle.
  void Refresh() override;
  virtual void RefreshWithoutCopy();
  virtual void InvalidateGrids();
  virtual void PrepareDrawingPort();
  // Shows the offscreen image with the selection marks (through the save-under world while the
  // window is visible).
  virtual void CopyOffscreenToWindow();
  virtual void EraseFeedback();
  virtual void ClearOffscreen();
  virtual void BeginDrawingProgress(const Rect* area, SInt32 startTicks, UInt8 direct);
  virtual void EndDrawingProgress(UInt8 direct);
  virtual void DrawBackgroundImage();
  // The background image: true asks for a picture file, false drops the picture.
  virtual void ShowBackgroundImage(Boolean show);
  virtual void ChooseBackgroundImage();
  // Where the background image goes in a drawing of the given size.
  virtual void PlaceBackgroundImage(SInt16 width, SInt16 height);
  virtual void PlaceBackgroundImageInPane();
  // Reads a PICT file (pict) or a picture file of the image layer into the background image. A
  // file that cannot be taken (no file, a named pipe or a folder, unreadable, damaged, larger than
  // a background may be) is refused, the earlier background kept: raises
  // kDEErrorErrorReadingFile with a message naming the file and why, which its alert shows.
  void LoadBackgroundImage(const std::string& path, Boolean pict);
  Rect BackgroundImageRect() const { return backgroundRect; }
  PicHandle BackgroundPicture() const { return backgroundPicture; }
  virtual void DrawGrids(Rect* lastUpdate);
  virtual void DrawAdornments(Rect* lastUpdate);
  // Draws the objects of the document's list (1 to its count), skipping those outside the area
  // in a partial redraw and unselected ones when drawing selected only; false when the user
  // stopped.
  virtual Boolean DrawObjects(const Rect* area, Rect* lastUpdate);
  virtual void DrawSelectedObjects(Rect* lastUpdate, SInt16 which);
  // Paints and empties the depth sorter (with this pane's view and ground switch).
  virtual void PaintDepthBuffer();
  virtual void ResetDepthBuffer();
  virtual void DrawSelectionOverlay(Rect* lastUpdate);
  // Shadow mode's draw: the shadow caster paints the whole pane (the normal draw while the pane
  // has no caster).
  virtual void DrawShadowView(const Rect* area);
  // What the shadow caster draws under the objects: the background picture, the document's
  // ground grid when shown, the horizon line.
  void DrawShadowBackground(VLViewTransform* view, const Rect* area);
  // Whether the next normal draw goes directly (true) or through the sorter.
  Boolean ChooseDirectDrawing() const;
  // The draw while a drawing task or a drag tracks the mouse (gTrackingDrawing). The model
  // without the feedback (IsFeedback) is painted into the offscreen world once, as the
  // background, when there is none yet; each step then puts the background back into the
  // save-under world where the feedback was, draws the feedback objects there (their edges) with
  // the selection marks, and puts the union of the last and the new feedback rectangles on the
  // window (the whole pane after a background was painted). trackingCopy is that rectangle;
  // lastUpdate the new feedback rectangle.
  virtual void DrawWhileTracking();
  // Puts the offscreen world's whole image on the window.
  virtual void ShowOffscreen();
  // Whether the object at that place of the object list moves with the mouse while tracking:
  // the polyline under construction and the face-selected objects while it is open; otherwise
  // the selected objects, an object being drawn, and the plane of the plane tools.
  bool IsFeedback(VLUser3DObject* object, long index) const;
  // The background of the tracking draws is painted afresh at the next one.
  void InvalidateTrackingBackground() { trackingBackground = 0; }

  // ---- Printing and pictures (VLViewPanePrint.cpp) ----

  // The view at the page's size into the current (printer) port, with the printed caption; the
  // pane's own size comes back afterwards. Draw calls it while gPrintingView is set.
  virtual void DrawForPrinting(const Rect* page);
  // A picture of the view at scale times the pane's size (only the selected objects, without
  // grid, horizon and north arrow, when selected is true), returned through picture: the
  // caller owns it. A failure raises kDEErrorErrorWritingFile with the pane restored.
  virtual void DrawPicture(PicHandle* picture, Boolean selected, float scale);
  // The draw DrawPicture reaches through Draw: records the picture into recordedPicture.
  virtual void DrawIntoPicture(const Rect* area);
  // The objects of the document in order (only selected ones when selectedOnly is set), until
  // the user presses command-period; then the depth sorter paints when drawing sorted.
  void DrawObjectsUntilStopped(Rect* lastUpdate);

  // ---- Fields ----

  VLHorizonLine* horizonLine = nullptr;
  VLViewTransform* viewTransform = nullptr;
  VLDocument* document = nullptr;
  VLGWorldOS* offscreen = nullptr;
  // The reach of the picture CopyPictureToWindow copied whole last, where it copied it on the
  // screen and the part of the window the port let it reach; null area when none was.
  VLGWorld::Reach shownReach;
  Rect shownScreenArea{};
  RgnHandle shownArea = nullptr;
  CRayTracer* rayTracer = nullptr;
  LocationBar* textBar = nullptr;  // the window's; may be null
  CShadowCaster* shadowCaster = nullptr;
  VLCrosshairCursor* crosshair = nullptr;
  void* polylineUnderConstruction = nullptr;
  void* lastChainBlock = nullptr;
  // The task of a click-by-click tool between its clicks: the polyline's while one is open.
  CMouseTask* mouseTask = nullptr;
  CPolylineOpeningTask* openingTask = nullptr;  // a polyline opening in progress
  void* openingOwner = nullptr;
  double eyeAltitude = 0.0, eyeAzimuth = 0.0;
  double lookAltitude = 0.0, lookAzimuth = 0.0;
  double lastPickDepth = -1.0;
  // The chain of blocks: the height it started at, whether it grows upward from there, and the
  // end face it continues from once it has a second block.
  double chainStartHeight = 0.0;
  UInt8 chainGrowsUp = 0;
  UInt8 chainHasContinuation = 0;
  SInt16 chainEdge = 0;
  double rotateFactor = 0.0, moveFactor = 0.0;
  double rotateStep = 0.0, moveStep = 0.0;
  Vector3d currentPoint;
  LongRect savedFrame;
  Rect paneRect;
  Rect backgroundRect;
  Rect lastUpdate;
  PicHandle backgroundPicture = nullptr;
  // The background picture played once at its own size: the window's redraws copy it.
  GWorldPtr backgroundPixels = nullptr;
  PicHandle recordedPicture = nullptr;
  SInt16 viewToolCommand = kPerspectiveCommand;
  UInt8 perspectiveActive = 0;
  UInt8 pointLocated = 0;
  UInt8 wireframe = 0, shaded = 0, hiddenLine = 0, shadowMode = 0;
  UInt8 zoomed = 0;
  UInt8 backgroundShown = 0;
  UInt8 redrawNeeded = 0;
  long fullRedraws = 0;  // redraws of the whole model made so far (tests and benchmarks count them)
  // The pane's number, which no other pane or picture of the run has had: the view its
  // projection of the objects is kept under (TakeProjection).
  UInt32 serial = 0;
  // The next draw paints the whole pane whatever area it is given: a redraw asked for while the
  // window was hidden waits for it to show, and a new size leaves nothing of the old picture.
  UInt8 drawWhole = 0;
  UInt8 drawingIntoPicture = 0;
  UInt8 selectedOnly = 0;
  UInt8 viewFlag = 0;
  UInt8 showingSavedView = 0;
  UInt8 sketchShown = 0;
  // The sketch overlay while it exists (the pane's), and the sketch task the application keeps
  // as its last step while it does.
  CBitMap* sketchLayer = nullptr;
  CTask* lastSketchTask = nullptr;
  UInt8 quickCopyAllowed = 0;
  UInt8 gridsStale = 0;
  UInt8 windowShowsOffscreen = 0;
  UInt8 partialCopy = 0;
  UInt8 partialRedraw = 0;
  // The offscreen world holds the background of the tracking draws (the model without the
  // feedback); any other draw of it clears this.
  UInt8 trackingBackground = 0;
  // Set while that background is painted: the feedback objects are left out.
  UInt8 paintingBackground = 0;
  // The save-under world does not hold the picture the window shows: a draw with nothing over
  // its picture copied it to the window alone.
  UInt8 savedImageStale = 0;
  // What the last tracking draw put on the window.
  Rect trackingCopy{};
  float pictureScale = 1.0f;
  // The location bar's mode the tools ask for (1 coordinates, 2 the eye or look point of the
  // view) and, in mode 2, whether it shows the look point; kept here for a pane without a bar.
  SInt16 locationBarMode = 0;
  UInt8 locationBarShowsLook = 0;

 protected:
  // The document's ground grid and north arrow (null without the views layer's objects).
  VLGrid* DocumentGrid() const;
  VLNorthArrow* DocumentNorthArrow() const;
  // The normal draw of Draw.
  void DrawNormally(const Rect* area);
  // The normal draw's painting of the offscreen world: background image, grids, adornments and
  // the objects (directly or sorted, with progress), the area alone in a partial redraw.
  void PaintOffscreen(const Rect* area, Rect* lastUpdate);
  // Whether the normal draw draws the object at that place of the object list.
  bool DrawsObject(VLUser3DObject* object, long index, const Rect& area) const;
  // The tracking draws' background: the offscreen world painted as the normal draw paints it,
  // the feedback left out.
  void PaintTrackingBackground();
  // The background picture into its rectangle, as placed last.
  void DrawBackgroundPicture();
  void ReleaseBackgroundImage();
  Boolean PictToBackground(const std::vector<unsigned char>& bytes, PicHandle* picture, GWorldPtr* pixels);
  // A picture file of the image library's formats, read through the image-file bridge.
  Boolean ImageToBackground(const std::string& path, PicHandle* picture, GWorldPtr* pixels);
  // Whether the normal draw shows the painted picture as it is: a navigation drag's draw
  // (gInteractiveDrawing) with no object selected and no sketch shown.
  bool NothingOverPicture() const;
  // The save-under world takes the offscreen world's picture (VLGWorldOS::SaveImage).
  void SaveOffscreenImage();
  // The window is about to be painted over (within rect, or wholly when rect is null): the
  // crosshair is inverted away first where only part of it is covered, and noted as gone.
  void CoverCrosshair(const Rect* rect);
  // The offscreen world's picture whole into the window (the current port), or only its rectangle
  // L when partialCopy is set; a whole picture copies only what changed when the window still
  // shows the one copied before, as nothing else drew there and the port lets the copy reach the
  // same part of the window.
  void CopyPictureToWindow(const Rect* L);

 private:
  // Deselecting and selecting again drops an opening or face selection: the whole object is
  // selected.
  static void Reselect(VLUser3DObject* object);
  // The commands' steps (VLViewPaneCommands.cpp).
  void ToggleGroundGrid();
  CWorkingPlaneTool* DocumentWorkingPlane() const;
  VLUser3DObject* FirstSelectedObject() const;
  void WorkingPlaneOntoFace();
  void WorkingPlaneOntoObjectFrame();
  void ResetWorkingPlane();
  void WorkingPlaneOntoSelection();
  // The crosshair follows the mouse (VLViewPaneKeys.cpp); true when it moved.
  Boolean TrackCrosshair();
  // The orbit (tool 0) or look-around (1) tool's crosshair and text bar while the mouse moves.
  void TrackViewTool(SInt16 tool);
  // The view tools' keys; the other tools' keys.
  void ViewToolKey(char theChar, UInt8 keyCode, EventRecord* event);
  void ModelKey(char theChar, UInt8 keyCode, EventRecord* event);
  // A beep, then waits for the release: nothing changes.
  void RefusePress();
  // A shape the task drew that has no size at all (every vertex on one point) leaves the model,
  // with a beep; the task keeps nothing of it. True when it went.
  Boolean DropShapeWithoutSize(VL3DDrawingTask* task);
  // Tracks a drawing task from the press, pinned to the frame, its first locate forced.
  void TrackDrawingTask(VL3DDrawingTask* task, Point hitPt);
  // Polls until the release: true as soon as the mouse goes more than 3 pixels from the press.
  Boolean PressBecomesDrag(Point hitPt);
  // Waits 10 ticks from the press: whether the button is still held then.
  Boolean PressIsHeld(UInt32 when);
  // The select tool's click: the click selection, the opening owner being edited, the
  // offscreen image shown. Whether the click picked an object.
  Boolean ClickSelection(Point hitPt, UInt16 modifiers);
  // The opening owner being edited is deselected and forgotten; the tool goes back to the
  // drawing plane in opening-edit mode, else to the select tool.
  void ForgetOpeningOwner();
  // The editing drags' loop (VLViewPaneDrag.cpp): until the release, and once more at the
  // release, each mouse position the crosshair locates (finite) becomes the current point, step
  // gets the offset from the point before, and the pane redraws.
  template <class Step>
  void TrackEdit(Step step);
  // One mouse position of TrackEdit, applied when the crosshair locates it.
  template <class Step>
  void FollowMouse(Step& step);
  // After a drag of the selection: every selected object finishes its edit, the pane redraws
  // (not after a scaling drag, which redrew) and the model box takes the selection in.
  void FinishSelectionEdit(bool scaled);
  // The scaling drag of the object from the press, with its undo record handed over first.
  void TrackScaling(VLUser3DObject* object, Point hitPt);
  // The plane tools' press.
  void DragPlane(VLUser3DObject* plane, Point hitPt, UInt32 when);
  // Whether a press at the pane point is the first of a double click (WaitForDoubleClick).
  Boolean IsDoubleClick(Point hitPt, UInt32 when);
  // The two kinds of chain press; false when no block could be made.
  Boolean StartBlockChain(Point hitPt);
  Boolean ContinueBlockChain(Point hitPt, UInt32 when);
  // The point's coordinate along the drawing plane's normal, in the working plane's frame
  // while drawing is bound to it.
  double HeightInDrawingPlane(const Vector3d& p) const;
  // Whether the block reaches across both axes of the drawing plane (in the working plane's
  // frame while drawing is bound to it): a wall can stand on it.
  bool SpansDrawingPlane(VLUser3DObject* block) const;
  // Appends a block to the object list as the chain's last.
  void AppendChainBlock(VLCube* block);
  // Takes the chain's first block out of the document again (deselected, disposed): the chain
  // does not start. Allocates nothing.
  void DropChainStart(VLCube* block);
  // gObjectCount and the document's object holder from the object list.
  void StoreObjectCount();
  // Back to group 0 and the select tool.
  void ReturnToSelectTool();
  // Closes the polyline under construction as a double click does.
  void ClosePolylineUnderConstruction();
  // The end of a polyline's double click, its last vertex placed: one of fewer than two vertices
  // goes (back to the select tool), any other is finished.
  void EndPolyline(CPolyLineDrawingTask* task);
  // Ends the polyline opening in progress: passed up when it made its opening, else disposed of
  // with nothing left to undo (with the beep when its 3 or more points made none); the pane
  // forgets it.
  void FinishOpeningTask();
  // A press with the polyline opening tool: the first begins the outline, each later one adds a
  // corner; a double click, or a click closing the outline, finishes it.
  void OpeningOutlineClick(Point hitPt, UInt32 when);
  // An ended polyline opening task: handed up, or disposed of.
  void PassUpOpeningTask(CPolylineOpeningTask* task);
  // The crosshair on the working plane while it is in use, else free.
  void FreeOrPlaneCrosshair();
  // Tracks a drawing task with the crosshair held on the first face it meets.
  void TrackOnFirstFace(VL3DDrawingTask* task, Point hitPt);
  // A trim drag (opening tool 4) with the crosshair held on the face it starts on; a cut is
  // handed up as the undoable step, anything else leaves the earlier one.
  void TrimWithTask(Point hitPt);
  // The working plane while drawing is bound to it; null otherwise.
  CWorkingPlaneTool* WorkingPlaneInUse() const;
  // The location bar's mode (kept, and given to the bar when there is one); in mode 2 the bar
  // gets the view transform and shows the eye point, or the look point when showLook is set.
  void SetLocationBarMode(SInt16 mode, UInt8 showLook = 0);
  void BroadcastZoom(double ratio);
  // Zooms the view into a pane rectangle (widened to the pane's proportions, written back); the
  // bounds follow, zoomed on, the ratio broadcast.
  void ZoomIntoRect(Rect* r);
  // Moves the rectangle, keeping its size, back inside the bounds.
  void KeepInsideBounds(Rect* r) const;
  // Scroll steps and overlaps a tenth of the width; the scroll bars follow the bounds.
  void CalibrateScrolling();
  // The whole window in pane coordinates for a frame, as the view transform's sub-window shows
  // it: the bounds that let the scroll bars reach every part of a zoomed view.
  LongRect SubWindowBounds(const LongRect& paneFrame) const;
  // Restore 1 unless the document links the perspective with the axonometric view.
  UInt8 RestoreRememberedView() const;
  // The end of a navigation that moved the view: a plan or elevation becomes axonometric.
  void FinishNavigation();
  // The text bar (when there is one) shows the view's eye point, or its look point.
  void ShowViewPointInBar(bool look);
};

namespace vlviews {

// A number for a view's projection of the objects (VLUser3DObject::UseProjection) that no pane
// or picture of the run has had, open (OpenProjectedView) until ForgetProjectionOf or the pane's
// disposal closes it.
UInt32 NewViewNumber();
// The projection of view becomes the one the document's objects hold, and the one they draw
// into (gDrawingView): each object keeps the one it held aside and takes view's back, or starts
// it afresh. Only gDrawingView changes when the objects hold view's already.
void UseProjectionOf(VLDocument* document, UInt32 view);
// Every object of the document gives up its projection for view: the one kept aside is
// released, the one in its fields becomes nobody's (0). The view is closed: objects out of the
// list give up theirs at their next change of projections.
void ForgetProjectionOf(VLDocument* document, UInt32 view);

// Some objects lent the projection of view while the document's objects hold another's (a
// window behind drawing the handles of its selection): each object lent takes view's and
// gives it back when the loan ends, so that a window's update behind the front one hands over
// the selection's projections, not the whole document's, and the front one still picks by its
// own. When the objects hold view's, or none, the whole document takes view's (UseProjectionOf).
class LentProjection {
 public:
  LentProjection(VLDocument* document, UInt32 view);
  ~LentProjection();
  LentProjection(const LentProjection&) = delete;
  LentProjection& operator=(const LentProjection&) = delete;
  // The object (with its openings) in view's projection until the loan ends.
  void Lend(VLUser3DObject* object);

 private:
  UInt32 view_ = 0;
  UInt32 held_ = 0;  // the view the document's objects hold, 0 when nothing is lent
  UInt32 drawing_ = 0;
  std::vector<VLUser3DObject*> lent_;
};

}  // namespace vlviews
