// Regions as bands of rows that share the same spans, kept canonical (no empty bands, equal
// neighbouring bands merged, spans of a band sorted and neither overlapping nor touching), so
// that equal regions have equal data.
#include <algorithm>
#include <climits>
#include <cstring>

#include "ByteReader.h"
#include "PictFormat.h"
#include "QDInternal.h"

namespace qdimpl {
namespace {

// Keeps regions as flat integer lists of bands and offers set, combine, inset, map, hit-test and
// picture-data operations on them, with the handle calls at the end as thin null-checking
// wrappers. Data flows one way: BandReader walks the input, CombineRow works out one row of spans,
// and BandBuilder appends it to a list that then replaces the region's bands. Every mutator has to
// finish by refreshing the bounding box and generation, through Touch or, for polygons, directly.
// The generation counter and the static scratch lists are shared by all regions, so two operations
// must not use the same scratch slot at once.
UInt32 gGeneration = 0;

// Band accessors over the flat layout: top, bottom, count, then count pairs.
struct BandReader {
  // Holds a reference, not a copy: the band list must neither be resized nor swapped while a
  // reader is still walking it.
  const std::vector<SInt32>& b;
  std::size_t pos = 0;
  bool Done() const { return pos >= b.size(); }
  SInt32 Top() const { return b[pos]; }
  SInt32 Bottom() const { return b[pos + 1]; }
  SInt32 Count() const { return b[pos + 2]; }
  const SInt32* Xs() const { return b.data() + pos + 3; }
  // A band takes three header values plus two per span, so a band of 2 spans is stepped over by 7.
  // The count stored in the band is the sole link to the next one, which is why it must always
  // match the pairs that follow.
  void Next() { pos += 3 + 2 * std::size_t(b[pos + 2]); }
};

// Appends a band, merging it into the previous band when that one ends where this one starts
// and has the same spans. Empty rows are dropped.
class BandBuilder {
 public:
  // Clears the target at once, so the target may not be the list that the xs passed to Add point
  // into.
  explicit BandBuilder(std::vector<SInt32>& out) : out_(out) { out_.clear(); }
  void Add(SInt32 top, SInt32 bottom, const SInt32* xs, SInt32 n) {
    if (bottom <= top || n <= 0) return;
    // Bands have to arrive in ascending y, because just the latest one is considered for merging.
    // Rows 0-1 with [2,6) followed by rows 1-2 with [2,6) become a single band 0-2; a gap or a
    // different span list starts a new band.
    if (last_ != SIZE_MAX && out_[last_ + 1] == top && out_[last_ + 2] == n &&
        std::equal(xs, xs + 2 * n, out_.begin() + long(last_) + 3)) {
      out_[last_ + 1] = bottom;
      return;
    }
    last_ = out_.size();
    out_.push_back(top);
    out_.push_back(bottom);
    out_.push_back(n);
    out_.insert(out_.end(), xs, xs + 2 * n);
  }

 private:
  std::vector<SInt32>& out_;
  // SIZE_MAX means that no band has been written yet; otherwise this is the index of the latest
  // band's top value.
  std::size_t last_ = SIZE_MAX;
};

// Boolean combination of two rows of spans (pairs), appended to out as pairs.
void CombineRow(const SInt32* a, SInt32 na, const SInt32* b, SInt32 nb, RegionOp op, std::vector<SInt32>& out) {
  // Sweeps both edge lists from left to right, flipping inA or inB at each edge and emitting a
  // span whenever the result of op changes. For Xor of [2,8) and [5,10) the edges 2, 5, 8, 10 give
  // [2,5) and [8,10). The inputs must be sorted, and out must not be one of them.
  SInt32 i = 0, j = 0;
  bool inA = false, inB = false, inOut = false;
  SInt32 start = 0;
  while (i < 2 * na || j < 2 * nb) {
    // INT_MAX stands for a side that has run out, so real coordinates have to stay below it. It
    // also means a null pointer is fine when its count is 0, since it is never read.
    SInt32 xa = i < 2 * na ? a[i] : INT_MAX;
    SInt32 xb = j < 2 * nb ? b[j] : INT_MAX;
    SInt32 x = std::min(xa, xb);
    if (xa == x) {
      inA = !inA;
      ++i;
    }
    // Not an else: edges at the same x on both sides must flip together before op is evaluated. In
    // the union of [0,5) and [5,9) this keeps the result on at 5 and yields one span [0,9), not
    // two touching ones.
    if (xb == x) {
      inB = !inB;
      ++j;
    }
    bool now = false;
    switch (op) {
      case RegionOp::Union: now = inA || inB; break;
      case RegionOp::Sect: now = inA && inB; break;
      case RegionOp::Diff: now = inA && !inB; break;
      case RegionOp::Xor: now = inA != inB; break;
    }
    if (now != inOut) {
      if (now) {
        start = x;
      } else if (x > start) {
        out.push_back(start);
        out.push_back(x);
      }
      inOut = now;
    }
  }
}

// Slots 0 and 1 serve RegionCombine and RegionFromSpans, 2 and 3 serve Normalise, and
// RegionFromPictData builds in 2. The contents live only for the duration of one operation, but
// the capacity is kept between calls.
std::vector<SInt32>& Scratch(int which) {
  static std::vector<SInt32> s[4];
  return s[which];
}

// Must run after any change to the bands. The new generation number lets a holder of derived data
// notice the change, and the box is recomputed from the full-width bands, then clamped to 16 bits,
// so it can be narrower than the bands themselves.
void Touch(Region& r) {
  r.generation = ++gGeneration;
  SInt32 l, t, rr, b;
  if (RegionBounds(r, &l, &t, &rr, &b)) {
    r.rgnBBox = Rect{Clamp16(t), Clamp16(l), Clamp16(b), Clamp16(rr)};
  } else {
    r.rgnBBox = Rect{};
  }
}

// Rebuilds canonical bands from bands that are ordered and disjoint in y but may hold empty
// or touching spans (after mapping).
void Normalise(Region& r) {
  std::vector<SInt32>& out = Scratch(2);
  std::vector<SInt32>& row = Scratch(3);
  BandBuilder builder(out);
  for (BandReader br{r.bands}; !br.Done(); br.Next()) {
    row.clear();
    const SInt32* xs = br.Xs();
    for (SInt32 k = 0; k < br.Count(); ++k) {
      SInt32 x0 = xs[2 * k], x1 = xs[2 * k + 1];
      // Insetting can turn a narrow span inside out: [4,6) inset by 2 becomes [6,4) and vanishes
      // here.
      if (x1 <= x0) continue;
      // Works since the spans' left edges are still in order. Outsetting [0,4) and [6,10) by 1
      // gives [-1,5) and [5,11), which touch and are joined into [-1,11).
      if (!row.empty() && row.back() >= x0) {
        row.back() = std::max(row.back(), x1);
      } else {
        row.push_back(x0);
        row.push_back(x1);
      }
    }
    builder.Add(br.Top(), br.Bottom(), row.data(), SInt32(row.size() / 2));
  }
  // The swap hands the old band storage to the scratch slot instead of copying. It has to come
  // after the loop, because the reader refers to r.bands.
  r.bands.swap(out);
  Touch(r);
}

// Union of bands given as (top, bottom, xs, n), possibly overlapping in y.
struct BandRef {
  // Borrows its spans: xs points into the bands of some region, which must stay unchanged until
  // the union has been built.
  SInt32 top, bottom;
  const SInt32* xs;
  SInt32 n;
};

void UnionOfBands(std::vector<BandRef>& refs, std::vector<SInt32>& out) {
  // The distinct tops and bottoms cut the plane into strips inside which no band starts or ends,
  // so one span row describes a whole strip. Bands 0-5 and 3-8 give the strips 0-3, 3-5 and 5-8.
  std::vector<SInt32> ys;
  for (const BandRef& b : refs) {
    ys.push_back(b.top);
    ys.push_back(b.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(refs.begin(), refs.end(), [](const BandRef& a, const BandRef& b) { return a.top < b.top; });
  BandBuilder builder(out);
  std::vector<SInt32> acc, tmp;
  std::size_t first = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    SInt32 y0 = ys[k], y1 = ys[k + 1];
    acc.clear();
    while (first < refs.size() && refs[first].bottom <= y0 && refs[first].top <= y0) ++first;
    // The list is sorted by top, so the scan can stop at the first band starting below y0. Bands
    // that have ended may still sit behind a longer one that first cannot pass, hence the check on
    // bottom inside the loop.
    for (std::size_t i = first; i < refs.size() && refs[i].top <= y0; ++i) {
      if (refs[i].bottom <= y0) continue;
      tmp.clear();
      CombineRow(acc.data(), SInt32(acc.size() / 2), refs[i].xs, refs[i].n, RegionOp::Union, tmp);
      // CombineRow cannot write into its own input, so the growing union alternates between acc
      // and tmp.
      acc.swap(tmp);
    }
    // A strip that no band covers leaves acc empty, and the builder drops it.
    builder.Add(y0, y1, acc.data(), SInt32(acc.size() / 2));
  }
}

// Stretches each band by d rows both ways and unites the results, since neighbours then overlap.
// The references point into r.bands, so out must be a different vector. It writes bands only; the
// caller has to refresh the box and generation.
void DilateVertical(const Region& r, SInt32 d, std::vector<SInt32>& out) {
  std::vector<BandRef> refs;
  for (BandReader br{r.bands}; !br.Done(); br.Next()) {
    refs.push_back(BandRef{br.Top() - d, br.Bottom() + d, br.Xs(), br.Count()});
  }
  UnionOfBands(refs, out);
}

void InsetHorizontal(Region& r, SInt32 dx) {
  if (dx == 0) return;
  for (std::size_t pos = 0; pos < r.bands.size(); pos += 3 + 2 * std::size_t(r.bands[pos + 2])) {
    SInt32 n = r.bands[pos + 2];
    SInt32* xs = r.bands.data() + pos + 3;
    for (SInt32 k = 0; k < n; ++k) {
      // A positive dx shrinks each span from both sides and a negative one widens it. Spans may
      // now be inverted or overlap, which breaks the canonical form until Normalise repairs it.
      xs[2 * k] += dx;
      xs[2 * k + 1] -= dx;
    }
  }
  Normalise(r);
}

}  // namespace

void RegionSetEmpty(Region& r) {
  r.bands.clear();
  Touch(r);
}

void RegionSetRect(Region& r, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  r.bands.clear();
  // An empty or inverted rectangle yields the empty region instead of a band with no area, which
  // keeps the test for emptiness a plain test for no bands.
  if (left < right && top < bottom) {
    r.bands = {top, bottom, 1, left, right};
  }
  Touch(r);
}

// Expects spans sorted by row and then by left edge. Each row is offered as a band one row high,
// and the builder merges equal neighbours, so a 100-row rectangle of spans still ends up as one
// band. A gap in y simply leaves no band.
void RegionFromSpans(Region& r, const Span* spans, std::size_t count) {
  std::vector<SInt32>& out = Scratch(0);
  std::vector<SInt32>& row = Scratch(1);
  BandBuilder builder(out);
  std::size_t i = 0;
  while (i < count) {
    SInt32 y = spans[i].y;
    row.clear();
    for (; i < count && spans[i].y == y; ++i) {
      if (spans[i].x1 <= spans[i].x0) continue;
      if (!row.empty() && row.back() >= spans[i].x0) {
        row.back() = std::max(row.back(), spans[i].x1);
      } else {
        row.push_back(spans[i].x0);
        row.push_back(spans[i].x1);
      }
    }
    builder.Add(y, y + 1, row.data(), SInt32(row.size() / 2));
  }
  r.bands.assign(out.begin(), out.end());
  Touch(r);
}

// std::ceil for the pixel range, without a library call.
inline SInt32 CeilToInt(double v) {
  // The cast cuts toward zero, which is already the ceiling for negative values: -1.5 gives -1,
  // while 2.3 gives 2 and is raised to 3. The value must fit in SInt32.
  const auto t = SInt32(v);
  return double(t) < v ? t + 1 : t;
}

// The same scan as recording the outline and ScanSegments (edges as [top, bottom) rows, the
// crossing of row y at its centre from each edge's upper end, crossings paired after sorting),
// written straight into the region's bands: no segment, span or scratch band lists between.
// Between two events (an edge starting or ending) the edges crossing the rows stay the same,
// so they are gathered only at events.
void RegionFromPolygon(Region& r, const Point* points, std::size_t count) {
  struct Edge {
    double x0, y0, slope;
    SInt32 top, bottom;
  };
  static std::vector<Edge> edges, active;
  static std::vector<double> xs;
  edges.clear();
  active.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const Point& a = points[i];
    // The last point is joined back to the first, so the outline is always closed and each row
    // centre is crossed an even number of times.
    const Point& b = points[i + 1 < count ? i + 1 : 0];
    // Horizontal edges never cross a row centre, and skipping them also avoids dividing by zero in
    // the slope.
    if (a.v == b.v) continue;
    SInt32 x0 = a.h, y0 = a.v, x1 = b.h, y1 = b.v;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    edges.push_back(Edge{double(x0), double(y0), double(x1 - x0) / double(y1 - y0), y0, y1});
  }
  if (edges.empty()) {
    RegionSetEmpty(r);
    return;
  }
  // By top; outlines have few edges.
  if (edges.size() > 16) {
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
  } else {
    for (std::size_t i = 1; i < edges.size(); ++i)
      for (std::size_t j = i; j > 0 && edges[j].top < edges[j - 1].top; --j) std::swap(edges[j], edges[j - 1]);
  }
  SInt32 bottom = edges.front().bottom;
  for (const Edge& e : edges) bottom = std::max(bottom, e.bottom);
  // At most one band a row, each of at most half as many spans as there are edges: the bands
  // are written into scratch room of that size, then copied into the region.
  static std::vector<SInt32> room;
  // With n edges a row holds at most n crossings, so at most n span values plus the 3 header
  // values: 4 edges over 10 rows need at most 70 values. Writes into room are not checked, so this
  // bound must hold if the band layout changes.
  const std::size_t most = std::size_t(bottom - edges.front().top) * (3 + edges.size());
  if (room.size() < most) room.resize(most);
  SInt32* const out = room.data();
  std::size_t size = 0;
  std::size_t last = SIZE_MAX;  // the last band's place in out
  SInt32 left = INT_MAX, right = INT_MIN;
  // Row y's spans from x (pairs in order, touching ones joined), widening the band above when
  // they are the same.
  auto addRow = [&](SInt32 y, const double* x, std::size_t n) {
    // The row is written at the end of the list, but size is advanced only when it becomes a new
    // band. If it is empty or matches the band above, the next row overwrites it.
    const std::size_t header = size;
    std::size_t at = header + 3;
    for (std::size_t k = 0; k + 1 < n; k += 2) {
      // Subtracting a half before rounding up picks pixels by their centres: crossings at 2.3 and
      // 5.6 give [2,6), because the centres 2.5 to 5.5 lie between them. A centre exactly on the
      // left crossing is in, one on the right crossing is out.
      const SInt32 x0 = CeilToInt(x[k] - 0.5), x1 = CeilToInt(x[k + 1] - 0.5);
      if (x1 <= x0) continue;
      if (at > header + 3 && out[at - 1] >= x0) {
        out[at - 1] = std::max(out[at - 1], x1);
      } else {
        out[at++] = x0;
        out[at++] = x1;
      }
    }
    if (at == header + 3) return;
    const auto spans = SInt32((at - header - 3) / 2);
    left = std::min(left, out[header + 3]);
    right = std::max(right, out[at - 1]);
    if (last != SIZE_MAX && out[last + 1] == y && out[last + 2] == spans &&
        std::equal(out + header + 3, out + at, out + last + 3)) {
      out[last + 1] = y + 1;
      return;
    }
    out[header] = y;
    out[header + 1] = y + 1;
    out[header + 2] = spans;
    last = header;
    size = at;
  };
  std::size_t next = 0;
  for (SInt32 y = edges.front().top; y < bottom;) {
    while (next < edges.size() && edges[next].top <= y) active.push_back(edges[next++]);
    std::size_t kept = 0;
    // Compacts in place; kept never runs ahead of the edge being read, so no unread edge is
    // overwritten.
    for (const Edge& e : active)
      if (e.bottom > y) active[kept++] = e;
    active.resize(kept);
    if (active.empty()) {
      if (next >= edges.size()) break;
      // Nothing crosses these rows, so y jumps to the next edge's top, where the loop then picks
      // that edge up.
      y = edges[next].top;
      continue;
    }
    // The rows up to the next event.
    SInt32 until = next < edges.size() ? edges[next].top : bottom;
    for (const Edge& e : active) until = std::min(until, e.bottom);
    // With two edges there is one pair of crossings, so min and max replace the sort. The rounding
    // and the merging with the band above have to match addRow, or the two paths would give
    // different regions.
    if (active.size() == 2) {
      const Edge a = active[0], b = active[1];
      for (; y < until; ++y) {
        const double yc = y + 0.5;
        const double xa = a.x0 + (yc - a.y0) * a.slope, xb = b.x0 + (yc - b.y0) * b.slope;
        const SInt32 x0 = CeilToInt(std::min(xa, xb) - 0.5), x1 = CeilToInt(std::max(xa, xb) - 0.5);
        if (x1 <= x0) continue;
        left = std::min(left, x0);
        right = std::max(right, x1);
        if (last != SIZE_MAX && out[last + 1] == y && out[last + 2] == 1 && out[last + 3] == x0 &&
            out[last + 4] == x1) {
          out[last + 1] = y + 1;
          continue;
        }
        last = size;
        SInt32* band = out + size;
        band[0] = y;
        band[1] = y + 1;
        band[2] = 1;
        band[3] = x0;
        band[4] = x1;
        size += 5;
      }
      continue;
    }
    const std::size_t n = active.size();
    if (xs.size() < n) xs.resize(n);
    double* const x = xs.data();
    for (; y < until; ++y) {
      const double yc = y + 0.5;
      // Each crossing is computed afresh from the edge's upper end, not by adding the slope row
      // after row, so rounding errors do not build up.
      for (std::size_t i = 0; i < n; ++i) x[i] = active[i].x0 + (yc - active[i].y0) * active[i].slope;
      if (n > 16) {
        std::sort(x, x + n);
      } else {
        for (std::size_t i = 1; i < n; ++i) {
          const double item = x[i];
          std::size_t j = i;
          for (; j > 0 && item < x[j - 1]; --j) x[j] = x[j - 1];
          x[j] = item;
        }
      }
      addRow(y, x, n);
    }
  }
  r.bands.assign(out, out + size);
  r.generation = ++gGeneration;
  // Takes the place of Touch: the first band's top, the last band's bottom and the extremes
  // gathered along the way give the box without another walk. Thin outlines may cover no pixel
  // centre at all, which leaves size at 0 and the box empty.
  r.rgnBBox = size > 0 ? Rect{Clamp16(out[0]), Clamp16(left), Clamp16(out[last + 1]), Clamp16(right)} : Rect{};
}

// Sweeps down both band lists, stopping wherever a band of either starts or ends. Rows 0-10 and
// 4-6 are handled as 0-4, 4-6 and 6-10. The result is built in scratch and copied at the end, so
// dst may be a or b.
void RegionCombine(const Region& a, const Region& b, Region& dst, RegionOp op) {
  std::vector<SInt32>& out = Scratch(0);
  std::vector<SInt32>& row = Scratch(1);
  BandBuilder builder(out);
  BandReader ra{a.bands}, rb{b.bands};
  SInt32 y;
  if (ra.Done() && rb.Done()) {
    dst.bands.clear();
    Touch(dst);
    return;
  }
  if (ra.Done()) y = rb.Top();
  else if (rb.Done()) y = ra.Top();
  else y = std::min(ra.Top(), rb.Top());
  while (!ra.Done() || !rb.Done()) {
    bool inA = !ra.Done() && ra.Top() <= y;
    bool inB = !rb.Done() && rb.Top() <= y;
    SInt32 next = INT_MAX;
    // Inside a band the next stop is its bottom, before it its top. If neither list covers y, next
    // skips the gap and nothing is added.
    if (!ra.Done()) next = std::min(next, inA ? ra.Bottom() : ra.Top());
    if (!rb.Done()) next = std::min(next, inB ? rb.Bottom() : rb.Top());
    if (inA || inB) {
      row.clear();
      CombineRow(inA ? ra.Xs() : nullptr, inA ? ra.Count() : 0, inB ? rb.Xs() : nullptr, inB ? rb.Count() : 0, op,
                 row);
      builder.Add(y, next, row.data(), SInt32(row.size() / 2));
    }
    y = next;
    // One step is enough, since the bands of a region do not overlap in y and next is never beyond
    // the current band's bottom.
    if (!ra.Done() && ra.Bottom() <= y) ra.Next();
    if (!rb.Done() && rb.Bottom() <= y) rb.Next();
  }
  dst.bands.assign(out.begin(), out.end());
  Touch(dst);
}

void RegionOffset(Region& r, SInt32 dx, SInt32 dy) {
  // Moving everything by the same amount keeps order, gaps and equality of bands, so no Normalise
  // is needed.
  for (std::size_t pos = 0; pos < r.bands.size(); pos += 3 + 2 * std::size_t(r.bands[pos + 2])) {
    r.bands[pos] += dy;
    r.bands[pos + 1] += dy;
    SInt32 n = r.bands[pos + 2];
    for (SInt32 k = 0; k < 2 * n; ++k) r.bands[pos + 3 + std::size_t(k)] += dx;
  }
  Touch(r);
}

void RegionInset(Region& r, SInt32 dx, SInt32 dy) {
  // The horizontal step runs first and leaves canonical bands, possibly none, for the vertical
  // one.
  InsetHorizontal(r, dx);
  if (dy < 0) {
    // A separate list is needed because the dilation still reads spans from r.bands while it
    // writes.
    std::vector<SInt32> out;
    DilateVertical(r, -dy, out);
    r.bands.swap(out);
    Touch(r);
  } else if (dy > 0 && !RegionIsEmpty(r)) {
    SInt32 l, t, rr, b;
    RegionBounds(r, &l, &t, &rr, &b);
    // Shrinks by growing the surroundings: what lies outside r within a slightly larger frame is
    // spread dy rows both ways and then taken away from r. For rows 0-10 and dy 2, the outside
    // rows -3-0 and 10-13 grow to -5-2 and 8-15, leaving 2-8. The extra margin makes sure there is
    // an outside on all sides.
    Region outside;
    RegionSetRect(outside, l - 1, t - dy - 1, rr + 1, b + dy + 1);
    RegionCombine(outside, r, outside, RegionOp::Diff);
    Region grown;
    DilateVertical(outside, dy, grown.bands);
    RegionCombine(r, grown, r, RegionOp::Diff);
  }
}

bool RegionContains(const Region& r, SInt32 x, SInt32 y) {
  for (BandReader br{r.bands}; !br.Done(); br.Next()) {
    // Bands are in ascending y, so once one starts below the point no later band can hold it.
    if (y < br.Top()) return false;
    if (y >= br.Bottom()) continue;
    const SInt32* xs = br.Xs();
    // Spans are sorted: find the first span whose right edge lies beyond x.
    SInt32 lo = 0, hi = br.Count();
    while (lo < hi) {
      SInt32 mid = (lo + hi) / 2;
      if (xs[2 * mid + 1] <= x) lo = mid + 1;
      else hi = mid;
    }
    // The right edge is already known to be beyond x, so just the left one is left to check. With
    // [0,4) and [8,12), x = 5 finds the second span, whose left edge 8 rules the point out.
    return lo < br.Count() && xs[2 * lo] <= x;
  }
  return false;
}

bool RegionIsEmpty(const Region& r) { return r.bands.empty(); }

// Three header values and one pair make 5. This is reliable because a rectangle always has exactly
// one band in canonical form.
bool RegionIsRect(const Region& r) { return r.bands.size() == 5; }

void RegionCopy(const Region& src, Region& dst) {
  // A self-copy returns early and leaves the generation as it was.
  if (&src == &dst) return;
  dst.bands = src.bands;
  Touch(dst);
}

bool RegionBounds(const Region& r, SInt32* left, SInt32* top, SInt32* right, SInt32* bottom) {
  // The four outputs are not written for an empty region, so callers must test the result before
  // using them.
  if (r.bands.empty()) return false;
  SInt32 l = INT_MAX, rr = INT_MIN, t = r.bands[0], b = 0;
  for (BandReader br{r.bands}; !br.Done(); br.Next()) {
    // Spans are sorted within a band, so its first left edge and last right edge are its extremes.
    // Bands are sorted too, so the last bottom read is the lowest.
    l = std::min(l, br.Xs()[0]);
    rr = std::max(rr, br.Xs()[2 * br.Count() - 1]);
    b = br.Bottom();
  }
  *left = l;
  *top = t;
  *right = rr;
  *bottom = b;
  return true;
}

// Appends to out without clearing it, one span per row, restricted to rows from yMin up to but not
// including yMax.
void RegionToSpans(const Region& r, SpanList& out, SInt32 yMin, SInt32 yMax) {
  for (BandReader br{r.bands}; !br.Done(); br.Next()) {
    SInt32 y0 = std::max(br.Top(), yMin), y1 = std::min(br.Bottom(), yMax);
    for (SInt32 y = y0; y < y1; ++y) {
      for (SInt32 k = 0; k < br.Count(); ++k) out.push_back(Span{y, br.Xs()[2 * k], br.Xs()[2 * k + 1]});
    }
  }
}

void RegionMap(Region& r, const Rect& from, const Rect& to) {
  auto map = [](SInt32 v, SInt32 f0, SInt32 f1, SInt32 t0, SInt32 t1) -> SInt32 {
    long long fs = f1 - f0, ts = t1 - t0;
    // A source side with no length cannot be scaled, so coordinates are just shifted.
    if (fs <= 0) return v - f0 + t0;
    long long num = (long long)(v - f0) * ts;
    long long q = num / fs;
    // Division cuts toward zero, so negative results are moved down to get the floor. An offset of
    // -3 scaled from 10 to 5 is -1.5 and must become -2; otherwise values on both sides of the
    // origin would bunch up at 0.
    if ((num % fs != 0) && (num < 0)) --q;
    return SInt32(q + t0);
  };
  for (std::size_t pos = 0; pos < r.bands.size(); pos += 3 + 2 * std::size_t(r.bands[pos + 2])) {
    r.bands[pos] = map(r.bands[pos], from.top, from.bottom, to.top, to.bottom);
    r.bands[pos + 1] = map(r.bands[pos + 1], from.top, from.bottom, to.top, to.bottom);
    SInt32 n = r.bands[pos + 2];
    for (SInt32 k = 0; k < 2 * n; ++k) {
      SInt32& x = r.bands[pos + 3 + std::size_t(k)];
      x = map(x, from.left, from.right, to.left, to.right);
    }
  }
  // Bands that collapsed to no rows are dropped; a band never moves past its successor because
  // the mapping keeps order.
  Normalise(r);
}

std::vector<UInt8> RegionToPictData(const Region& r) {
  vlcore::ByteWriter d;
  d.U16(0);  // the size, set at the end
  d.WriteRect(r.rgnBBox);
  // Empty and rectangular regions are fully described by the box, so they consist of the header
  // alone.
  if (!RegionIsEmpty(r) && !RegionIsRect(r)) {
    std::vector<SInt32> prev, xr;
    SInt32 prevBottom = INT_MIN;
    // A row lists just the x positions where the spans differ from the row before. Rows 0-2 with
    // [0,10) and 2-4 with [0,6) give 0: 0 10, then 2: 6 10, then 4: 0 6. Unchanged rows are left
    // out, and prev must be updated after the comparison.
    auto emitRow = [&](SInt32 y, const SInt32* cur, SInt32 n) {
      xr.clear();
      CombineRow(prev.data(), SInt32(prev.size() / 2), cur, n, RegionOp::Xor, xr);
      if (!xr.empty()) {
        d.U16(UInt16(Clamp16(y)));
        for (SInt32 x : xr) d.U16(UInt16(Clamp16(x)));
        d.U16(pict::kRegionEnd);
      }
      prev.assign(cur, cur + 2 * n);
    };
    for (BandReader br{r.bands}; !br.Done(); br.Next()) {
      // A gap between bands needs a row of its own that switches the old spans off, or a reader
      // would carry them down to the next band.
      if (prevBottom != INT_MIN && prevBottom < br.Top()) emitRow(prevBottom, nullptr, 0);
      emitRow(br.Top(), br.Xs(), br.Count());
      prevBottom = br.Bottom();
    }
    emitRow(prevBottom, nullptr, 0);
    d.U16(pict::kRegionEnd);
  }
  d.Put16At(0, unsigned(d.size() & 0xFFFF));
  return std::move(d.bytes());
}

// Rebuilds bands by replaying the row differences. Any malformed input returns false before r is
// assigned, so a failed read leaves the region as it was.
bool RegionFromPictData(Region& r, const UInt8* data, std::size_t size) {
  vlcore::ByteReader head(data, size);
  const std::size_t declared = head.U16();
  const Rect box = head.ReadRect();
  if (!head.ok() || declared < pict::kRegionHeaderSize || declared > size) return false;
  if (declared == pict::kRegionHeaderSize) {
    RegionSetRect(r, box.left, box.top, box.right, box.bottom);
    return true;
  }
  // A second reader limited to the declared size keeps the rows from running into whatever data
  // follows the region.
  vlcore::ByteReader in(data, declared);
  in.Seek(pict::kRegionHeaderSize);
  std::vector<SInt32> row, xr, next;
  std::vector<SInt32>& out = Scratch(2);
  BandBuilder builder(out);
  SInt32 lastY = INT_MIN;
  bool haveRow = false;
  while (true) {
    UInt16 yw = in.U16();
    if (!in.ok()) return false;
    if (yw == pict::kRegionEnd) break;
    SInt32 y = SInt16(yw);
    // Rows must strictly descend the page, since BandBuilder relies on ascending y. The box's
    // bottom itself is allowed, because the closing row sits there.
    if (y <= lastY || y < box.top || y > box.bottom) return false;
    xr.clear();
    SInt32 lastX = INT_MIN;
    while (true) {
      UInt16 xw = in.U16();
      if (!in.ok()) return false;
      if (xw == pict::kRegionEnd) break;
      SInt32 x = SInt16(xw);
      if (x <= lastX || x < box.left || x > box.right) return false;
      xr.push_back(x);
      lastX = x;
    }
    // Positions come in pairs that open and close a change, so an odd count has no meaning as
    // spans.
    if (xr.size() % 2 != 0) return false;
    // The spans held so far apply from the previous row down to this one, so they are written
    // before this row's changes are applied.
    if (haveRow) builder.Add(lastY, y, row.data(), SInt32(row.size() / 2));
    next.clear();
    CombineRow(row.data(), SInt32(row.size() / 2), xr.data(), SInt32(xr.size() / 2), RegionOp::Xor, next);
    row.swap(next);
    lastY = y;
    haveRow = true;
  }
  if (!row.empty()) return false;  // the outline never closed
  r.bands.assign(out.begin(), out.end());
  Touch(r);
  return true;
}

// Remembers its place, so asking for rows in ascending order walks the bands once. A row outside
// the bands gives null and a count of 0. The pointer leads into the region's own list and is valid
// only until that list changes.
const SInt32* RegionRowCursor::Row(SInt32 y, SInt32* count) {
  const std::vector<SInt32>& b = r_.bands;
  if (y < lastY_) pos_ = 0;  // asked for an earlier row: start over
  lastY_ = y;
  while (pos_ < b.size() && b[pos_ + 1] <= y) pos_ += 3 + 2 * std::size_t(b[pos_ + 2]);
  if (pos_ >= b.size() || b[pos_] > y) {
    *count = 0;
    return nullptr;
  }
  *count = b[pos_ + 2];
  return b.data() + pos_ + 3;
}

}  // namespace qdimpl

// ---------------------------------------------------------------------------------------------
// The region calls.

using namespace qdimpl;

RgnHandle PortNewRegion() {
  // The Region stays owned by the smart pointer until the handle exists, so a failed second
  // allocation does not leak it. The caller then owns both parts and gives them back through
  // PortFreeRegion.
  auto master = std::make_unique<Region>();
  RegionSetEmpty(*master);
  auto* handle = new Region*(master.get());
  master.release();
  return handle;
}

void PortFreeRegion(RgnHandle rgn) {
  if (!rgn) return;
  delete *rgn;
  delete rgn;
}

void PortCopyRegion(RgnHandle src, RgnHandle dst) {
  if (src && dst) RegionCopy(**src, **dst);
}

void PortSetEmptyRegion(RgnHandle rgn) {
  if (rgn) RegionSetEmpty(**rgn);
}

void PortSetRectRegion(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (rgn) RegionSetRect(**rgn, left, top, right, bottom);
}

void PortRectRegion(RgnHandle rgn, const Rect* r) {
  if (rgn && r) RegionSetRect(**rgn, r->left, r->top, r->right, r->bottom);
}

void PortRowRunsRegion(RgnHandle rgn, SInt16 top, const SInt16* runs, long count) {
  if (!rgn) return;
  SpanList& spans = ScratchSpans(6);
  spans.clear();
  // Row i is top + i and runs holds one left, right pair for it. A pair with left >= right leaves
  // that row empty, and null runs or a count of 0 produce an empty region.
  for (long i = 0; runs && i < count; ++i)
    if (runs[2 * i] < runs[2 * i + 1]) spans.push_back(Span{SInt32(top) + SInt32(i), runs[2 * i], runs[2 * i + 1]});
  RegionFromSpans(**rgn, spans.data(), spans.size());
}

static void Combine(RgnHandle a, RgnHandle b, RgnHandle dst, RegionOp op) {
  if (a && b && dst) RegionCombine(**a, **b, **dst, op);
}

void PortUnionRegion(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, RegionOp::Union); }
void PortSectRegion(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, RegionOp::Sect); }
void PortDiffRegion(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, RegionOp::Diff); }
void PortXorRegion(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, RegionOp::Xor); }

void PortOffsetRegion(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (rgn) RegionOffset(**rgn, dh, dv);
}

void PortInsetRegion(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (rgn) RegionInset(**rgn, dh, dv);
}

bool PortPtInRegion(Point pt, RgnHandle rgn) { return rgn && RegionContains(**rgn, pt.h, pt.v); }
bool PortPointInRegion(Point pt, RgnHandle rgn) { return PortPtInRegion(pt, rgn); }

bool PortRectInRegion(const Rect* r, RgnHandle rgn) {
  if (!r || !rgn) return false;
  // True when at least one pixel is shared; the rectangle need not lie wholly inside.
  Region box;
  RegionSetRect(box, r->left, r->top, r->right, r->bottom);
  RegionCombine(box, **rgn, box, RegionOp::Sect);
  return !RegionIsEmpty(box);
}

// The bands of both are walked together and the walk stops at the first shared pixel: no
// intersection is built, for callers that test many pairs.
bool PortRegionsMeet(RgnHandle a, RgnHandle b) {
  if (!a || !b) return false;
  BandReader ra{(**a).bands}, rb{(**b).bands};
  while (!ra.Done() && !rb.Done()) {
    if (ra.Top() < rb.Bottom() && rb.Top() < ra.Bottom()) {
      const SInt32* xa = ra.Xs();
      const SInt32* xb = rb.Xs();
      // Of two spans that do not meet, the one ending first cannot reach any later span of the
      // other row, so it is the one to step past. The same reasoning picks the band to advance
      // below.
      for (SInt32 i = 0, j = 0; i < ra.Count() && j < rb.Count();) {
        if (xa[2 * i] < xb[2 * j + 1] && xb[2 * j] < xa[2 * i + 1]) return true;
        if (xa[2 * i + 1] <= xb[2 * j + 1])
          ++i;
        else
          ++j;
      }
    }
    if (ra.Bottom() <= rb.Bottom())
      ra.Next();
    else
      rb.Next();
  }
  return false;
}

bool PortEmptyRegion(RgnHandle rgn) { return !rgn || RegionIsEmpty(**rgn); }

bool PortEqualRegion(RgnHandle a, RgnHandle b) {
  // Two null handles count as equal, a null and a region do not.
  if (!a || !b) return a == b;
  // Comparing the raw lists is enough because equal areas have identical canonical bands;
  // generation and box play no part.
  return (**a).bands == (**b).bands;
}

bool PortIsRectRegion(RgnHandle rgn) { return rgn && RegionIsRect(**rgn); }

void PortPolygonRegion(RgnHandle rgn, const Point* points, long count) {
  if (!rgn) return;
  if (!points || count <= 0) {
    RegionSetEmpty(**rgn);
    return;
  }
  RegionFromPolygon(**rgn, points, std::size_t(count));
}
