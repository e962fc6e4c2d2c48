// The view pane drawn elsewhere than into its window: onto a printed page, at the page's size,
// and into a recorded picture at a scale of the pane. Both draw the pane's layers straight into
// the current port, stop after the object at which the user pressed command-period, and give
// the view transform and the pane back their own size, and the objects their projection,
// afterwards.
#include <cmath>
#include <exception>
#include <new>

#include "CShadowCaster.h"
#include "DETException.h"
#include "Memory.h"
#include "Printing.h"
#include "Resources.h"
#include "ToolboxUtilities.h"
#include "Unwinding.h"
#include "VLDepthBuffer.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

namespace {

// Picture comments: the line width printers that understand it draw hairlines with, and the
// scale of a parallel view's picture (pane units per inch of the model).
constexpr SInt16 kLineWidthComment = 182;
constexpr SInt16 kLineWidthNumerator = 1, kLineWidthDenominator = 5;
constexpr SInt16 kPictureScaleComment = 499;
constexpr double kPointsPerFoot = 864.0;  // 72 points times 12

// The printed caption: string 5 of the application menu's strings, in font 21.
constexpr SInt16 kCaptionStrings = 1800;
constexpr SInt16 kCaptionItem = 5;
constexpr SInt16 kCaptionFont = 21;

void Comment(SInt16 kind, const void* data) {
  Handle block = PortAllocHandle(4);
  if (!block) return;
  const auto* bytes = static_cast<const char*>(data);
  for (int i = 0; i < 4; ++i) (*block)[i] = bytes[i];
  PortPicComment(kind, 4, block);
  PortFreeHandle(block);
}

// While it lives the document's objects draw into a projection of their own, however the draw
// ends: the one they held before (this pane's, or another window's) comes back untouched, so that
// picking after a print or a picture meets what the window in front shows, and no window draws
// again for it. The pane's transform projects for that drawing meanwhile: the sizes it is given
// for the page or the picture, and back, are that drawing's changes, not the window's.
class OwnProjection {
 public:
  OwnProjection(VLDocument* document, VLViewTransform* transform)
      : document_(document),
        transform_(transform),
        view_(vlviews::NewViewNumber()),
        drawing_(gDrawingView),
        transformView_(transform->ProjectedFor()) {
    auto* views = document ? dynamic_cast<VLPaneDocumentViews*>(document->GetViews()) : nullptr;
    held_ = views ? views->ProjectedFor() : 0;
    transform_->ProjectFor(view_);
    vlviews::UseProjectionOf(document_, view_);
  }
  ~OwnProjection() {
    transform_->ProjectFor(transformView_);
    vlviews::UseProjectionOf(document_, held_);
    vlviews::ForgetProjectionOf(document_, view_);
    gDrawingView = drawing_;
  }
  OwnProjection(const OwnProjection&) = delete;
  OwnProjection& operator=(const OwnProjection&) = delete;

 private:
  VLDocument* document_;
  VLViewTransform* transform_;
  UInt32 view_;
  UInt32 drawing_;
  UInt32 transformView_;
  UInt32 held_ = 0;
};

// Gives the pane its own size back however a draw at another size ends.
class OwnSizeBack {
 public:
  explicit OwnSizeBack(VLViewPane* pane) : pane_(pane) {}
  ~OwnSizeBack() {
    pane_->viewTransform->ResizePane(SInt16(pane_->paneRect.right - pane_->paneRect.left),
                                     SInt16(pane_->paneRect.bottom - pane_->paneRect.top));
    pane_->InvalidateGrids();
    pane_->redrawNeeded = 0;
  }
  OwnSizeBack(const OwnSizeBack&) = delete;
  OwnSizeBack& operator=(const OwnSizeBack&) = delete;

 private:
  VLViewPane* pane_;
};

}  // namespace

// ---- Printing ----

void VLViewPane::DrawForPrinting(const Rect* page) {
  Rect L = lastUpdate;
  const SInt16 lineWidth[2] = {kLineWidthNumerator, kLineWidthDenominator};
  Comment(kLineWidthComment, lineWidth);
  {
    const OwnProjection projection(document, viewTransform);
    OwnSizeBack back(this);
    viewTransform->ResizePane(page->right, page->bottom);
    if (gShadowMode && shadowCaster) {
      InvalidateGrids();
      Prepare();
      shadowCaster->Draw(viewTransform, page);
    } else if (!gShadowMode) {
      InvalidateGrids();
      redrawNeeded = 1;
      gDirectDrawing = !gShadedMode && !gHiddenLineMode ? 1 : 0;
      Prepare();
      if (backgroundShown && backgroundPicture) {
        // Placed for the page, not for the pane.
        PlaceBackgroundImage(SInt16(page->right - page->left), SInt16(page->bottom - page->top));
        DrawBackgroundPicture();
      }
      DrawGrids(&L);
      DrawAdornments(&L);
      DrawObjectsUntilStopped(&L);
    }

    Str255 caption;
    PortGetListString(caption, kCaptionStrings, kCaptionItem);
    PortTextFont(kCaptionFont);
    PortTextSize(SInt16(page->bottom / 30));
    PortPenMove(0, SInt16(page->bottom / 25 + 5));
    PortDrawString(caption);
  }
  lastUpdate = L;
}

void VLViewPane::DrawObjectsUntilStopped(Rect* L) {
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  if (!gDirectDrawing && gDepthBuffer) {
    gDepthBuffer->ResetList();
    gDepthBuffer->SetActiveView(viewTransform, document ? document->GetGroundPlaneVisible() : 0);
  }
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i) {
    if (CommandPeriodPending()) {
      // A stopped print finishes this page and prints no more.
      if (gPrintingView) PortPrSetError(iPrAbort);
      break;
    }
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (object && !(selectedOnly && !object->selected)) object->Draw(viewTransform, L);
  }
  if (!gDirectDrawing) PaintDepthBuffer();
}

// ---- Pictures ----

void VLViewPane::DrawPicture(PicHandle* picture, Boolean selected, float scale) {
  drawingIntoPicture = 1;
  selectedOnly = selected ? 1 : 0;
  pictureScale = scale;
  CatchFailures([&] { Refresh(); },
                [&](std::exception_ptr failure) {
                  drawingIntoPicture = selectedOnly = 0;
                  std::rethrow_exception(failure);
                });
  drawingIntoPicture = selectedOnly = 0;
  *picture = recordedPicture;
  recordedPicture = nullptr;
}

void VLViewPane::DrawIntoPicture(const Rect*) {
  Rect L = lastUpdate;
  const OwnProjection projection(document, viewTransform);
  Prepare();
  const auto W = SInt16(std::lround((paneRect.right - paneRect.left) * double(pictureScale)));
  const auto H = SInt16(std::lround((paneRect.bottom - paneRect.top) * double(pictureScale)));
  const Rect frame = paneRect;
  const Rect picturePane{0, 0, H, W};

  GrafPtr savedPort = nullptr;
  PortGetPort(&savedPort);
  GWorldPtr temporary = nullptr;
  bool recording = false;
  const auto restore = [&] {
    gScaledDrawing = 0;
    // Only a way out by a failure still records: its picture is dropped, so a close that itself
    // runs out of memory changes nothing, and what follows is given back all the same.
    if (recording) CatchFailures([] { PortClosePicture(); });
    recording = false;
    PortSetPort(savedPort);
    if (temporary) PortFreeOffscreen(temporary);
    temporary = nullptr;
    paneRect = frame;
    viewTransform->ResizePane(SInt16(frame.right - frame.left), SInt16(frame.bottom - frame.top));
    InvalidateGrids();
    gViewScrolled = 0;
    redrawNeeded = 0;
  };
  CatchFailures(
      [&] {
        gScaledDrawing = 1;
        paneRect = picturePane;
        viewTransform->ResizePane(W, H);
        InvalidateGrids();
        // Memory that runs out for the picture is told as memory, whatever the picture is for.
        if (W < 1 || H < 1 || PortNewOffscreen(&temporary, 32, &picturePane, nullptr, nullptr, 0) != noErr)
          ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
        PortSetPort(temporary);
        PortSetOrigin(0, 0);
        PortClipRect(&picturePane);
        recordedPicture = PortOpenPicture(&picturePane);
        if (!recordedPicture) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
        recording = true;
        if (!viewTransform->perspective) {
          const double windowWidth =
              (viewTransform->umax - viewTransform->umin) * (viewTransform->x1 - viewTransform->x0);
          const UInt32 value = PortDoubleToCommentFixed(double(W) / (kPointsPerFoot * windowWidth));
          Comment(kPictureScaleComment, &value);
        }
        if (gShadowMode && shadowCaster) {
          shadowCaster->Draw(viewTransform, &picturePane);
        } else if (!gShadowMode) {
          gDirectDrawing = !gShadedMode && !gHiddenLineMode ? 1 : 0;
          DrawBackgroundImage();
          DrawGrids(&L);
          DrawAdornments(&L);
          DrawObjectsUntilStopped(&L);
        }
        PortClosePicture();
        recording = false;
      },
      [&](std::exception_ptr failure) {
        const bool begun = recording;
        restore();
        if (begun && recordedPicture) {
          PortKillPicture(recordedPicture);
          recordedPicture = nullptr;
        }
        try {
          std::rethrow_exception(failure);
        } catch (DETException&) {
          throw;
        } catch (const std::bad_alloc&) {
          ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
        } catch (...) {
          ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
        }
      });
  restore();
  lastUpdate = L;
}
