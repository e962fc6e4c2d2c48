// The pane's side of navigation: the orbit angles it keeps beside the camera, the view switches
// with their drawing planes, the model and saved views, the orbit drag and the key steps.
#include <cmath>

#include "CPreferences.h"
#include "Cursors.h"
#include "Events.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"
#include "adornments/CWorkingPlaneTool.h"
#include "adornments/VLHorizonLine.h"
#include "pane/LocationBar.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

// A navigation drag redraws in wireframe, interactively; the display modes come back when the
// drag ends.
class WireframeWhileDragging {
 public:
  // The initialiser list copies the modes before the body clears them, so the destructor has the
  // real values to put back.
  WireframeWhileDragging() : shaded(gShadedMode), hidden(gHiddenLineMode), shadow(gShadowMode) {
    gShadedMode = gHiddenLineMode = gShadowMode = 0;
    gInteractiveDrawing = 1;
  }
  ~WireframeWhileDragging() {
    gShadedMode = shaded;
    gHiddenLineMode = hidden;
    gShadowMode = shadow;
    // Unlike the modes, this flag is not saved: it is 0 after the drag whatever it was before, so
    // these objects should not be nested.
    gInteractiveDrawing = 0;
  }
  // A copy would write the saved modes back a second time, perhaps over a later change, so copying
  // is ruled out.
  WireframeWhileDragging(const WireframeWhileDragging&) = delete;
  WireframeWhileDragging& operator=(const WireframeWhileDragging&) = delete;

 private:
  const UInt8 shaded, hidden, shadow;
};

// The pane keeps its angles in degrees and converts them at each call into the view transform that
// takes an angle.
constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.017453292;
// Altitude is measured down from straight up: 0 is directly above the look point, 90 is level with
// it, 180 directly below. The limits keep an orbit one degree off both poles, where the azimuth
// has no value.
constexpr double kLowestAltitude = 1.0, kHighestAltitude = 179.0;
constexpr SInt16 kOrbitCursor = 135, kLookAroundCursor = 136;
constexpr double kHorizontalTolerance = 1e-5;
enum : SInt16 { kViewToolGroup = 2, kPlaneGroup = 3, kAxonometricPlaneGroup = 4, kWorkingPlaneGroup = 6,
                kSectionPlaneGroup = 7 };
enum : SInt16 { kGroundPlane = 0, kYZPlane = 1, kZXPlane = 2, kWorkingPlane = 3 };

// A range test: it holds only while the command numbers from north to west are consecutive and the
// elevations alone lie among them.
bool IsElevationCommand(SInt16 command) { return command >= kCmdNorthElevation && command <= kCmdWestElevation; }

double HeldAltitude(double altitude) { return std::fmax(kLowestAltitude, std::fmin(kHighestAltitude, altitude)); }

}  // namespace

// Rereads the angles from the camera after something else has moved it. Azimuth runs from +y
// towards +x, and the atan result is moved by 180 when dy is negative. An eye offset of (10, 10,
// 0) gives altitude 90 and azimuth 45; (10, -10, 0) gives -45 + 180 = 135.
void VLViewPane::SyncOrbitAngles() {
  Vector3d eye;
  viewTransform->GetEyePoint(&eye);
  const Vector3d& look = viewTransform->lookPoint;
  const double dx = eye.x - look.x, dy = eye.y - look.y, dz = eye.z - look.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. An eye on the
  // look point has no direction and gets altitude 0, which also avoids dividing by zero.
  eyeAltitude = distance > 0.0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, dz / distance))) * kDegreesPerRadian : 0.0;
  // Straight above or below the look point the azimuth has no value: the plan view's 0 serves.
  if (dx == 0.0 && dy == 0.0)
    eyeAzimuth = 0.0;
  else if (dy == 0.0)
    eyeAzimuth = dx > 0.0 ? 90.0 : -90.0;
  else
    eyeAzimuth = std::atan(dx / dy) * kDegreesPerRadian + (dy < 0.0 ? 180.0 : 0.0);
  lookAltitude = eyeAltitude;
  // The look azimuth is the eye azimuth seen from the other end, 180 degrees apart. The code that
  // turns either one sets the other to match.
  lookAzimuth = eyeAzimuth - 180.0;
}

// Turns a mouse movement in pixels into an orbit, rotateStep degrees to the pixel: with a step of
// 0.5, dv = 10 takes altitude 90 to 95. Returns false only when neither angle changes, as when a
// purely vertical drag pushes against a limit, so the caller can skip the redraw.
Boolean VLViewPane::OrbitBy(SInt16 dh, SInt16 dv) {
  const double lastAltitude = eyeAltitude, lastAzimuth = eyeAzimuth;
  eyeAltitude = std::fmax(kLowestAltitude, std::fmin(kHighestAltitude, eyeAltitude + dv * rotateStep));
  eyeAzimuth += dh * rotateStep;
  if (eyeAltitude == lastAltitude && eyeAzimuth == lastAzimuth) return false;
  if (!viewTransform->OrbitEye(eyeAltitude * kRadiansPerDegree, eyeAzimuth * kRadiansPerDegree)) {
    // Below the ground: keep the height, turn only.
    eyeAltitude = lastAltitude;
    // The new azimuth is kept here, so a drag along the ground limit still turns the view. This
    // second result is not checked, and the caller is told to redraw either way.
    viewTransform->OrbitEye(eyeAltitude * kRadiansPerDegree, eyeAzimuth * kRadiansPerDegree);
  }
  lookAltitude = eyeAltitude;
  lookAzimuth = eyeAzimuth - 180.0;
  return true;
}

// ---- View switches ----

UInt8 VLViewPane::RestoreRememberedView() const {
  CPreferences* preferences = document ? document->GetPreferences() : nullptr;
  // The answer is 1 unless preferences exist and their link setting is nonzero, so a pane with no
  // document also gets 1.
  return preferences && preferences->GetPerspLinkedWithAxon() != 0 ? 0 : 1;
}

// A plane is horizontal when its normal has almost no x or y part: (0, 0, 1, -5) passes, (0, 0.1,
// 0.99, 0) does not. The zeroed array and the test on z also turn down an equation with no normal
// at all.
bool VLViewPane::WorkingPlaneIsHorizontal() const {
  CWorkingPlaneTool* plane = document && document->GetViews() ? document->GetViews()->GetWorkingPlaneTool() : nullptr;
  if (!plane) return false;
  double equation[4] = {};
  plane->GetPlaneEquation(equation);
  return std::fabs(equation[0]) < kHorizontalTolerance && std::fabs(equation[1]) < kHorizontalTolerance &&
         equation[2] != 0.0;
}

void VLViewPane::PlaceCrosshair(const Vector3d& p, bool draw) {
  // The point is recorded even when the pane has no crosshair, since other methods read
  // currentPoint directly.
  currentPoint = p;
  if (!crosshair) return;
  if (draw) {
    PrepareDrawingPort();
    crosshair->SetPosition(p.x, p.y, p.z);
  } else {
    crosshair->MoveTo(p.x, p.y, p.z);
  }
}

// Chooses the plane from viewToolCommand, so callers must set that first. Commands without a case
// leave the current plane alone.
void VLViewPane::SyncDrawingPlane() {
  if (!document) return;
  switch (viewToolCommand) {
    case kPerspectiveCommand:
    case kAxonometricCommand:
      SelectDrawingPlane(document->GetGroupTool(kAxonometricPlaneGroup));
      break;
    case kPlanCommand:
      // A working plane that is in use but tilted is passed over in plan view, and drawing goes to
      // the ground plane.
      SelectDrawingPlane(document->GetWorkingPlaneInUse() && WorkingPlaneIsHorizontal() ? kWorkingPlane : kGroundPlane);
      break;
    case kCmdNorthElevation:
    case kCmdSouthElevation:
      SelectDrawingPlane(kZXPlane);
      break;
    case kCmdEastElevation:
    case kCmdWestElevation:
      SelectDrawingPlane(kYZPlane);
      break;
    default:
      break;
  }
}

void VLViewPane::SetPerspectiveView(UInt8 keepCrosshair) {
  if (perspectiveActive) return;
  // Must be read before the next line overwrites the command, or the crosshair step at the end
  // would never run.
  const bool fromElevation = IsElevationCommand(viewToolCommand);
  viewToolCommand = kPerspectiveCommand;
  const UInt8 restore = RestoreRememberedView();
  SyncDrawingPlane();
  viewTransform->SwitchToPerspective(restore);
  // The switch may bring in a different camera, so the angles are read only after it.
  SyncOrbitAngles();
  perspectiveActive = 1;
  // Coming from an elevation, the crosshair keeps its x and y but is put down to height 0.
  if (fromElevation && keepCrosshair) PlaceCrosshair({currentPoint.x, currentPoint.y, 0.0}, true);
}

void VLViewPane::SetAxonometricView() {
  const UInt8 restore = RestoreRememberedView();
  viewToolCommand = kAxonometricCommand;
  SyncDrawingPlane();
  viewTransform->SwitchToAxonometric(restore);
  SyncOrbitAngles();
  perspectiveActive = 0;
}

void VLViewPane::SetPlanView() {
  // The working plane and section plane tools are put away before the switch; tools of other
  // groups stay selected.
  if (document && (document->GetToolGroup() == kWorkingPlaneGroup || document->GetToolGroup() == kSectionPlaneGroup)) {
    SetToolGroup(0);
    SelectEditTool(0);
  }
  viewToolCommand = kPlanCommand;
  SyncDrawingPlane();
  PlaceCrosshair({0.0, 0.0, 0.0}, false);
  viewTransform->UpdateForViewKind();
  // Written directly instead of through SyncOrbitAngles; these are the values it gives for an eye
  // straight above the look point.
  eyeAltitude = eyeAzimuth = lookAltitude = 0.0;
  lookAzimuth = -180.0;
  perspectiveActive = 0;
}

void VLViewPane::SetElevationView(SInt16 command) {
  // The bounds are brought up to date before the transform sets up the elevation.
  if (document) document->RecomputeModelBounds();
  if (document && (document->GetToolGroup() == kWorkingPlaneGroup || document->GetToolGroup() == kSectionPlaneGroup)) {
    SetToolGroup(0);
    SelectEditTool(0);
  }
  if (IsElevationCommand(command)) viewToolCommand = command;
  SyncDrawingPlane();
  PlaceCrosshair({0.0, 0.0, 0.0}, false);
  viewTransform->SetElevationView(command);
  SyncOrbitAngles();
  perspectiveActive = 0;
}

// ---- Model and saved views ----

void VLViewPane::ResetViewToModel() {
  if (!document) return;
  // The six numbers are the minimum x, y, z followed by the maximum x, y, z.
  const double* box = document->GetModelBox();
  const Vector3d min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};
  viewTransform->InitViewsForBox(&min, &max);
  // The eye comes in from where the box fits so that the grid's square reaches past the window,
  // not the objects: when one would leave it, the eye stays where the box fits.
  if (!ObjectsInView()) viewTransform->InitViewsForBox(&min, &max, false);
  if (rayTracer) {
    // A document read from a file brings its latitude after the pane was made: the sun follows it.
    rayTracer->SetSunTime(rayTracer->month, rayTracer->day, rayTracer->hour, rayTracer->minute, document->GetLatitude());
    viewTransform->SetLightDirection(rayTracer->sunDirection.x, rayTracer->sunDirection.y, rayTracer->sunDirection.z);
  }
  SyncOrbitAngles();
}

// True only if every model object with bounds fits in the view; the first one that does not ends
// the search. It uses document unchecked, so the caller must have tested it, as ResetViewToModel
// does.
bool VLViewPane::ObjectsInView() const {
  VLArray* objects = document->GetObjectList();
  for (long i = VLDocument::kFirstModelObject; objects && i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    if (!object) continue;
    Vector3d min, max;
    object->GetBounds(&min.x, &min.y, &min.z, &max.x, &max.y, &max.z);
    // A minimum above the maximum marks an object with no extent, which cannot put the view out. A
    // missing list likewise counts as in view.
    if (min.x <= max.x && !viewTransform->BoxInView(&min, &max)) return false;
  }
  return true;
}

void VLViewPane::FitViewsToBox(const Vector3d* min, const Vector3d* max) {
  // Saved because the command is overwritten with perspective below; the saved value then decides
  // which view is switched back to.
  const SInt16 command = viewToolCommand;
  viewTransform->InitViewsForBox(min, max);
  MarkObjectsChanged();
  viewToolCommand = kPerspectiveCommand;
  perspectiveActive = 1;
  SyncOrbitAngles();
  if (command == kPlanCommand)
    SetPlanView();
  else if (command == kAxonometricCommand)
    SetAxonometricView();
  else if (IsElevationCommand(command))
    SetElevationView(command);
}

Boolean VLViewPane::EditSunSettings() {
  if (!rayTracer || !rayTracer->DoSunDialog()) return false;
  ShowSun();
  return true;
}

void VLViewPane::TakeSunSettings(const VLViewPane* from) {
  // Copying from the pane itself, or between panes when either lacks a ray tracer, does nothing.
  if (!rayTracer || !from || !from->rayTracer || from == this) return;
  rayTracer->CopySettings(from->rayTracer);
  ShowSun();
}

void VLViewPane::ShowSun() {
  // Uses rayTracer unchecked: both callers test it first.
  const Vector3d& sun = rayTracer->sunDirection;
  viewTransform->SetLightDirection(sun.x, sun.y, sun.z);
  if (horizonLine)
    horizonLine->SetOptions(document ? document->GetGroundPlaneVisible() : 0, rayTracer->groundColor,
                            rayTracer->showGround, rayTracer->showSky, rayTracer->skyColor, 1);
}

void VLViewPane::LookAtModel() {
  if (!document) return;
  document->RecomputeModelBounds();
  const double* box = document->GetModelBox();
  const Vector3d min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};
  viewTransform->LookAtBox(&min, &max);
}

void VLViewPane::FitViewToModel() {
  if (!document) return;
  document->RecomputeModelBounds();
  const double* box = document->GetModelBox();
  const Vector3d min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};
  viewTransform->FitBox(&min, &max);
}

void VLViewPane::RestoreSavedView(CViewInfo* record) {
  // The sketch layer is drawn over one view only.
  DisposeSketchLayer();
  viewTransform->RestoreView(record);
  // The saved view has replaced the camera, so the angles kept beside it are read again.
  SyncOrbitAngles();
}

void VLViewPane::SaveCurrentView(CViewInfo* record) { viewTransform->SaveView(record); }

// ---- The orbit tool and the key steps ----

void VLViewPane::ShowViewPointInBar(bool look) {
  if (!textBar) return;
  Vector3d point = viewTransform->lookPoint;
  if (!look) viewTransform->GetEyePoint(&point);
  textBar->ShowPoint(point, true);
}

void VLViewPane::FinishNavigation() {
  MarkObjectsChanged();
  showingSavedView = 0;
  // Once the camera has been turned, a plan or elevation command no longer describes the view. It
  // becomes axonometric, and the drawing plane follows.
  if (viewToolCommand == kPlanCommand || IsElevationCommand(viewToolCommand)) {
    viewToolCommand = kAxonometricCommand;
    SyncDrawingPlane();
  }
  Refresh();
}

double VLViewPane::HeldPolarAngle(double polar) {
  if (polar < -180.0) polar += 180.0;
  if (polar > 180.0) polar -= 180.0;
  if (polar > 179.9 && polar <= 180.0) return 179.9;
  if (polar >= 0.0 && polar < 0.1) return 0.1;
  if (polar > -0.1 && polar <= 0.0) return -0.1;
  if (polar > -180.0 && polar <= -179.9) return -179.9;
  return polar;
}

void VLViewPane::LookAround(Point hit, UInt16 modifiers, UInt32) {
  bool changed = false;
  if (modifiers & cmdKey) {
    // With the crosshair below the ground the click is dropped before anything changes, so no
    // redraw follows.
    if (currentPoint.z < 0.0) return;
    Vector3d look = currentPoint;
    viewTransform->SetLookPoint(&look);
    SyncOrbitAngles();
    PlaceCrosshair(look, false);
    changed = true;
  } else {
    if (CursHandle cursor = PortGetCursor(kLookAroundCursor)) PortSetCursor(*cursor);
    double lastPolar = lookAltitude, lastAzimuth = lookAzimuth, lastStep = 0.0;
    // Lives only as long as this block, so the display modes are back before FinishNavigation
    // redraws.
    const WireframeWhileDragging wireframe;
    Point previous = hit;
    while (PortStillDown()) {
      EventRecord event{};
      PortEventAvail(everyEvent, &event);
      PrepareDrawingPort();
      Point mouse;
      PortGetMouse(&mouse);
      const SInt16 dh = SInt16(mouse.h - previous.h), dv = SInt16(mouse.v - previous.v);
      if ((event.modifiers & optionKey) && viewTransform->perspective) {
        const double step = dv * moveStep;
        if (step != lastStep) {
          changed = true;
          const Boolean moved = viewTransform->MoveLookPoint(step);
          Refresh();
          ShowViewPointInBar(true);
          if (moved) lastStep = step;
        }
      } else {
        // An axis the mouse did not move along keeps its last value. With rotateStep 0.5, dv = 4
        // takes an altitude of 60 to 58.
        const double polar = dv ? HeldPolarAngle(lookAltitude - dv * rotateStep) : lastPolar;
        const double azimuth = dh ? lookAzimuth - dh * rotateStep : lastAzimuth;
        if (polar != lastPolar || azimuth != lastAzimuth) {
          // Only the first real change leaves a plan or elevation view, so a click without
          // movement keeps it.
          if (!changed && viewTransform->viewKind >= kPlanView && viewTransform->viewKind <= kWestElevationView)
            viewTransform->SetAxonometric();
          changed = true;
          lookAltitude = polar;
          lookAzimuth = azimuth;
          if (!viewTransform->TurnLook(lookAltitude * kRadiansPerDegree, lookAzimuth * kRadiansPerDegree)) {
            // A refused turn gives up the new altitude but keeps the new azimuth, as OrbitBy does
            // for the eye.
            lookAltitude = lastPolar;
            viewTransform->TurnLook(lookAltitude * kRadiansPerDegree, lookAzimuth * kRadiansPerDegree);
          }
          lastPolar = lookAltitude;
          lastAzimuth = lookAzimuth;
          eyeAltitude = lookAltitude;
          eyeAzimuth = lookAzimuth + 180.0;
          Refresh();
          ShowViewPointInBar(true);
        }
      }
      previous = mouse;
    }
  }
  if (changed) FinishNavigation();
}

void VLViewPane::OrbitDrag(Point hit, UInt16 modifiers, UInt32) {
  bool changed = false;
  if (modifiers & cmdKey) {
    // The eye jumps to the crosshair, unless that lies below the ground.
    if (currentPoint.z >= 0.0) {
      Vector3d eye = currentPoint;
      viewTransform->SetEyePoint(&eye);
      // The eye was set directly, so both pairs of angles have to be worked out again from the
      // camera.
      SyncOrbitAngles();
      PlaceCrosshair(currentPoint, false);
      changed = true;
    }
  } else {
    if (CursHandle cursor = PortGetCursor(kOrbitCursor)) PortSetCursor(*cursor);
    const WireframeWhileDragging wireframe;
    Point previous = hit;
    while (PortStillDown()) {
      EventRecord event{};
      PortEventAvail(everyEvent, &event);
      PrepareDrawingPort();
      Point mouse;
      PortGetMouse(&mouse);
      // A mouse at rest is skipped before changed is set, so a plain click does not count as
      // navigation.
      if (mouse.h == previous.h && mouse.v == previous.v) continue;
      if (!changed) {
        changed = true;
        if (viewTransform->viewKind >= kPlanView && viewTransform->viewKind <= kWestElevationView)
          viewTransform->SetAxonometric();
      }
      const SInt16 dh = SInt16(mouse.h - previous.h), dv = SInt16(mouse.v - previous.v);
      if ((event.modifiers & optionKey) && viewTransform->perspective) {
        viewTransform->MoveEye(dv * moveStep);
        Refresh();
        ShowViewPointInBar(false);
      } else if (OrbitBy(dh, dv)) {
        Refresh();
        ShowViewPointInBar(false);
      }
      previous = mouse;
    }
  }
  // The command-key branch never makes the wireframe object, so the flag is cleared here for both
  // branches.
  gInteractiveDrawing = 0;
  if (changed) {
    FinishNavigation();
    if (!(modifiers & cmdKey)) ShowViewPointInBar(false);
  } else {
    // Even a click that moved nothing is redrawn, but the view command and the saved view mark
    // stay as they were.
    MarkObjectsChanged();
    Refresh();
  }
}

// Axis 0 turns, 1 changes the height and 2 walks along the line of sight; tool 0 moves the eye and
// tool 1 the look point. The result says whether the key was taken, not whether the view moved: a
// refused step still returns true.
Boolean VLViewPane::NavigateByKey(UInt16 axis, UInt8 direction) {
  if (CursHandle watch = PortGetCursor(watchCursor)) PortSetCursor(*watch);
  if (!document || document->GetToolGroup() != kViewToolGroup) return false;
  const SInt16 tool = document->GetGroupTool(kViewToolGroup);
  if (tool != 0 && tool != 1) return false;
  const double sign = direction ? 1.0 : -1.0;
  Boolean moved = false;
  if (axis == 2) {
    // Walking along the line of sight means something only in perspective.
    if (!viewTransform->perspective) return true;
    const double toward = direction ? -1.0 : 1.0;
    auto walk = [&](double s) { return tool == 0 ? viewTransform->MoveEye(s) : viewTransform->MoveLookPoint(s); };
    // The second step is tried only when the first is refused. With moveFactor 10, moveStep 1 and
    // a nonzero direction, it tries -10 and then -1.
    moved = walk(toward * moveFactor) || walk(toward * moveStep);
  } else if (tool == 0) {
    const double altitudeBefore = eyeAltitude;
    if (axis == 0)
      eyeAzimuth += sign * rotateFactor;
    else
      eyeAltitude = HeldAltitude(eyeAltitude + sign * rotateFactor);
    moved = viewTransform->OrbitEye(eyeAltitude * kRadiansPerDegree, eyeAzimuth * kRadiansPerDegree);
    if (!moved) {
      // Only the height is put back; a turn asked for by axis 0 stays in the second attempt.
      eyeAltitude = altitudeBefore;
      moved = viewTransform->OrbitEye(eyeAltitude * kRadiansPerDegree, eyeAzimuth * kRadiansPerDegree);
    }
    lookAltitude = eyeAltitude;
    lookAzimuth = eyeAzimuth - 180.0;
  } else {
    if (axis == 0)
      lookAzimuth -= sign * rotateFactor;
    else
      lookAltitude = HeldAltitude(lookAltitude - sign * rotateFactor);
    moved = viewTransform->TurnLook(lookAltitude * kRadiansPerDegree, lookAzimuth * kRadiansPerDegree);
    eyeAltitude = lookAltitude;
    eyeAzimuth = lookAzimuth + 180.0;
  }
  ShowViewPointInBar(tool == 1);
  if (moved) {
    // Must come before FinishNavigation, which changes viewToolCommand to axonometric and would
    // make this test fail.
    if (viewToolCommand == kPlanCommand || IsElevationCommand(viewToolCommand)) viewTransform->SetAxonometric();
    FinishNavigation();
  }
  return true;
}
