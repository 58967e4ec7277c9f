// Vectors, 4x4 matrices and the earth model of the imagery viewer: all in double precision in
// one earth-centred frame (z through the north pole, x through latitude 0, longitude 0, on a
// sphere of radius 6,371,010 m). Plain values and pure functions, safe on any thread.
#ifndef ZUD_IMAGERY_VIEWER_GL_MATH_VECTOR_MATH_H_
#define ZUD_IMAGERY_VIEWER_GL_MATH_VECTOR_MATH_H_

#include <array>
#include <vector>

namespace geo_imagery_viewer_lib_render {

// The radius of the earth sphere, in metres; an altitude of -kEarthRadiusMeters marks a
// position as unset.
inline constexpr double kEarthRadiusMeters = 6371010.0;
// Degrees to radians in double precision, and the single-precision factor that the camera
// message's float angles are multiplied by.
inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr float kDegreesToRadiansFloat = 0.017453292f;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

struct Vector2d {
  double x = 0, y = 0;
  // A process-wide zero vector, built once on first use.
  static const Vector2d& Zero();
};

struct Vector3d {
  double x = 0, y = 0, z = 0;
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  static const Vector3d& Zero();
};

struct Vector4d {
  double x = 0, y = 0, z = 0, w = 0;
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// Sixteen doubles in column-major order: element k is row k % 4 of column k / 4, so elements
// 12, 13 and 14 hold the translation. A default-constructed matrix is all zeros.
struct Matrix4d {
  std::array<double, 16> m{};
  double operator[](int k) const { return m[k]; }
  double& operator[](int k) { return m[k]; }
  double at(int row, int column) const { return m[column * 4 + row]; }
  static Matrix4d Identity();
  bool operator==(const Matrix4d& other) const = default;
};

struct Ray {
  Vector3d origin;
  Vector3d direction;
};

Vector3d Add(const Vector3d& a, const Vector3d& b);
Vector3d Subtract(const Vector3d& a, const Vector3d& b);
Vector3d Scale(const Vector3d& v, double factor);
Vector3d Divide(const Vector3d& v, double divisor);
double Dot(const Vector3d& a, const Vector3d& b);
double SquaredNorm(const Vector3d& v);
double Norm(const Vector3d& v);
// v / Norm(v), or the zero vector when the norm is exactly 0.
Vector3d Normalize(const Vector3d& v);

// The identity with (x, y, z) in elements 12, 13 and 14.
Matrix4d Translation(double x, double y, double z);
// m <- m * R for the right-handed rotation R by `angle` radians about that axis; only the two
// affected columns of m change.
void RotateX(Matrix4d& m, double angle);
void RotateY(Matrix4d& m, double angle);
void RotateZ(Matrix4d& m, double angle);
// m <- m * diag(sx, sy, sz, 1).
void ScaleColumns(Matrix4d& m, double sx, double sy, double sz);
Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b);

Vector4d Transform(const Matrix4d& m, const Vector4d& v);
// The first three rows of m * (p, 1), without division.
Vector3d TransformAffine(const Matrix4d& m, const Vector3d& p);
// q = m * (p, 1), returned as q.xyz / q.w, or q.xyz undivided when q.w is exactly 0.
Vector3d TransformPoint(const Matrix4d& m, const Vector3d& p);
// The inverse by cofactors. Returns false and leaves `out` unchanged when the determinant is
// exactly 0. `out` may alias `m`.
bool Invert(const Matrix4d& m, Matrix4d& out);
// The first three elements of column i (0..3).
Vector3d Column(const Matrix4d& m, int i);
// The sixteen elements as floats, in the same order (for glUniformMatrix4fv).
std::vector<float> ToFloats(const Matrix4d& m);

// (longitude, latitude) in degrees and altitude in metres above the sphere -> world point.
Vector3d LngLatAltToWorld(double longitude_deg, double latitude_deg, double altitude_m);
// World point -> (longitude, latitude, altitude) in degrees and metres.
Vector3d WorldToLngLatAlt(const Vector3d& p);

// The world-to-eye matrix of an observer at (lng, lat, alt) with heading, tilt and roll; angles
// in radians, altitude in metres. It is
//   Rx(-tilt) Ry(-roll) T(0, 0, -(alt + R)) Rx(-pi/2) Ry(-heading) Rx(lat) Rz(-lng - pi/2):
// the last two rotations bring the observer onto the eye frame's z axis, the translation moves
// the eye to the origin, heading turns about the local vertical, and tilt 0 looks straight down.
void ViewMatrixFromPose(Matrix4d& out, double lng, double lat, double alt, double heading,
                        double tilt, double roll);

// a + (b - a) * t.
Vector4d Lerp4(const Vector4d& a, const Vector4d& b, double t);
// Clips the homogeneous segment a-b against sign * coordinate[axis] <= w (axis 0..2, sign +1 or
// -1). Returns false, both ends unchanged, when the segment lies wholly outside.
bool ClipSegment(int axis, double sign, Vector4d& a, Vector4d& b);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_MATH_VECTOR_MATH_H_
