#include "PictureImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "CCylinder.h"
#include "CRectangle.h"
#include "FlatOutline.h"
#include "Memory.h"
#include "ObjectList.h"
#include "Unwinding.h"
#include "VLPolyline.h"

std::list<VLUser3DObject*> gPictureObjects;
ImportBudget gPictureBudget;
bool gPictureRefused = false;
float gPictureScale = 20.0f;
SInt32 gPicturePass = 0;
SInt16 gPictureFacets = 24;

namespace {

constexpr float kStartScale = 20.0f;
constexpr double kScaleCommentFactor = 864.0;  // 12 x 72
constexpr double kDegrees = 0.017453292519943278;
constexpr long kPolygonHeader = 10;  // size and box
constexpr SInt16 kListStep = 4096;

// The first failure inside a procedure: the player is plain code that must not be unwound, so the
// procedures stop it here and make nothing more.
std::exception_ptr gPictureFailure;

void Guarded(const std::function<void()>& make) {
  if (gPictureFailure || gPictureRefused) return;
  CatchFailures(make, [](std::exception_ptr failure) { gPictureFailure = failure; });
}

Vector3d ModelPoint(SInt16 h, SInt16 v) {
  return Vector3d{double(float(h) / gPictureScale), double(float(v) / gPictureScale), 0.0};
}

bool PenVisible() {
  const GrafPtr port = PortCurrentPort();
  return port && SInt32(port->pnSize.h) * port->pnSize.v != 0;
}

// Placed at the end of the current object list and kept for the selection at the end; the
// document holds it from then on.
void AppendObject(Owned<VLUser3DObject> object) {
  if (gPicturePass != 2) return;
  // Past the bounds of one import nothing more is made: a small picture may ask for millions of
  // vertices by repeating one polygon.
  if (!gPictureBudget.Take(object->vertexCount)) {
    gPictureRefused = true;
    return;
  }
  // Recorded first: an object in the list is the document's, and a record that could not be made
  // after would leave it disposed there. Should the list not take it, it goes.
  gPictureObjects.push_back(object.get());
  struct Unlisted {
    bool listed = false;
    ~Unlisted() {
      if (!listed) gPictureObjects.pop_back();
    }
  } unlisted;
  if (gCurrentObjectList) gCurrentObjectList->AppendPointer(object.get());
  unlisted.listed = true;
  object.release();
}

template <class Outline>
Owned<Outline> OutlineOf(Owned<Outline> outline, const std::vector<Vector3d>& points, bool closed, SInt16 growBy) {
  FillOutline(outline.get(), points, closed, growBy);
  return outline;
}

// A unit shape stretched over the rectangle, in picture units.
void PlaceOverRect(VLUser3DObject* object, const Rect* r) {
  const Vector3d centre{0, 0, 0};
  const Vector3d factors{(r->right - r->left) / double(gPictureScale), (r->bottom - r->top) / double(gPictureScale), 1.0};
  object->ScaleAbout(&centre, &factors);
  const Vector3d offset{(r->left + r->right) * 0.5 / gPictureScale, (r->top + r->bottom) * 0.5 / gPictureScale, 0.0};
  object->Move(&offset);
}

}  // namespace

void PictIgnoreText(SInt16, const void*, Point, Point) {}
void PictIgnoreRegion(GrafVerb, RgnHandle) {}
void PictIgnoreBits(const PixMap*, const Rect*, const Rect*, SInt16, RgnHandle) {}
SInt16 PictIgnoreTextMeasure(SInt16, const void*, Point*, Point*, FontInfo*) { return 0; }
void PictIgnorePutData(const void*, SInt16) {}
void PictGetData(void* dataPtr, SInt16 byteCount) { PortStdGetPic(dataPtr, byteCount); }

void PictLineToPolyline(Point newPt) {
  const GrafPtr port = PortCurrentPort();
  if (!PenVisible() || (newPt.h == port->pnLoc.h && newPt.v == port->pnLoc.v)) return;
  const Point from = port->pnLoc;
  Guarded([&] {
    AppendObject(OutlineOf(NewOutline(), {ModelPoint(from.h, from.v), ModelPoint(newPt.h, newPt.v)}, false, 0));
  });
}

void PictRectToRectangle(GrafVerb verb, const Rect* r) {
  if (verb != kFrameVerb || !PenVisible()) return;
  Guarded([&] {
    Owned<CRectangle> rectangle(new CRectangle);
    rectangle->InitRectangle();
    AppendObject(OutlineOf(std::move(rectangle),
                           {ModelPoint(r->left, r->top), ModelPoint(r->right, r->top), ModelPoint(r->right, r->bottom),
                            ModelPoint(r->left, r->bottom)},
                           true, 0));
  });
}

void PictRoundRectToPolyline(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  if (verb != kFrameVerb || !PenVisible()) return;
  const SInt16 w = SInt16(ovalWidth / 2), h = SInt16(ovalHeight / 2);
  const SInt16 t = r->top, l = r->left, b = r->bottom, rt = r->right;
  Guarded([&] {
    AppendObject(OutlineOf(NewOutline(),
                           {ModelPoint(SInt16(l + w), t), ModelPoint(SInt16(rt - w), t), ModelPoint(rt, SInt16(t + h)),
                            ModelPoint(rt, SInt16(b - h)), ModelPoint(SInt16(rt - w), b), ModelPoint(SInt16(l + w), b),
                            ModelPoint(l, SInt16(b - h)), ModelPoint(l, SInt16(t + h))},
                           true, 0));
  });
}

void PictOvalToCylinder(GrafVerb verb, const Rect* r) {
  if (verb != kFrameVerb) return;
  Guarded([&] {
    Owned<VLUser3DObject> cylinder(MakeUnitCylinder(gPictureFacets, false));
    PlaceOverRect(cylinder.get(), r);
    AppendObject(std::move(cylinder));
  });
}

void PictArcToPolyline(GrafVerb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle) {
  Guarded([&] {
    Owned<VLUser3DObject> arc(MakeUnitArc(startAngle, arcAngle, false));
    if (verb != kFrameVerb) return;
    PlaceOverRect(arc.get(), r);
    AppendObject(std::move(arc));
  });
}

void PictPolyToPolyline(GrafVerb verb, PolyHandle poly) {
  if (verb != kFrameVerb || !poly || !*poly) return;
  Handle block = reinterpret_cast<Handle>(poly);
  SInt16 size = 0;
  const Size held = PortHandleSize(block);
  if (held < Size(kPolygonHeader)) return;
  std::memcpy(&size, *block, sizeof size);
  const long m = (long(std::min<Size>(size, held)) - kPolygonHeader) / 4;
  if (m < 2) return;
  std::vector<Vector3d> points;
  for (long i = 0; i < m; ++i) {
    Point p;
    std::memcpy(&p, *block + kPolygonHeader + 4 * i, sizeof p);
    points.push_back(ModelPoint(p.h, p.v));
  }
  Guarded([&] { AppendObject(OutlineOf(NewOutline(), points, false, SInt16(m - kNewOutlineRoom))); });
}

void PictCommentScale(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  if (kind != kPictureScaleComment || dataSize < 4 || !dataHandle || !*dataHandle || PortHandleSize(dataHandle) < 4)
    return;
  UInt32 value = 0;
  std::memcpy(&value, *dataHandle, sizeof value);
  const float scale = float(PortCommentFixedToDouble(value) * kScaleCommentFactor);
  if (std::isfinite(scale) && scale > 0.0f) gPictureScale = scale;
}

CCylinder* MakeUnitCylinder(SInt16 n, Boolean select) {
  Owned<CCylinder> cylinder(new CCylinder);
  cylinder->InitCylinder(n);
  const SInt16 sides = cylinder->segmentCount;
  const double a = 6.28318530717958 / sides, c = std::cos(a), s = std::sin(a);
  std::vector<Vector3d> points{Vector3d{0.5 * std::tan(a / 2), -0.5, 0}};
  for (SInt16 i = 1; i < sides; ++i) {
    const Vector3d& p = points.back();
    points.push_back(Vector3d{c * p.x - s * p.y, c * p.y + s * p.x, 0});
  }
  cylinder = OutlineOf(std::move(cylinder), points, true, 0);
  if (select) cylinder->Select();
  return cylinder.release();
}

VLPolyline* MakeUnitArc(SInt16 startAngle, SInt16 arcAngle, Boolean select) {
  const SInt16 n = std::max<SInt16>(gPictureFacets, 1);
  std::vector<Vector3d> points;
  for (SInt16 i = 0; i <= n; ++i) {
    const double t = startAngle * kDegrees + i * (arcAngle * kDegrees / n);
    points.push_back(Vector3d{0.5 * std::sin(t), -0.5 * std::cos(t), 0});
  }
  Owned<VLPolyline> arc = OutlineOf(NewOutline(), points, false, SInt16(n - 9));
  if (select) arc->Select();
  return arc.release();
}

void SetPictureProcedures(QDProcs* procs) {
  PortSetStdProcs(procs);
  procs->textProc = PictIgnoreText;
  procs->lineProc = PictLineToPolyline;
  procs->rectProc = PictRectToRectangle;
  procs->rRectProc = PictRoundRectToPolyline;
  procs->ovalProc = PictOvalToCylinder;
  procs->arcProc = PictArcToPolyline;
  procs->polyProc = PictPolyToPolyline;
  procs->rgnProc = PictIgnoreRegion;
  procs->bitsProc = PictIgnoreBits;
  procs->commentProc = PictCommentScale;
  procs->txMeasProc = PictIgnoreTextMeasure;
  procs->getPicProc = PictGetData;
  procs->putPicProc = PictIgnorePutData;
}

OSErr PlayPictureIntoModel(PicHandle picture) {
  gPictureObjects.clear();
  gPictureFailure = nullptr;
  gPictureBudget.objects = gPictureBudget.vertices = 0;
  gPictureRefused = false;
  QDProcs procs;
  SetPictureProcedures(&procs);
  ListGrowthScope growth(kListStep);
  OSErr result = noErr;
  gPicturePass = 2;
  while (gPicturePass < 3) {
    GrafPort port;
    OpenPortScope open(&port);
    PortPenNormal();
    port.grafProcs = &procs;
    gPictureScale = kStartScale;
    const Rect frame = PortPictureFrame(picture);
    PortDrawPicture(picture, &frame);
    result = PortQDError();
    ++gPicturePass;
  }
  if (gPictureFailure) {
    std::exception_ptr failure = gPictureFailure;
    gPictureFailure = nullptr;
    std::rethrow_exception(failure);
  }
  return result;
}
