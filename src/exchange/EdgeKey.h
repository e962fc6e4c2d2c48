// An edge of an imported polyhedron as two vertex indices, ordered by the first, then the second.
#pragma once

#include <cstdint>

struct EdgeKey {
  std::int16_t first = 0;
  std::int16_t second = 0;
};

// Equal keys are not less.
struct EdgeKeyLess {
  bool operator()(const EdgeKey& a, const EdgeKey& b) const {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  }
};
