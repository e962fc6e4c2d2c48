// The vertices of one object filed in a tree of boxes, so that asking whether any vertex lies in
// front of a plane, or behind it, visits only the boxes the plane passes near: the face
// orientation test asks it for every face, which with a plain scan costs faces times vertices.
#pragma once

#include <vector>

#include "Vector3d.h"

class VertexSideTree {
 public:
  // Files the points; false (and an empty tree) when one is not finite or memory runs out, and
  // the caller then scans the points itself.
  bool Build(const Vector3d* points, long count);

  // Whether some point evaluates, as PlaneEvaluate gives, above +tolerance (in front) and whether
  // some point evaluates below -tolerance (behind) against the plane (normal, offset). The same
  // answers as testing every point.
  void Sides(const Vector3d& normal, double offset, double tolerance, bool* anyInFront, bool* anyBehind) const;

 private:
  // A node bounds its points by their box along their own principal axes, which hugs a run of
  // points along a curve however it is turned (a box along the model's axes grows with the run
  // by as much as the run is long).
  struct Node {
    Vector3d axes[3];
    double reach;  // the largest sum of a point's absolute coordinates
    double axisLow[3], axisHigh[3];
    long begin, end;  // the node's points in order_
    long first;       // its first child; the second follows it; -1 for a leaf
  };
  // Fills node at with the points begin to end of order_, and its subtree.
  void BuildNode(long at, long begin, long end);
  // The principal axes of the node's points and their extents along them.
  void FitAxes(Node* node) const;

  const Vector3d* points_ = nullptr;
  std::vector<long> order_;
  std::vector<Node> nodes_;
};
