// The edges of an imported polyhedron without duplicates, written to its edge list in ascending
// order (EdgeKeyLess).
#pragma once

#include <set>

#include "EdgeKey.h"

class VLUser3DObject;

class EdgeSet {
 public:
  // Enters the edge with the smaller index first.
  void Add(int a, int b);
  // Enters it as given.
  void AddAsGiven(int a, int b);
  int Count() const { return int(keys_.size()); }
  // The object's edge list (its capacity at least Count()) and edge count.
  void WriteTo(VLUser3DObject* object) const;

 private:
  std::set<EdgeKey, EdgeKeyLess> keys_;
};
