// What the plug-in makes of the calculating library's call-backs: lines, circles and arcs in the
// current display group, time labels for outlines and contours, check points, and lengths in the
// document's units. The library's plan frame (x, y, z up) becomes the model's (second axis up):
// (x, y, z) -> (-y, z, -x).
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "D3Prefs.h"
#include "DPDocument.h"
#include "Measurement.h"
#include "Q3.h"
#include "UMBCheckPoints.h"
#include "UMBData.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"
#include "geometry/D3GroupEditing.h"
#include "model/D3Model.h"
#include "text/Make3DTextGroup.h"

using namespace shadowlib;

namespace {

enum LibraryPen : std::uint32_t { kMove = 1, kDraw = 2 };
constexpr SInt16 kTimeLabelScaleItem = 1;
// A check point this close to a site vertex in both plan coordinates is the vertex's own.
constexpr double kVertexNearness = 0.1;

bool operator!=(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

// ---- Program-wide drawing state ----

TQ3Point3D gPen{0, 0, 0};
TQ3Point3D gLastCheckPoint{0, 0, 0};
bool gHaveLastCheckPoint = false;

// Time labels: one per (time, id), at the point of smallest z'. Ordered by id, then time.
struct LabelKey {
  std::uint32_t id;
  double seconds;
  bool operator<(const LabelKey& o) const { return id != o.id ? id < o.id : seconds < o.seconds; }
};
std::map<LabelKey, std::pair<UmbDms, TQ3Point3D>>& Labels() {
  static std::map<LabelKey, std::pair<UmbDms, TQ3Point3D>> labels;
  return labels;
}

void RecordTimeLabelPoint(const TQ3Point3D& point, std::uint32_t id, const UmbDms& time) {
  const LabelKey key{id, double(UmbTimeRecordToSeconds(&time))};
  auto [entry, added] = Labels().emplace(key, std::make_pair(time, point));
  if (!added && point.z < entry->second.second.z) entry->second.second = point;
}

void AddLine(TQ3GroupObject group, const TQ3Point3D& from, const TQ3Point3D& to) {
  TQ3LineData data{};
  data.vertices[0].point = from;
  data.vertices[1].point = to;
  D3AddNewToGroup(group, Q3Line_New(&data));
}

// A ring in the ground plane about the centre from u0 to u1 of its turn.
void AddEllipse(TQ3GroupObject group, const UmbPoint3& centre, double radius, float u0, float u1) {
  TQ3EllipseData data{};
  data.origin = UmbToModel(centre);
  if (data.origin.z == 0.0f) data.origin.z = 0.1f;
  const float r = static_cast<float>(radius);
  data.majorRadius = TQ3Vector3D{0.0f, 0.0f, r};
  data.minorRadius = TQ3Vector3D{r, 0.0f, 0.0f};
  data.uMin = u0;
  data.uMax = u1;
  D3AddNewToGroup(group, Q3Ellipse_New(&data));
}

float TurnOfAngle(double angle) {
  double u = angle / (2.0 * M_PI) + 0.5;
  if (u < 0.0) u += 1.0;
  if (u > 1.0) u -= 1.0;
  return static_cast<float>(u);
}

}  // namespace

// ---- Lines and labels ----

void UmbrascopePlugin::OnResultPolyline(std::uint32_t penState, const UmbPoint3* point) {
  const TQ3Point3D p = UmbToModel(*point);
  std::uint32_t mode = 0;
  UmbGetMode(&mode);
  const auto record = [&](std::uint32_t id) {
    std::uint32_t index = 0;
    UmbDms time;
    UmbGetCurrentTime(&index, &time);
    RecordTimeLabelPoint(p, id == 0 ? index : id, time);
  };
  switch (mode) {
    case kUmbContourMode:
    case kUmbHourlyMode:
      if (penState == kDraw) {
        AddLine(currentGroup_, gPen, p);
        record(mode == kUmbContourMode ? 0 : 1);
      }
      if (penState == kMove || penState == kDraw) gPen = p;
      break;
    case kUmbOutlineMode:
      if (penState == kDraw && p != gPen) {
        AddLine(currentGroup_, gPen, p);
        record(1);
      }
      gPen = p;
      break;
    case kUmbPerimeterMode:
      if (penState == kDraw && p != gPen) AddLine(currentGroup_, gPen, p);
      gPen = p;
      break;
    default:
      break;
  }
}

std::string UmbrascopePlugin::TimeLabelText(const UmbDms& time) {
  // Hours, a full stop and the minutes in two digits: 2 h 05 is "2.05", 2 h 30 "2.30".
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", int(time.degrees), int(time.minutes));
  return text;
}

void UmbrascopePlugin::AddTimeLabels(TQ3GroupObject group) {
  float scale[3] = {1.5f, 1.5f, 1.5f};
  float read[3] = {};
  if (std::sscanf(UmbListString(kDefaultStrings, kTimeLabelScaleItem).c_str(), "%f %f %f", &read[0], &read[1],
                  &read[2]) == 3)
    std::copy(read, read + 3, scale);
  for (auto it = Labels().begin(); it != Labels().end(); it = Labels().erase(it)) {
    UmbDms time;
    time.value = it->first.seconds;
    UmbSecondsToRecord(&time);
    const D3TextObject label =
        Make3DTextGroup(gStrokeGlyphTable, TimeLabelText(time).c_str(), it->second.second,
                        TQ3Vector3D{scale[0], scale[1], scale[2]}, TQ3Vector3D{180, 0, 0}, TQ3ColorRGB{0, 0, 0}, 0.75f);
    if (group) Q3Group_AddObject(group, label.GetGroup());
  }
}

// ---- Circles and arcs ----

void UmbrascopePlugin::OnResultMark(const UmbPoint3* centre, double radius, double startAngle, double endAngle,
                                    std::int32_t) {
  std::uint32_t mode = 0;
  UmbGetMode(&mode);
  if (mode == kUmbCheckPointMode) return;
  AddEllipse(currentGroup_, *centre, radius, TurnOfAngle(startAngle), TurnOfAngle(endAngle));
}

void UmbrascopePlugin::OnResultCircle(const UmbPoint3* centre, double radius) {
  AddEllipse(currentGroup_, *centre, radius, 0.0f, 1.0f);
}

// ---- Check points ----

void UmbrascopePlugin::OnCheckPoint(std::uint32_t, const UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                                    std::uint32_t tagA, std::uint32_t tagB) {
  for (const UmbPoint2& v : inputs_.site)
    if (std::fabs(v.x - point->x) < kVertexNearness && std::fabs(v.y - point->y) < kVertexNearness) return;
  UMBCheckPointRecord record;
  record.point = UmbToModel(*point);
  record.shadeSeconds = seconds;
  record.flags = std::uint8_t(((flags & 0xFF) == 0 ? UMBCheckPointRecord::kComplies : 0) |
                              (tagB == 1 ? UMBCheckPointRecord::kOuter : UMBCheckPointRecord::kInner));
  record.tag = tagA;
  const bool repeated = gHaveLastCheckPoint && !(record.point != gLastCheckPoint);
  gLastCheckPoint = record.point;
  gHaveLastCheckPoint = true;
  if (!repeated)
    if (UMBCheckPoints* points = GetCheckPoints()) points->AddPoint(record);
}

std::uint32_t UmbrascopePlugin::RunPointShadowTimes(const UmbPoint2& point, double height, UmbDms* total,
                                                    UmbInterval** intervals) {
  MakeCurrentDataObject();
  return UmbCalcPointShadowTimes(&inputs_.settings, &inputs_.window, &point, &height, total, intervals);
}

// ---- Lengths ----

double UmbrascopePlugin::ConvertLength(double length) {
  UnitBase typed, model;
  UmbDocumentLengthUnits(*this, &typed, &model);
  try {
    return Measurement(length, model).ValueIn(typed);
  } catch (UnitBase::Error) {
    return length;
  }
}
