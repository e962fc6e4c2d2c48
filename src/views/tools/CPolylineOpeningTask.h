// The polyline opening tool's task: the corners of an opening's outline, clicked one by one on a
// face of an opening owner, shown as a growing outline with a rubber band to the mouse; when the
// outline is closed (a click on its first corner) or finished (a double click, a change of tool)
// its release makes a VLPolylineOpening on the owner. The view pane keeps the task between
// clicks; undone and redone as every opening drawing task is (the opening leaves its owner and
// comes back).
#pragma once

#include "VLArray.h"
#include "tools/COpeningDrawingTask.h"

class VLUser3DObject;

class CPolylineOpeningTask : public COpeningDrawingTask {
  VL_REGISTERED_CLASS(CPolylineOpeningTask, COpeningDrawingTask)

 public:
  // A click on the first corner within this distance, in each coordinate, closes the outline.
  static constexpr double kCloseDistance = 0.25;
  static constexpr SInt16 kLeastPoints = 3;

  CPolylineOpeningTask() = default;
  ~CPolylineOpeningTask() override;

  // The drawing name and an empty outline.
  virtual void Init(VLViewTransform* view);
  // The first corner: the located start point; the pane draws the outline while tracking.
  void BeginTracking(LongPt* startPt) override;
  void KeepTracking(LongPt*, LongPt*, LongPt*) override {}
  // A later click: the located point, and the owner and face under the crosshair. True when it
  // closes the outline (on the first corner, with 3 or more corners); a point equal to the last
  // is not added again.
  virtual Boolean AddPoint(LongPt* point, LongPt* previous, LongPt* start);
  // The rubber band's free end.
  virtual void SetCursorPoint(const Vector3d* point);
  // The outline and the rubber band with the port's pen; the update rectangle takes their extent.
  virtual void DrawOutline(VLViewTransform* view);
  virtual void GetUpdateRect(Rect* rect) const;
  virtual SInt16 PointCount() const;
  // Whether the release made the opening (the pane then hands the task up for undo).
  virtual Boolean HasOpening() const { return GetOpening() != nullptr; }
  // With 3 or more corners: the opening on the owner's face, the task's own when made. An outline
  // the owner refuses (or no owner) leaves nothing. The pane's tracking draw ends either way.
  void EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) override;
  void Dispose() override;

 private:
  VLUser3DObject* owner = nullptr;
  VLArray* points = nullptr;  // Vector3d items, owned
  SInt16 faceIndex = -1;
  Vector3d cursorPoint;
  Rect updateRect{0, 0, 0, 0};
};
