// An opening's outline ready to be cut into its owner's mesh: n points in the library's axes,
// the first n / 2 the front outline and the next n / 2 the back outline, with point n - 1 - i of
// the back outline behind point i of the front one. The native openings keep their back outline
// in the front's order (vertex k + i behind vertex i), so the constructors turn it round.
#pragma once

#include <vector>

#include "MacTypes.h"
#include "Q3Types.h"
#include "Vector3d.h"

class VLOpening;
class VLPolylineOpening;

class D4TMeshOpening {
 public:
  virtual ~D4TMeshOpening() = default;
  void SetFaces(SInt32 front, SInt32 back) {
    frontFace_ = front;
    backFace_ = back;
  }
  // 0 the front face number, 1 the back; anything else raises "D4TMeshOpening::GetFaceNumber".
  SInt32 GetFaceNumber(int which) const;
  // Copies the vertices (the points without attribute sets) in order and their count; true.
  virtual bool GetVertices(std::vector<TQ3Vertex3D>* out, SInt32* count) const;
  SInt32 VertexCount() const { return count_; }
  // The points in order, where the opening keeps them.
  const TQ3Point3D* Points() const { return count_ > kKeptInPlace ? more_.data() : inPlace_; }

 protected:
  // The points in the cutting order, converted to the library's axes.
  void SetPoints(const Vector3d* points, SInt32 count);

  SInt32 frontFace_ = -1;
  SInt32 backFace_ = -1;

 private:
  // A rectangular opening's eight points are kept in the opening itself: a wall's translation
  // then allocates nothing for its opening. Longer outlines go to the list.
  static constexpr SInt32 kKeptInPlace = 8;
  SInt32 count_ = 0;
  TQ3Point3D inPlace_[kKeptInPlace] = {};
  std::vector<TQ3Point3D> more_;
};

// The eight corners of a rectangular opening.
class D4TRectangularMeshOpening : public D4TMeshOpening {
 public:
  // A box of other than eight vertices raises "D4TRectangularMeshOpening fatal error in InitWithData".
  explicit D4TRectangularMeshOpening(VLOpening* opening);
};

// A free outline. An odd count leaves its last point out: it belongs to neither outline.
class D4TPolylineMeshOpening : public D4TMeshOpening {
 public:
  explicit D4TPolylineMeshOpening(VLPolylineOpening* opening);
  D4TPolylineMeshOpening() = default;
  // Points already in the cutting order; a count below 2 raises "D4TPolylineMeshOpening::InitWithData".
  void InitWithData(const Vector3d* points, SInt32 count);
};

// The points of a native opening box (front k, back k in the front's order) in the cutting
// order: the front outline, then the back outline reversed.
std::vector<Vector3d> D4TCuttingOrder(const Vector3d* box, SInt32 count);
