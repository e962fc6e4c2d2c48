#include "VRMLViewPoint.h"

#include <cmath>

#include "Q3Core.h"
#include "Q3Scene.h"
#include "VRMLText.h"
#include "VRMLWriterState.h"
#include "model/D3ViewHints.h"

namespace {

// The field of view every viewpoint gets (67.44 degrees).
constexpr double kFieldOfView = 1.1770500475449783;

// Ends a line: the line feed, then a flush; a flush that fails marks the stream bad.
void EndLine(std::ostream& out) {
  out << '\n';
  out.flush();
}

// The caption as a VRML string's contents: a double quote or a backslash would end the string
// or escape what follows, so each gets a backslash before it.
void WriteEscaped(std::ostream& out, const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out << '\\';
    out << *c;
  }
}

}  // namespace

VRMLViewPoint::VRMLViewPoint(TQ3ViewHintsObject object) : viewHints(Q3Shared_GetReference(object)) {}

double VRMLViewPoint::Orientation(double x, double z) {
  if (z > 0) return std::atan(x / z);
  if (z < 0) return std::atan(x / z) + M_PI;
  // Looking along x: a quarter turn to that side (what atan2 gives).
  if (x > 0) return M_PI / 2;
  if (x < 0) return -M_PI / 2;
  return 0;
}

std::ostream& VRMLViewPoint::Write(std::ostream& out, VRMLWriterState& state) {
  if (!viewHints || !Q3Object_IsType(viewHints.get(), kQ3SharedTypeViewHints)) return out;
  TQ3CameraObject camera = nullptr;
  if (Q3ViewHints_GetCamera(viewHints.get(), &camera) != kQ3Success || !camera) return out;
  const SceneObjectOwner heldCamera(camera);
  TQ3CameraPlacement placement{};
  if (Q3Camera_GetPlacement(camera, &placement) != kQ3Success) return out;

  WriteIndented(state, out, "#viewpoint\n");
  WriteIndented(state, out, "Viewpoint { \n");
  WriteIndented(state, out, "\tdescription\t\"");
  if (const auto caption = D3ViewHints(Q3Shared_GetReference(viewHints.get())).GetCaption())
    WriteEscaped(out, caption->c_str());
  out << '"';
  EndLine(out);
  WriteIndented(state, out, "\tposition\t");
  const TQ3Point3D& at = placement.cameraLocation;
  WritePoint3(out, at.x, at.y, at.z);
  EndLine(out);
  WriteIndented(state, out, "\torientation\t0 1 0\t");
  const TQ3Point3D& to = placement.pointOfInterest;
  WriteNumber(out, Orientation(double(at.x) - double(to.x), double(at.z) - double(to.z)));
  EndLine(out);
  WriteIndented(state, out, "\tfieldOfView\t");
  WriteNumber(out, kFieldOfView);
  EndLine(out);
  WriteIndented(state, out, "\tjump\tTRUE");
  EndLine(out);
  WriteIndented(state, out, "}\n");
  return out;
}
