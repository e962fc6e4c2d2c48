// The window a sun study is shown in while it renders: window 501 with a view pane of exactly
// the study's size on the document's model, under the document. The study closes it when done.
#pragma once

#include "CDirector.h"
#include "MacTypes.h"

class VLDocument;
class VLViewPane;

class CSunStudyWindow : public CDirector {
  VL_REGISTERED_CLASS(CSunStudyWindow, CDirector)

 public:
  static constexpr SInt16 kWindowResource = 501;

  CSunStudyWindow() = default;
  // Under the document: the window sized to hold the pane of width × height, shown and in
  // front. A failure disposes of it and passes on.
  void ISunStudyWindow(VLDocument* document, SInt16 width, SInt16 height);
  // The pane stops being the current one with the window, and the objects give up their
  // projections for it.
  void Dispose() override;

  VLViewPane* GetPane() const { return pane; }

 private:
  VLViewPane* pane = nullptr;
};
