// The pane inside a scene window: it shows its own rendering scene of the document's model and
// turns mouse presses and arrow keys into camera gestures. The last rendering is kept in a
// 32-bit offscreen copy stamped with the model's and the scene's change counts, so that a window
// update of an unchanged scene is a pixel copy. A preference asked of the pane goes along its
// scene's chain; the pane observes its scene and is a dependent of its document.
//
// DUScenePanorama.cpp: construction, drawing, pictures, updates; DUScenePanoramaMouse.cpp: keys,
// clicks and cursors; DUScenePanoramaCommands.cpp: the pane's commands, menus and printing.
#pragma once

#include <cstdint>

#include "CPanorama.h"
#include "D3Consultant.h"
#include "DCObserver.h"
#include "PString.h"
#include "QuickDraw.h"
#include "render/D3Scene.h"

class D3Gesture;
class DMExportPICTReply;
class ImageSizeDialog;
class D3Model;
class DUModelDocument;

class DUScenePanorama : public CPanorama, public D3Consultant, public DCObserver {
  VL_REGISTERED_CLASS(DUScenePanorama, CPanorama)

 public:
  // The current tools a press acts on (kD3PrefTool).
  enum : std::int32_t {
    kToolMoveModel = 1,
    kToolWalk = 6,
    kToolZoomBox = 8,
    kToolLook = 9,
    kToolRecentre = 10,
    kToolProbe = 11,
  };
  // The zoom ratio broadcast to the tool palette (a double).
  static constexpr long kZoomRatio = 5000;
  // Sent to the command target after a dragged zoom box: the move tool again.
  static constexpr long kMoveToolCommand = 10114;

  // A pane elastic in both directions in the enclosure (a scroll pane, which installs it), with a
  // scene of `model` at the aspect width / height showing saved view `viewIndex`; then initialised.
  DUScenePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl, SInt16 vEncl,
                  DUModelDocument* document, D3Model* model, std::int16_t viewIndex);
  // A pane for a second window on the scene: a copy of the other pane's scene, and of its cache
  // while that is valid.
  DUScenePanorama(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl, SInt16 vEncl,
                  const DUScenePanorama& other);
  ~DUScenePanorama() override;

  // Through the cache (rendered again only when its stamp is out of date); straight into the
  // window when no cache can be had.
  void DrawScene();
  // A picture of the scene at the pane's size times the scale (the cache when the scale is 1 and
  // the depth not above the cache's); the caller owns it.
  virtual PicHandle MakePicture(float scale, SInt16 depth);
  // One gesture to the scene (with the current tool when it carries none); the scroll bars and
  // the zoom field follow; with drawNow the pane draws at once when the scene changed.
  void RunGesture(D3Gesture& gesture, Boolean drawNow);

  // ---- The pane's commands, menus, picture export and printing (DUScenePanoramaCommands.cpp) ----
  void DoCommand(long command) override;
  void UpdateMenus() override;
  virtual Boolean ExportBMP();
  // Renders the scene once at the dialog's size and writes the file the reply chose, in its
  // format; false, with an alert saying why, when nothing could be written.
  Boolean ExportImage(DMExportPICTReply& reply, ImageSizeDialog& sizes);
  void PrintScene();
  void PageSetup();

  // ---- Class library ----
  void Draw(const Rect* area) override;
  // The pane becomes the command target, then the current tool acts on the press.
  void DoClick(Point hitPt, SInt16 modifiers, long when) override;
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;
  void DoAutoKey(char theChar, UInt8 keyCode, EventRecord* event) override;
  void AdjustCursor(Point where, RgnHandle mouseRgn) override;
  void Activate() override;
  void Deactivate() override;
  void ChangeSize(const Rect* delta, Boolean redraw) override;
  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
  // Draws one printed page: the pane's picture scaled to fit inside half-inch margins, centred.
  void PrintPage(SInt16 pageNumber, const Rect& paper, SInt16 hRes, SInt16 vRes, const Rect& page);
  // Where a pane of that size prints: the paper less half an inch each side (by the resolutions),
  // within the printable page, filled as far as the pane's aspect allows and centred.
  static Rect PrintedRect(const Rect& paper, SInt16 hRes, SInt16 vRes, const Rect& page, SInt16 paneWidth,
                          SInt16 paneHeight);

  // ---- Scene ----
  // The scene changed: refreshed unless a drag is tracked or the cache is still valid.
  void Update(DCSubject* subject) override;
  void GetPref(TD3PrefType type, TD3Pref key, void* value) override;
  void SetPref(TD3PrefType type, TD3Pref key, const void* value) override;

  D3Scene& GetScene() { return scene; }
  DUModelDocument* GetDocument() const { return document; }
  // The scroll bars recalibrated and the tool palette's zoom field updated.
  void Resync();
  // The tool palette hears the scene's zoom ratio (5000).
  void UpdateZoomField();
  // The tool now (kD3PrefTool).
  std::int32_t CurrentTool();

  // What tests read: whether the cache is valid for the scene now, the cache, the renderings.
  bool CacheIsCurrent() const;
  // The model's and the scene's change counts are those of the last rendering.
  bool StampIsCurrent() const;
  GWorldPtr GetCache() const { return cache; }
  Boolean IsTracking() const { return tracking; }
  // The text the probe showed last.
  ConstStringPtr LastProbeText() const { return lastProbeText; }
  static long RenderCount() { return renderCount; }
  // Opens the walk-through editor when none is open (DUWalkThroughHooks.cpp).
  static void OpenWalkThrough();
  // The window-update reports of caught failures name this source and these lines.
  static constexpr const char* kSourceName = "DUScenePanorama";
  enum : int { kQ3FailureLine = 1058, kFailureLine = 1062, kStructuredFailureLine = 1067 };

 private:
  void Initialise(DUModelDocument* theDocument);
  // The scene menu leaves the menu bar with the last scene pane (DUScenePanoramaCommands.cpp).
  static void DropSceneMenus();
  // Command 6010: the current view saved under a name the user confirms.
  void SaveCurrentView();
  // The frame as the pane area and as the frame area (vertical axis turned over).
  void FrameAreas(TQ3Area* pane, TQ3Area* frameArea) const;
  void FreeCache();
  void StoreStamp();
  // The whole cache onto the frame in the pane's port.
  void CopyCacheToPane();
  void RenderDirect();
  static TQ3Status RenderProgress(TQ3ViewObject view, const void* data);

  void DragGesture(Point hitPt, SInt16 modifiers, long when, std::int32_t tool);
  void ZoomBox(Point hitPt, SInt16 modifiers);
  void Recentre(Point hitPt);
  void Probe(Point hitPt);
  void PostClick(Point hitPt, SInt16 modifiers, long when);

  DUModelDocument* document = nullptr;
  D3Scene scene;
  std::int32_t drawnModelChange = -1;
  std::int32_t drawnSceneChange = -1;
  GWorldPtr cache = nullptr;
  Boolean initialised = false;
  Boolean tracking = false;
  TQ3DrawContextObject drawContext = nullptr;  // the window's, owned
  Str255 lastProbeText;

  static inline long renderCount = 0;
  // The scene panes that exist.
  static inline long paneCount = 0;
  bool counted = false;
};

// The text of a probed point: "(x,y,z)" with two decimals each; empty without a hit.
void FormatProbePoint(const TQ3Point3D* point, StringPtr text);
