/*
 * Finds the parts of the faces that the sun reaches and paints a pane with them. Compute has the
 * host feed faces to AddPolygon, lets CompareAll cut the height-ordered list, and turns the
 * remaining pieces into patches held by their owners. Draw does not compute anything: it shows the
 * patches attached last, steering the sorter through global mode flags that it must lower again on
 * each way out. Polygon records live in relocatable blocks owned by the list, and freed ones may
 * be diverted to a pool for reuse.
 */
#include "CShadowCaster.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

#include "CProgressDialog.h"
#include "DETException.h"
#include "Memory.h"
#include "Resources.h"
#include "ShadowGeometry.h"
#include "Ticks.h"
#include "VLArray.h"
#include "VLDepthBuffer.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr SInt16 kComputingMessage = 1;
constexpr SInt32 kDrawModulus = 20;
// At sixty ticks a second, the dialog waits about four seconds before it appears.
constexpr SInt16 kDrawDelay = 240;
constexpr double kShadowChannelFactor = 0.6;

// Whatever leaves Compute, the list is freed and the dialog let go.
struct ComputeScope {
  CShadowCaster* caster;
  ~ComputeScope() {
    // Needed after a success too: AttachLitPatches empties the list without touching byHeight, and
    // entries left there would name freed records to the next AddPolygon.
    caster->FreePolygons();
    if (gProgressDialog) gProgressDialog->LetGo();
  }
};

Boolean UpdateProgress(double fraction) { return gProgressDialog ? gProgressDialog->Update(fraction) : Boolean(true); }

}  // namespace

// ---- Records ----

ShadowPolygonHandle NewShadowPolygon() {
  Handle block = PortAllocHandle(Size(sizeof(ShadowPolygon)));
  if (!block) return nullptr;
  // Placement new sets the member defaults in the raw block. No destructor ever runs on it, so
  // DisposeShadowPolygon frees what the record owns by hand.
  new (*block) ShadowPolygon;
  return reinterpret_cast<ShadowPolygonHandle>(block);
}

namespace {
std::vector<ShadowPolygonHandle>* gShadowSpares = nullptr;
}  // namespace

void DisposeShadowPolygon(ShadowPolygonHandle polygon) {
  if (!polygon) return;
  PortFreeHandle(std::exchange((*polygon)->cutBy, nullptr));
  delete std::exchange((*polygon)->triangles, nullptr);
  // Adding only below the capacity means the vector never grows here; once it is full, records are
  // freed. One without a points block is not kept, because TakeSpareShadowPolygon resizes that
  // block unasked.
  if (gShadowSpares && (*polygon)->points && gShadowSpares->size() < gShadowSpares->capacity()) {
    gShadowSpares->push_back(polygon);
    return;
  }
  PortFreeHandle((*polygon)->points);
  PortFreeHandle(reinterpret_cast<Handle>(polygon));
}

void BeginShadowSpares(std::vector<ShadowPolygonHandle>* spares) {
  EndShadowSpares();
  spares->clear();
  // Room made now: keeping a record never needs memory.
  spares->reserve(4096);
  gShadowSpares = spares;
}

void EndShadowSpares() {
  // The global is cleared before the loop, so that DisposeShadowPolygon really frees each record
  // instead of adding it to the vector being walked.
  std::vector<ShadowPolygonHandle>* spares = std::exchange(gShadowSpares, nullptr);
  if (!spares) return;
  for (ShadowPolygonHandle r : *spares) DisposeShadowPolygon(r);
  spares->clear();
}

ShadowPolygonHandle TakeSpareShadowPolygon(SInt16 count) {
  if (!gShadowSpares || gShadowSpares->empty() || count < 0) return nullptr;
  ShadowPolygonHandle r = gShadowSpares->back();
  gShadowSpares->pop_back();
  Handle points = (*r)->points;
  const Size bytes = Size(count) * Size(sizeof(Vector3d));
  // A block that held 8 points serves 5 as it is; one that held 4 has to grow.
  if (PortHandleSize(points) < bytes) {
    PortResizeHandle(points, bytes);
    if (PortMemError() != noErr) {
      gShadowSpares->push_back(r);
      return nullptr;
    }
  }
  // This resets every field, which is why the points handle was read out first. The block still
  // holds old coordinates, and pointCount is 0 until the caller fills it.
  new (*r) ShadowPolygon;
  (*r)->points = points;
  return r;
}

Handle NewShadowLoop(SInt16 count) {
  if (count < 0) return nullptr;
  Handle block = PortAllocHandle(Size(sizeof(ShadowLoop)) + Size(count) * Size(sizeof(Vector3d)));
  if (!block) return nullptr;
  new (*block) ShadowLoop;
  ShadowLoopHeader(block)->count = count;
  return block;
}

void DisposeShadowLoops(Handle loop) {
  while (loop) {
    // Read before the block that holds it is freed.
    Handle next = ShadowLoopHeader(loop)->next;
    PortFreeHandle(loop);
    loop = next;
  }
}

// ---- The list ----

void CShadowCaster::AddPolygon(ShadowPolygonHandle polygon) {
  bool clean = false;
  try {
    PreparePolygon(polygon);
    clean = CleanPolygon(polygon);
  } catch (...) {
    DisposeShadowPolygon(polygon);
    throw;
  }
  if (!clean) {
    DisposeShadowPolygon(polygon);
    return;
  }
  // The records by height, kept beside the list while it is collected: a search finds the place.
  if (byHeight.empty() && polygons) {
    for (ShadowPolygonHandle r = polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
      byHeight.emplace((*r)->maxZ, r);
  }
  std::multimap<double, ShadowPolygonHandle, std::greater<double>>::iterator at;
  try {
    // An equal key is placed after those already there: into heights 9, 5, 5, 2 a new 5 goes just
    // before the 2. The links are still untouched, so a failure leaves the list whole.
    at = byHeight.emplace((*polygon)->maxZ, polygon);
  } catch (...) {
    DisposeShadowPolygon(polygon);
    throw;
  }
  const auto after = std::next(at);
  (*polygon)->next = reinterpret_cast<Handle>(after == byHeight.end() ? nullptr : after->second);
  if (at != byHeight.begin())
    (*std::prev(at)->second)->next = reinterpret_cast<Handle>(polygon);
  else
    polygons = polygon;
}

void CShadowCaster::FreePolygons() {
  DisposeShadowChain(polygons);
  polygons = nullptr;
  byHeight.clear();
}

Boolean CShadowCaster::IShadowCaster(std::unique_ptr<ShadowCasterHost> h) {
  host = std::move(h);
  return true;
}

void CShadowCaster::Dispose() {
  // The host is the only way to the objects' patches, so they are freed before it is released.
  if (host)
    for (long i = 1; i <= host->ObjectCount(); ++i) host->FreeLitPatches(i);
  FreePolygons();
  host.reset();
  CCollaborator::Dispose();
}

// ---- Frames and colours ----

void CShadowCaster::SunFrameMatrix(const Vector3d& s, Matrix4d* m) {
  SetIdentity4x4(m);
  if (s.z == 1.0) return;
  Vector3d x{s.y, -s.x, 0.0};  // s x (0, 0, 1)
  const double length = std::sqrt(x.x * x.x + x.y * x.y);
  if (length > 0.0) x = {x.x / length, x.y / length, 0.0};
  // This is s x x. For s = (0.6, 0, 0.8) the x axis becomes (0, -1, 0) and y is (0.8, 0, -0.6), at
  // right angles to both.
  const Vector3d y{s.y * x.z - s.z * x.y, s.z * x.x - s.x * x.z, s.x * x.y - s.y * x.x};
  MatrixFromAxes(m, &x, &y, &s);
}

RGBColor CShadowCaster::ShadowColour(const RGBColor& ground, Boolean showGround) {
  if (!showGround) return RGBColor{kShadowGrey, kShadowGrey, kShadowGrey};
  // The conversion drops the fraction: a channel of 40001 gives 24000.6 and is stored as 24000.
  return RGBColor{UInt16(ground.red * kShadowChannelFactor), UInt16(ground.green * kShadowChannelFactor),
                  UInt16(ground.blue * kShadowChannelFactor)};
}

// ---- Compute ----

void CShadowCaster::Compute() {
  if (!host) return;
  Matrix4d frame;
  SunFrameMatrix(host->SunDirection(), &frame);
  // Before the dialog is made busy: what fails while it is set up or the pane prepared lets it go.
  ComputeScope scope{this};
  if (gProgressDialog) {
    Str255 message;
    PortGetListString(message, kProgressStrings, kComputingMessage);
    gProgressDialog->SetMessage(message);
    gProgressDialog->SetBusy();
    gProgressDialog->Show();
  }
  host->PreparePane();
  const long count = host->ObjectCount();
  bool stopped = false;
  for (long i = 1; i <= count; ++i) {
    host->FreeLitPatches(i);
    if (stopped) continue;
    if (host->IsVisible(i)) host->TransformToView(i, &frame, this);
    // Collecting fills the first tenth of the bar: object 5 of 20 gives 0.025. With no objects the
    // loop does not run, so count is never a zero divisor.
    if (!UpdateProgress(0.1 * double(i) / double(count))) {
      // Nothing will be attached: the objects after this one lose their patches too.
      FreePolygons();
      stopped = true;
    }
  }
  if (!stopped && CompareAll()) AttachLitPatches(&frame);
}

void CShadowCaster::AttachLitPatches(const Matrix4d* sunFrame) {
  Matrix4d back = *sunFrame;
  // The frame's axes are perpendicular unit vectors, so its transpose is its inverse and leads
  // back to world coordinates.
  TransposeMatrix4x4(&back);
  while (polygons) {
    ShadowPolygonHandle r = polygons;
    const SInt16 count = (*r)->pointCount;
    Handle patch = NewDepthOverlay(count, (*r)->shade, (*r)->faceIndex);
    // The record is still in the list at this point, so ComputeScope frees it as the exception
    // passes.
    if (!patch) ThrowError(kDEErrorNotEnoughMemory, Str255("CShadowCaster::AttachLitPatches"));
    // Taken after the patch is allocated, since an allocation may move relocatable blocks and
    // leave earlier pointers stale.
    const Vector3d* from = ShadowPoints(r);
    Vector3d* to = OverlayPoints(patch);
    for (SInt16 i = 0; i < count; ++i) TransformPoint3x4(&back, &from[i], &to[i]);
    OverlayHeader(patch)->next = nullptr;
    VLUser3DObject* owner = (*r)->owner;
    polygons = reinterpret_cast<ShadowPolygonHandle>((*r)->next);
    DisposeShadowPolygon(r);
    // Handed over last, when the record is unlinked and freed; the owner was copied out for this.
    host->InsertLitPatch(owner, patch);
  }
}

// ---- Draw ----

void CShadowCaster::Draw(VLViewTransform* view, const Rect* area) {
  if (!host || !view) return;
  const long count = host->ObjectCount();
  if (gProgressDialog) {
    gProgressDialog->SetBusy();
    gProgressDialog->BeginSortJob(kDrawModulus, kDrawDelay, SInt32(PortTickCount()));
    SInt32 total = 0;
    for (long i = 1; i <= count; ++i) total += SInt32(host->CountObjectsIn(i, area));
    // This counts only after BeginSortJob, which makes the submission band active.
    gProgressDialog->SetSubmissionTotal(total);
  }
  gShadedMode = 1;
  gHiddenLineMode = 0;
  gDirectDrawing = 0;
  // The ground shadows and the lit faces go along the pane's sun.
  const Vector3d sun = host->SunDirection();
  view->SetLightDirection(sun.x, sun.y, sun.z);
  const Boolean ground = host->GroundPlaneOn();
  if (gDepthBuffer) {
    gDepthBuffer->ResetList();
    gDepthBuffer->SetActiveView(view, ground);
  }
  host->DrawBackground(view, area);
  RGBColor groundColour{};
  Boolean showGround = false;
  host->GroundColour(&groundColour, &showGround);
  const RGBColor shadow = ShadowColour(groundColour, showGround);
  PortRGBForeColor(&shadow);
  {
    struct Casting {
      // The destructor lowers the flag even when drawing an object throws.
      Casting() { gCastingShadows = 1; }
      ~Casting() { gCastingShadows = 0; }
    } casting;
    for (long i = 1; i <= count && gProgressContinue; ++i) {
      if (!host->IsVisible(i)) continue;
      if (ground) host->DrawGroundShadows(i, view);
      host->DrawObject(i, view, area);
    }
  }
  // EndSortJob sets gProgressContinue back to 1, so each test of that flag has to come before
  // finish is called.
  auto finish = [] {
    if (!gProgressDialog) return;
    gProgressDialog->EndSortJob();
    gProgressDialog->ClearBusy();
  };
  if (!gProgressContinue) {
    finish();
    if (gDepthBuffer) gDepthBuffer->ResetList();
    gShadedMode = 0;
    return;
  }
  if (gDepthBuffer) {
    if (gProgressDialog) gProgressDialog->StartFirstPhase(SInt32(gDepthBuffer->Count()), SInt16(kDrawModulus));
    gDepthBuffer->shadowPass = 1;
    try {
      gDepthBuffer->DrawAll();
    } catch (...) {
      // DrawAll may fail midway: the pass flag, the sorter's list and the shaded mode are put back
      // before the exception goes on, or the next drawing would start with them.
      gDepthBuffer->shadowPass = 0;
      gDepthBuffer->ResetList();
      gShadedMode = 0;
      finish();
      throw;
    }
    gCullBackFaces = 1;
    gDepthBuffer->shadowPass = 0;
    // A stop during DrawAll leaves the list to be emptied here, as after a stop while submitting.
    if (!gProgressContinue) gDepthBuffer->ResetList();
  }
  gShadedMode = 0;
  finish();
}
