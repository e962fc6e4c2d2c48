// The picture import's drawing procedures: a picture played into a private port whose procedures
// these are makes flat model objects at height 0 of its framed lines, rectangles, rounded
// rectangles, ovals, arcs and polygons; text, bit images and regions are dropped. Picture
// coordinates become model coordinates divided by gPictureScale (picture units per model unit).
// One import at a time.
#pragma once

#include <exception>
#include <list>

#include "ImportNotice.h"
#include "MacTypes.h"
#include "QuickDraw.h"

class CCylinder;
class VLPolyline;
class VLUser3DObject;

// The objects the current import made, in order; selected when it ends.
extern std::list<VLUser3DObject*> gPictureObjects;
// What the current import made against the bounds of one import (ImportNotice.h). Past them no
// more is made and gPictureRefused is set: the caller takes out what was made.
extern ImportBudget gPictureBudget;
extern bool gPictureRefused;
// Picture units per model unit: 20 when a picture starts, set by comment 499.
extern float gPictureScale;
// The pass: objects go to the model only while it is 2.
extern SInt32 gPicturePass;
// Sides of an oval's outline and segments of an arc: the document's circle faceting.
extern SInt16 gPictureFacets;

constexpr SInt16 kPictureScaleComment = 499;

void PictIgnoreText(SInt16 byteCount, const void* text, Point numer, Point denom);
// A line from the pen location to the new point, when the pen is visible and the line has a length.
void PictLineToPolyline(Point newPt);
// The framed shapes, with a visible pen (ovals, arcs and polygons whatever the pen).
void PictRectToRectangle(GrafVerb verb, const Rect* r);
void PictRoundRectToPolyline(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void PictOvalToCylinder(GrafVerb verb, const Rect* r);
void PictArcToPolyline(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle);
// A polygon of fewer than two points makes nothing.
void PictPolyToPolyline(GrafVerb verb, PolyHandle poly);
void PictIgnoreRegion(GrafVerb verb, RgnHandle rgn);
void PictIgnoreBits(const PixMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn);
SInt16 PictIgnoreTextMeasure(SInt16 byteCount, const void* text, Point* numer, Point* denom, FontInfo* info);
void PictIgnorePutData(const void* dataPtr, SInt16 byteCount);
// Comment 499 sets the scale: its first four bytes as the platform's comment fixed-point number,
// times 864; data shorter than four bytes, or a scale that is not a positive finite number, is
// ignored.
void PictCommentScale(SInt16 kind, SInt16 dataSize, Handle dataHandle);
void PictGetData(void* dataPtr, SInt16 byteCount);

// The regular n-gon (n held to the circle faceting's range) whose sides touch the circle of
// diameter 1 about the origin, its first side's middle at (0, -0.5). Raises as the model does.
CCylinder* MakeUnitCylinder(SInt16 n, Boolean select);
// The open polyline of gPictureFacets segments along the circle of diameter 1 from the start angle
// through the arc angle (degrees, 0 up the picture, clockwise). Raises as the model does.
VLPolyline* MakeUnitArc(SInt16 startAngle, SInt16 arcAngle, Boolean select);

// Fills the record with the procedures above.
void SetPictureProcedures(QDProcs* procs);
// Plays the picture once (pass 2) into a private port with the procedures, its objects appended
// to the current object list and to gPictureObjects (emptied first, the budget too). Answers the
// player's result (noErr, or kPictureDataErr for damaged data with the reason noted). A failure
// inside a procedure (memory) stops the making of objects and is thrown on once the playing is
// over; objects made before it stay for the caller to take out.
OSErr PlayPictureIntoModel(PicHandle picture);
