/*
 * Builds, combines, applies and inverts 4 x 4 matrices for points taken as row vectors. The
 * builders start from the identity or from four rows, and a product is gathered in a fresh matrix.
 * A point goes through the transpose, the column product and the division by w. Inversion works on
 * two copies and writes its argument only at the end.
 */
#include "DXMatrix.h"

#include <cmath>
#include <utility>

DXMatrix DXIdentity() {
  DXMatrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0;
  return r;
}

DXMatrix DXFromRows(const DXVector4& r0, const DXVector4& r1, const DXVector4& r2, const DXVector4& r3) {
  DXMatrix r;
  const DXVector4* rows[4] = {&r0, &r1, &r2, &r3};
  for (int i = 0; i < 4; ++i) {
    r.m[i][0] = rows[i]->x;
    r.m[i][1] = rows[i]->y;
    r.m[i][2] = rows[i]->z;
    r.m[i][3] = rows[i]->w;
  }
  return r;
}

DXMatrix DXFromAxes(const DXVector3& x, const DXVector3& y, const DXVector3& z, const DXVector3& origin) {
  return DXFromRows({x.x, x.y, x.z, 0.0}, {y.x, y.y, y.z, 0.0}, {z.x, z.y, z.z, 0.0},
                    {origin.x, origin.y, origin.z, 1.0});
}

DXMatrix DXTranslation(double tx, double ty, double tz) {
  DXMatrix r = DXIdentity();
  r.m[3][0] = tx;
  r.m[3][1] = ty;
  r.m[3][2] = tz;
  return r;
}

DXMatrix DXScale(double sx, double sy, double sz) {
  DXMatrix r = DXIdentity();
  r.m[0][0] = sx == 0.0 ? 1.0 : sx;
  r.m[1][1] = sy == 0.0 ? 1.0 : sy;
  r.m[2][2] = sz == 0.0 ? 1.0 : sz;
  return r;
}

// The angle is in radians and turns x towards y: at a quarter turn (1, 0, 0) picks the first row
// and becomes (0, 1, 0).
DXMatrix DXRotationZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return DXFromRows({c, s, 0.0, 0.0}, {-s, c, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0});
}

DXMatrix DXTranspose(const DXMatrix& a) {
  DXMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

DXMatrix DXMultiply(const DXMatrix& a, const DXMatrix& b) {
  DXMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

DXMatrix& DXMultiplyInPlace(DXMatrix& m, const DXMatrix& b) {
  // The product is complete in its own matrix before m is assigned, so b may be m itself.
  m = DXMultiply(m, b);
  return m;
}

DXVector4 DXTimesColumn(const DXMatrix& m, const DXVector4& v) {
  const double in[4] = {v.x, v.y, v.z, v.w};
  double out[4];
  for (int i = 0; i < 4; ++i) out[i] = m.m[i][0] * in[0] + m.m[i][1] * in[1] + m.m[i][2] * in[2] + m.m[i][3] * in[3];
  return {out[0], out[1], out[2], out[3]};
}

DXVector3 DXTransformPoint(const DXMatrix& m, const DXVector3& p) {
  // The transpose times a column equals the row vector times m, so the fourth row is added: with
  // tx = 5, x = 2 gives 7.
  return DXHomogeneousDivide(DXTimesColumn(DXTranspose(m), {p.x, p.y, p.z, 1.0}));
}

void DXSwapRows(DXMatrix& m, int a, int b) {
  for (int j = 0; j < 4; ++j) std::swap(m.m[a][j], m.m[b][j]);
}

void DXCopy(DXMatrix& to, const DXMatrix& from) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) to.m[i][j] = from.m[i][j];
}

bool DXInvertInPlace(DXMatrix& m) {
  DXMatrix a = m;
  DXMatrix b = DXIdentity();
  for (int i = 0; i < 4; ++i) {
    int pivot = i;
    // Only rows from i down compete, as those above already hold their finished pivots.
    for (int r = i + 1; r < 4; ++r)
      if (std::fabs(a.m[r][i]) > std::fabs(a.m[pivot][i])) pivot = r;
    DXSwapRows(a, i, pivot);
    DXSwapRows(b, i, pivot);
    // Kept aside because the loop below turns a.m[i][i] into 1 at j == i while later columns still
    // need the divisor.
    const double p = a.m[i][i];
    if (p == 0.0) return false;
    for (int j = 0; j < 4; ++j) {
      a.m[i][j] /= p;
      b.m[i][j] /= p;
    }
    for (int k = 0; k < 4; ++k) {
      if (k == i) continue;
      // Read before the row changes: a.m[k][i] becomes 0 at j == i, but the rest of both rows
      // needs the factor.
      const double f = a.m[k][i];
      for (int j = 0; j < 4; ++j) {
        a.m[k][j] -= f * a.m[i][j];
        b.m[k][j] -= f * b.m[i][j];
      }
    }
  }
  DXCopy(m, b);
  return true;
}
