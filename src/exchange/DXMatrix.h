// The exchange layer's 4 x 4 matrix: the import transform, object coordinate systems and block
// transforms. Row-major; points are row vectors, so the image of p is (p, 1) times the matrix
// divided by its w, translation lives in the fourth row, and A x B applied to a point applies A
// first.
#pragma once

#include "DXVector3.h"

struct DXMatrix {
  double m[4][4] = {};
};

DXMatrix DXIdentity();
DXMatrix DXFromRows(const DXVector4& r0, const DXVector4& r1, const DXVector4& r2, const DXVector4& r3);
// Rows (X, 0), (Y, 0), (Z, 0), (O, 1).
DXMatrix DXFromAxes(const DXVector3& x, const DXVector3& y, const DXVector3& z, const DXVector3& origin);
DXMatrix DXTranslation(double tx, double ty, double tz);
// Diagonal (sx, sy, sz, 1); a factor equal to 0 counts as 1.
DXMatrix DXScale(double sx, double sy, double sz);
DXMatrix DXRotationZ(double angle);
DXMatrix DXTranspose(const DXMatrix& a);
DXMatrix DXMultiply(const DXMatrix& a, const DXMatrix& b);
// m := m x b; answers m, so that calls chain.
DXMatrix& DXMultiplyInPlace(DXMatrix& m, const DXMatrix& b);
// M v for a column vector.
DXVector4 DXTimesColumn(const DXMatrix& m, const DXVector4& v);
// The image of the point (see above).
DXVector3 DXTransformPoint(const DXMatrix& m, const DXVector3& p);
void DXSwapRows(DXMatrix& m, int a, int b);
void DXCopy(DXMatrix& to, const DXMatrix& from);
// Gauss-Jordan with partial pivoting. A singular matrix (a pivot exactly 0) is left unchanged:
// false; true when inverted.
bool DXInvertInPlace(DXMatrix& m);
