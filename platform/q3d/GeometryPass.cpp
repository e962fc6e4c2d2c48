// What the geometry kinds with plain data submit to a pass: points, polylines, polygons, boxes,
// ellipses and markers.
#include <algorithm>
#include <cmath>

#include "internal/Pixels.h"
#include "internal/Pass.h"

namespace q3d {
namespace {

// The result lines up with the input index for index, which SubmitPolyLine and SubmitPolygon rely
// on when they pair points with segments or contour sizes.
std::vector<PassVertex> PassVertices(const std::vector<Vertex>& vertices) {
  std::vector<PassVertex> out(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) out[i] = {vertices[i].point, AttributesOf(vertices[i].set.get())};
  return out;
}

void BoundVertices(Pass& pass, const std::vector<Vertex>& vertices) {
  // The stride is that of a whole Vertex, so Bound steps from point to point in place without a
  // copy. The empty check comes first because vertices[0] must exist before its address is taken.
  if (!vertices.empty()) pass.Bound(&vertices[0].point, vertices.size(), sizeof(Vertex));
}

TQ3Point3D Plus(const TQ3Point3D& p, const TQ3Vector3D& v, float k) { return {p.x + v.x * k, p.y + v.y * k, p.z + v.z * k}; }

// Points along an ellipse from uMin to uMax (fractions of a turn); closed when it goes all round.
std::vector<TQ3Point3D> EllipsePoints(const TQ3EllipseData& e, TQ3Uns32 segments, bool& closed) {
  // A limit that is not finite falls back to its end of the full turn, 0 or 1. For an arc from
  // 0.75 to 0.25, the wrap below adds ceil(0.5) = 1, giving 0.75 to 1.25, half a turn through the
  // seam.
  float from = std::isfinite(e.uMin) ? e.uMin : 0, to = std::isfinite(e.uMax) ? e.uMax : 1;
  // An end before the start is reached through the seam: an arc given by its ends wrapped into one
  // turn has them so when it crosses the seam.
  if (to < from) to += std::ceil(from - to);
  // Equal ends count as a full turn, and so do limits such as 1 and 0, which the wrap has just
  // made equal. A range of more than one turn is cut to exactly one.
  closed = to - from >= 1 || to <= from;
  if (closed) to = from + 1;
  std::vector<TQ3Point3D> points;
  for (TQ3Uns32 k = 0; k <= segments; ++k) {
    // On a closed curve the last point would repeat the first, so it is left out: a closed curve
    // has as many points as segments, an open one has one more.
    if (closed && k == segments) break;
    float angle = float(2 * 3.14159265358979 * (from + (to - from) * float(k) / float(segments)));
    points.push_back(Plus(Plus(e.origin, e.majorRadius, std::cos(angle)), e.minorRadius, std::sin(angle)));
  }
  return points;
}

// Segments of a curve by the subdivision style: a count for the constant method, a length along
// the curve for world space; screen space takes a fixed count.
TQ3Uns32 Segments(const TQ3SubdivisionStyleData& s, float length) {
  // This count also stands for a world space length that is zero or negative.
  float n = 64;
  if (s.method == kQ3SubdivisionMethodConstant)
    n = s.c1;
  else if (s.method == kQ3SubdivisionMethodWorldSpace && s.c1 > 0)
    n = length / s.c1;
  // The finite test has to precede the conversion, since clamp lets NaN through and casting that
  // to an integer is undefined. Fractions are dropped: a length of 100 at 8 per segment gives
  // 12.5, so 12 segments.
  return std::isfinite(n) ? TQ3Uns32(std::clamp(n, 3.0f, 1024.0f)) : 64;
}

}  // namespace

void SubmitPoint(Pass& pass, TQ3Object attributeSet, const TQ3Point3D& point) {
  if (pass.BoundsOnly()) return pass.Bound(&point, 1, sizeof point);
  if (!pass.Draws()) return;
  PrimitiveBuilder b(pass, attributeSet);
  b.Dot(PassVertex{point});
  b.Finish();
}

void SubmitPolyLine(Pass& pass, TQ3Object attributeSet, const std::vector<Vertex>& vertices,
                    const std::vector<Ref>& segmentSets) {
  if (pass.BoundsOnly()) return BoundVertices(pass, vertices);
  if (!pass.Draws()) return;
  PrimitiveBuilder b(pass, attributeSet);
  const std::vector<PassVertex> v = PassVertices(vertices);
  // Writing the test as i + 1 keeps it from wrapping below zero when there are no vertices.
  // Segments beyond the end of segmentSets get a null attribute set.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    b.Line(v[i], v[i + 1], i < segmentSets.size() ? AttributesOf(segmentSets[i].get()) : nullptr);
  b.Finish();
}

void SubmitPolygon(Pass& pass, TQ3Object attributeSet, const std::vector<const std::vector<Vertex>*>& contours) {
  if (pass.BoundsOnly()) {
    for (const auto* c : contours) BoundVertices(pass, *c);
    return;
  }
  if (!pass.Draws()) return;
  // All contours go end to end into one array and reach Face as a single face, with sizes marking
  // where each stops: contours of 4 and 3 vertices give 7 vertices and sizes {4, 3}.
  std::vector<PassVertex> v;
  std::vector<TQ3Uns32> sizes;
  for (const auto* c : contours) {
    std::vector<PassVertex> part = PassVertices(*c);
    v.insert(v.end(), part.begin(), part.end());
    sizes.push_back(TQ3Uns32(part.size()));
  }
  PrimitiveBuilder b(pass, attributeSet);
  b.Face(v.data(), sizes.data(), TQ3Uns32(sizes.size()), nullptr);
  b.Finish();
}

// The corners are origin + a orientation + b major axis + c minor axis, numbered a + 2b + 4c; each
// face is turned so that it faces away from the box's centre.
void SubmitBox(Pass& pass, TQ3Object attributeSet, const TQ3BoxData& box, const std::vector<Ref>& faceSets) {
  TQ3Point3D corners[8];
  for (int k = 0; k < 8; ++k)
    corners[k] = Plus(Plus(Plus(box.origin, box.orientation, float(k & 1)), box.majorAxis, float((k >> 1) & 1)),
                      box.minorAxis, float((k >> 2) & 1));
  if (pass.BoundsOnly()) return pass.Bound(corners, 8, sizeof corners[0]);
  if (!pass.Draws()) return;
  // Each row walks round one face, neighbouring corners differing in one axis only. The row order
  // is also the index into faceSets, so moving a row would move its attributes to another face.
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  const TQ3Point3D centre = Plus(Plus(Plus(box.origin, box.orientation, 0.5f), box.majorAxis, 0.5f), box.minorAxis, 0.5f);
  PrimitiveBuilder b(pass, attributeSet);
  for (int f = 0; f < 6; ++f) {
    PassVertex v[4];
    TQ3Vector3D out{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      v[k] = PassVertex{corners[kFaces[f][k]]};
      // The sum is four times the vector from the box's centre to the face's centre; only its
      // direction matters. For a unit cube along x, y and z, the first row gives (0, 0, -2).
      out = {out.x + v[k].point.x - centre.x, out.y + v[k].point.y - centre.y, out.z + v[k].point.z - centre.z};
    }
    TQ3Vector3D normal = PolygonNormal(v, 4);
    // Whether a row winds outward depends on the handedness of the three axes, which the caller
    // chooses, so it is tested for each face.
    if (normal.x * out.x + normal.y * out.y + normal.z * out.z < 0) std::reverse(v, v + 4);
    const TQ3Uns32 four = 4;
    b.Face(v, &four, 1, size_t(f) < faceSets.size() ? AttributesOf(faceSets[size_t(f)].get()) : nullptr);
  }
  b.Finish();
}

void SubmitEllipse(Pass& pass, TQ3Object attributeSet, const TQ3EllipseData& ellipse) {
  bool closed = false;
  if (pass.BoundsOnly()) {
    std::vector<TQ3Point3D> points = EllipsePoints(ellipse, 256, closed);
    return pass.Bound(points.data(), points.size(), sizeof(TQ3Point3D));
  }
  if (!pass.Draws()) return;
  // The full circumference at the larger radius is never less than the curve's own length. Radii
  // of 10 and 5 give about 62.8, which at a world space length of 2 makes 31 segments.
  const float around = 2 * 3.14159265f * std::max(Q3Vector3D_Length(&ellipse.majorRadius),
                                                  Q3Vector3D_Length(&ellipse.minorRadius));
  std::vector<TQ3Point3D> points = EllipsePoints(ellipse, Segments(pass.State().styles.subdivision, around), closed);
  PrimitiveBuilder b(pass, attributeSet);
  // A closed curve takes one more line, whose end the modulus brings back to point 0.
  for (size_t i = 0; i + 1 < points.size() + (closed ? 1 : 0); ++i)
    b.Line(PassVertex{points[i]}, PassVertex{points[(i + 1) % points.size()]}, nullptr);
  b.Finish();
}

void SubmitBitmapMarker(Pass& pass, TQ3Object attributeSet, const TQ3MarkerData& marker) {
  if (pass.BoundsOnly()) return pass.Bound(&marker.location, 1, sizeof marker.location);
  if (!pass.Draws()) return;
  const TQ3Bitmap& bitmap = marker.bitmap;
  // A row must hold at least width bits, or the loop below would read past it: 2 bytes do for 16
  // pixels but not for 17. The product is taken in 64 bits so that it cannot overflow.
  if (!bitmap.image || std::uint64_t(bitmap.rowBytes) * 8 < bitmap.width) return;
  const TQ3ColorRGB c = PrimitiveBuilder(pass, attributeSet).Base().diffuse;
  const TQ3Uns8 color[3] = {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b)};
  // A bitmap beyond the limit is cropped, not scaled; source rows are still stepped by the full
  // rowBytes.
  const TQ3Uns32 width = std::min(bitmap.width, kQ3PixmapMaximumSide);
  const TQ3Uns32 height = std::min(bitmap.height, kQ3PixmapMaximumSide);
  std::vector<TQ3Uns8> rgba(size_t(width) * height * 4, 0);
  for (TQ3Uns32 r = 0; r < height; ++r)
    for (TQ3Uns32 k = 0; k < width; ++k) {
      TQ3Uns8 byte = bitmap.image[size_t(r) * bitmap.rowBytes + k / 8];
      // Pixel 10 is in byte 1 at position 2, which is a shift of 5 in big-endian bit order and of
      // 2 otherwise.
      int bit = bitmap.bitOrder == kQ3EndianBig ? 7 - int(k % 8) : int(k % 8);
      // A clear bit leaves its pixel at the zeros rgba was filled with, hence fully transparent.
      if (!((byte >> bit) & 1)) continue;
      TQ3Uns8* px = &rgba[(size_t(r) * width + k) * 4];
      std::copy(color, color + 3, px);
      px[3] = 255;
    }
  pass.DrawMarker(MarkerImage{marker.location, marker.xOffset, marker.yOffset, width, height, std::move(rgba)});
}

void SubmitPixmapMarker(Pass& pass, TQ3Object attributeSet, const TQ3PixmapMarkerData& marker) {
  if (pass.BoundsOnly()) return pass.Bound(&marker.position, 1, sizeof marker.position);
  if (!pass.Draws()) return;
  std::vector<TQ3Uns8> rgba;
  // A pixmap that fails to decode draws nothing, though its position still counts in a bounds
  // pass.
  if (!DecodePixmap(marker.pixmap, rgba)) return;
  pass.DrawMarker(MarkerImage{marker.position, marker.xOffset, marker.yOffset, marker.pixmap.width,
                              marker.pixmap.height, std::move(rgba)});
}

}  // namespace q3d
