// The cube-face projection of the sphere: faces 0 to 5 have the centres +x, +y, +z, -x, -y, -z;
// face coordinates (u, v) in [-1, 1] map quadratically to (s, t) in [0, 1], and those to leaf
// coordinates (i, j) in [0, 2^30 - 1]. Pure functions; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S2COORDS_H_
#define ZUD_UTIL_GEOMETRY_S2COORDS_H_

#include "util/geometry/s2point.h"

namespace zud {
namespace S2 {

inline constexpr int kMaxCellLevel = 30;
inline constexpr int kLimitIJ = 1 << kMaxCellLevel;  // leaf coordinates lie below this
inline constexpr unsigned kMaxSiTi = 1u << (kMaxCellLevel + 1);

// s >= 0.5: (4s^2 - 1)/3; else (1 - 4(1 - s)^2)/3.
double STtoUV(double s);
// u >= 0: 0.5 sqrt(1 + 3u); else 1 - 0.5 sqrt(1 - 3u).
double UVtoST(double u);
// s 2^30 - 0.5 rounded to the nearest integer (ties to even), clamped to [0, 2^30 - 1].
int STtoIJ(double s);
// A centre coordinate (0 to 2^31) as s in [0, 1].
double SiTitoST(unsigned si);

// The face whose axis is the largest component of `p` (ties to the later axis), plus 3 when
// that component is negative, with `p`'s (u, v) on it.
int XYZtoFaceUV(const S2Point& p, double* u, double* v);
// (u, v) of `p` on `face`; `p` must lie on the face's side of the cube.
void ValidFaceXYZtoUV(int face, const S2Point& p, double* u, double* v);
// The cube point of (u, v) on `face`, not normalised.
S2Point FaceUVtoXYZ(int face, double u, double v);
// Normals of the planes of constant u and constant v through the centre of the sphere.
S2Point GetUNorm(int face, double u);
S2Point GetVNorm(int face, double v);
// The directions of growing u and growing v on `face`.
S2Point GetUAxis(int face);
S2Point GetVAxis(int face);
// The centre of `face`.
S2Point GetNorm(int face);

}  // namespace S2
}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2COORDS_H_
