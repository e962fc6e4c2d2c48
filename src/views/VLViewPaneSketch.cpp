// The view pane's sketch layer: the one-bit overlay the sketch tools draw on, laid over the
// scene whenever the pane shows it, and the tools' presses.
#include <new>

#include "CApplication.h"
#include "CBitMap.h"
#include "DETException.h"
#include "Events.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "pane/VLViewPane.h"
#include "tasks/VL2DEraseAllTask.h"
#include "tools/CToolEraser.h"
#include "tools/CToolPencil.h"
#include "tools/CToolText.h"

namespace {

enum : SInt16 { kTextTool = 7, kPencilTool = 8, kEraserTool = 9 };

}  // namespace

void VLViewPane::CreateSketchLayer() {
  auto* made = new (std::nothrow) CBitMap;
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  Owned<CBitMap> layer(made);
  ThrowIfOSErr(layer->IBitMap(SInt16(paneRect.right - paneRect.left), SInt16(paneRect.bottom - paneRect.top)),
               kDEErrorNotEnoughMemory);
  layer->SetTransferMode(srcOr);
  DisposeSketchLayer();
  sketchLayer = layer.release();
  sketchShown = 1;
}

void VLViewPane::DisposeSketchLayer() {
  // The last sketch step exchanges this overlay with its backup: it cannot outlive it.
  if (lastSketchTask && gApplication && gApplication->GetLastTask() == lastSketchTask) gApplication->Notify(nullptr);
  if (lastSketchTask) lastSketchTask->Dispose();
  lastSketchTask = nullptr;
  sketchShown = 0;
  if (sketchLayer) sketchLayer->Dispose();
  sketchLayer = nullptr;
}

CBitMap* VLViewPane::MakeSketchOverlay() {
  if (!sketchLayer) CreateSketchLayer();
  return sketchLayer;
}

void VLViewPane::LaySketchOverSaved() {
  if (!sketchShown || !sketchLayer || !gSavedOffscreen) return;
  LongRect frame;
  sketchLayer->GetBounds(&frame);
  sketchLayer->CopyToPixMap(&gSavedOffscreen->portPixMap, &frame);
}

void VLViewPane::SketchToolClick(Point hitPt, SInt16 tool) {
  CBitMap* overlay = MakeSketchOverlay();
  document->Notify(nullptr);
  VL2DDrawingTools* made = nullptr;
  if (tool == kPencilTool) {
    if (auto* pencil = new (std::nothrow) CToolPencil) {
      pencil->IToolPencil(this, overlay);
      made = pencil;
    }
  } else if (tool == kEraserTool) {
    if (auto* eraser = new (std::nothrow) CToolEraser) {
      eraser->IToolEraser(this, overlay);
      made = eraser;
    }
  } else if (auto* text = new (std::nothrow) CToolText) {
    text->IToolText(this, overlay);
    made = text;
  }
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  Owned<VL2DDrawingTools> task(made);
  LongPt start;
  QDToLongPt(hitPt, &start);
  if (tool == kTextTool) {
    // The dialog's Edit menu is the application's.
    if (gApplication) gApplication->UpdateMenus();
    Prepare();
    // The whole frame is drawn again, placed or not: the dialog covered part of it.
    try {
      task->DrawSegment(&start, nullptr);
    } catch (...) {
      Refresh();
      throw;
    }
    Refresh();
  } else {
    LongRect pin;
    GetFrame(&pin);
    TrackMouse(task.get(), &start, &pin);
  }
  if (task->HasChanged()) {
    lastSketchTask = task.get();
    document->Notify(task.release());
  } else {
    lastSketchTask = nullptr;
  }
}

Boolean VLViewPane::EraseSketchOverlay() {
  if (!sketchLayer) return false;
  document->Notify(nullptr);
  auto* made = new (std::nothrow) VL2DEraseAllTask;
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  Owned<VL2DEraseAllTask> task(made);
  task->IVL2DEraseAllTask(this, sketchLayer);
  task->Do();
  if (task->HasChanged()) {
    lastSketchTask = task.get();
    document->Notify(task.release());
  }
  Refresh();
  return true;
}
