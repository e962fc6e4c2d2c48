// A window on a scene: the director that its scene document owns, the window, the scroll pane in
// it and the scene pane in that. The director numbers its window among the document's windows,
// titles it, hands printing to the document with its pane as the main pane, opens further
// windows on the scene (8000) and closes the document with its last window. The scroll pane's
// two bars move the camera: their values follow the view centre.
#pragma once

#include <cstdint>

#include "CDirector.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "MacTypes.h"

class D3Model;
class DUModelDocument;
class DUScenePanorama;
class DUSceneScrollPane;

class DUSceneDirector : public CDirector {
  VL_REGISTERED_CLASS(DUSceneDirector, CDirector)

 public:
  enum : long { cmdPageSetup = 8, cmdPrint = 9, cmdNewWindow = 8000 };

  // The window, its scroll pane and a scene pane on the model's saved view `viewIndex`; with
  // useViewHints the window takes the width and height that saved view stored.
  DUSceneDirector(DUModelDocument* document, SInt16 windowNumber, D3Model* model, std::int16_t viewIndex,
                  Boolean useViewHints);
  // A second window on the scene of `other`, its pane a copy of the other's, of the same size.
  DUSceneDirector(DUModelDocument* document, SInt16 windowNumber, const DUSceneDirector& other);
  ~DUSceneDirector() override;

  void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
  void DoCommand(long command) override;
  void UpdateMenus() override;
  // False while already closing. Quitting: alone when the document is closing, else the whole
  // document. Otherwise the document decides (it asks about saving before its last window goes).
  Boolean Close(Boolean quitting) override;
  void ActivateWindow() override;
  void DeactivateWindow() override;
  // The document's title with its change marker, and " - n" while it has more than one window.
  void UpdateTitle();

  SInt16 GetWindowNumber() const { return windowNumber; }
  DUScenePanorama* GetPanorama() const { return panorama; }
  DUSceneScrollPane* GetScrollPane() const { return scrollPane; }
  DUModelDocument* GetDocument() const { return document; }

 private:
  // The window and its scroll pane, titled and placed: at the stored size when there is one.
  void MakeWindow(Boolean storedSize, SInt16 width, SInt16 height);
  void InstallPane(DUScenePanorama* pane);

  SInt16 windowNumber;
  DUModelDocument* document;
  DUSceneScrollPane* scrollPane = nullptr;
  DUScenePanorama* panorama = nullptr;
  Boolean closing = false;
  Boolean activatedOnce = false;
};

// The scene window, from window resource 500.
class DUSceneWindow : public CWindow {
  VL_REGISTERED_CLASS(DUSceneWindow, CWindow)

 public:
  static constexpr SInt16 kWindowID = 500;
  explicit DUSceneWindow(DUSceneDirector* director);
  DUScenePanorama* itsScenePane = nullptr;
};

// Both bars run from 0 to 10000 over the view centre's fractions; arrows and pages are key
// steps of the camera, a dragged thumb puts the view centre where it stops.
class DUSceneScrollPane : public CScrollPane {
  VL_REGISTERED_CLASS(DUSceneScrollPane, CScrollPane)

 public:
  static constexpr SInt16 kBarRange = 10000;
  DUSceneScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt16 hEncl,
                    SInt16 vEncl);

  void InstallPanorama(CPanorama* panorama) override;
  // The bars from the view centre (u, v): u × 10000 and (1 − v) × 10000, each within the range.
  void Calibrate() override;
  void DoHorizScroll(SInt16 part) override;
  void DoVertScroll(SInt16 part) override;
  // The bars' values as the view centre (the other coordinate as it is), as a resolved gesture.
  void DoThumbDragged(long hDelta, long vDelta) override;
  DUScenePanorama* GetScenePane() const { return scenePane; }

 private:
  void ScrollByPart(SInt16 part, bool horizontal);

  DUScenePanorama* scenePane = nullptr;
};

// The director of the active scene window is gActiveSceneDirector (VLToolPalette.h).
