/*
 * Takes a point to its cube face and (u, v) by dividing by the largest component, then through the
 * quadratic (s, t) to leaf coordinates, and back to the cube. The face switches share one
 * orientation per face, so a changed case must be changed in all of them, or the round trip and
 * the normals disagree.
 */
#include "util/geometry/s2coords.h"

#include <cmath>

namespace zud {
namespace S2 {

double STtoUV(double s) {
  if (s >= 0.5) return (4 * s * s - 1) / 3;
  return (1 - 4 * (1 - s) * (1 - s)) / 3;
}

double UVtoST(double u) {
  if (u >= 0) return 0.5 * std::sqrt(1 + 3 * u);
  return 1 - 0.5 * std::sqrt(1 - 3 * u);
}

int STtoIJ(double s) {
  // lrint rounds to nearest, ties to even, under the default rounding mode. A NaN gives an
  // unspecified value, which the clamp keeps inside the face.
  long ij = std::lrint(s * kLimitIJ - 0.5);
  if (ij < 0) return 0;
  // Reached by s = 1: 2^30 - 0.5 ties to the even 2^30, one past the last leaf.
  if (ij > kLimitIJ - 1) return kLimitIJ - 1;
  return static_cast<int>(ij);
}

double SiTitoST(unsigned si) { return si * (1.0 / kMaxSiTi); }

int XYZtoFaceUV(const S2Point& p, double* u, double* v) {
  int face = p.LargestAbsComponent();
  // (0, -2, 1) has its largest component on y, negative, so face 4 with u = -0.5 and v = 0.
  if (p[face] < 0) face += 3;
  ValidFaceXYZtoUV(face, p, u, v);
  return face;
}

// Divides by the face's axis component, which must not be zero.
void ValidFaceXYZtoUV(int face, const S2Point& p, double* u, double* v) {
  switch (face) {
    case 0: *u = p.y() / p.x(); *v = p.z() / p.x(); break;
    case 1: *u = -p.x() / p.y(); *v = p.z() / p.y(); break;
    case 2: *u = -p.x() / p.z(); *v = -p.y() / p.z(); break;
    case 3: *u = p.z() / p.x(); *v = p.y() / p.x(); break;
    case 4: *u = p.z() / p.y(); *v = -p.x() / p.y(); break;
    default: *u = -p.y() / p.z(); *v = -p.x() / p.z(); break;
  }
}

S2Point FaceUVtoXYZ(int face, double u, double v) {
  switch (face) {
    case 0: return S2Point(1, u, v);
    case 1: return S2Point(-u, 1, v);
    case 2: return S2Point(-u, -v, 1);
    case 3: return S2Point(-1, -v, -u);
    case 4: return S2Point(v, -1, -u);
    default: return S2Point(v, u, -1);
  }
}

// Not of unit length; points towards smaller u, whereas GetVNorm points towards larger v.
S2Point GetUNorm(int face, double u) {
  switch (face) {
    case 0: return S2Point(u, -1, 0);
    case 1: return S2Point(1, u, 0);
    case 2: return S2Point(1, 0, u);
    case 3: return S2Point(-u, 0, 1);
    case 4: return S2Point(0, -u, 1);
    default: return S2Point(0, -1, -u);
  }
}

S2Point GetVNorm(int face, double v) {
  switch (face) {
    case 0: return S2Point(-v, 0, 1);
    case 1: return S2Point(0, -v, 1);
    case 2: return S2Point(0, -1, -v);
    case 3: return S2Point(v, -1, 0);
    case 4: return S2Point(1, v, 0);
    default: return S2Point(1, 0, v);
  }
}

S2Point GetUAxis(int face) {
  switch (face) {
    case 0: return S2Point(0, 1, 0);
    case 1: return S2Point(-1, 0, 0);
    case 2: return S2Point(-1, 0, 0);
    case 3: return S2Point(0, 0, -1);
    case 4: return S2Point(0, 0, -1);
    default: return S2Point(0, 1, 0);
  }
}

S2Point GetVAxis(int face) {
  switch (face) {
    case 0: return S2Point(0, 0, 1);
    case 1: return S2Point(0, 0, 1);
    case 2: return S2Point(0, -1, 0);
    case 3: return S2Point(0, -1, 0);
    case 4: return S2Point(1, 0, 0);
    default: return S2Point(1, 0, 0);
  }
}

S2Point GetNorm(int face) { return FaceUVtoXYZ(face, 0, 0); }

}  // namespace S2
}  // namespace zud
