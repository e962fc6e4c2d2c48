/*
 * Turns a built-in type code into its DXF name by table lookup, supplies the shared starting
 * header that new entities are copied from, and stops the build if a record layout listed here
 * changes size or offset.
 */
#include "EntityRecords.h"

#include <cstddef>

namespace toolkit {
namespace {

// A name's index is its code minus 1, so the empty strings hold places: without the three before
// BODY, code 35 would miss it.
constexpr const char* kEntityNames[kEntityNameCount] = {
    "LINE",      "POINT",  "CIRCLE", "SHAPE",   "ELLIPSE", "SPLINE", "TEXT",      "ARC",     "TRACE",
    "REGION",    "SOLID",  "BLOCK",  "ENDBLK",  "INSERT",  "ATTDEF", "ATTRIB",    "SEQEND",  "",
    "POLYLINE",  "VERTEX", "3DLINE", "3DFACE",  "DIMENSION", "VIEWPORT", "3DSOLID", "RAY",   "XLINE",
    "MTEXT",     "LEADER", "TOLERANCE", "MLINE", "",       "",       "",          "BODY"};

// The layouts keep the fields in the order and widths of the record definitions, aligned as the
// machine aligns them; these are the stored sizes that follow from that.
static_assert(sizeof(LineData) == 48 && sizeof(PointData) == 32 && sizeof(CircleData) == 32);
static_assert(sizeof(ShapeData) == 72 && sizeof(EllipseData) == 72 && sizeof(SplineData) == 96);
// offsetof pins the fixed part ahead of a trailing text: 24 bytes of insertion plus 64 of
// TextOptions, padding included, give 88.
static_assert(offsetof(TextData, text) == 88 && sizeof(ArcData) == 48 && sizeof(CornersData) == 96);
static_assert(sizeof(BlockData) == 576 && sizeof(InsertData) == 96 && offsetof(AttdefData, prompt) == 96);
static_assert(offsetof(AttribData, tag) == 96 && sizeof(PolylineData) == 40 && sizeof(VertexData) == 88);
static_assert(sizeof(FaceData) == 104 && offsetof(DimensionData, text) == 248 && sizeof(RayData) == 48);
static_assert(sizeof(LeaderData) == 128 && offsetof(ToleranceData, text) == 64 && sizeof(MLineData) == 56);
static_assert(sizeof(Ole2FrameData) == 64 && sizeof(LwPolylineData) == 32);

}  // namespace

// The range test guards the index; code 18 yields an empty string, which a null check alone lets
// through.
const char* EntityTypeName(int code) { return code >= 1 && code <= kEntityNameCount ? kEntityNames[code - 1] : nullptr; }

const EntityHeader& EntityHeaderTemplate() {
  static const EntityHeader header = [] {
    // The braces zero every field, stream pointers included, so only nonzero defaults follow.
    EntityHeader h{};
    h.colour = 256;
    h.extrusion[2] = 1.0;
    h.linetypeScale = 1.0;
    return h;
  }();
  return header;
}

}  // namespace toolkit
