/*
 * Matrices are column-major and act on column vectors, so the rotation helpers, which multiply on
 * the right, add a step that reaches a point before the steps already in the matrix.
 * ViewMatrixFromPose relies on this by chaining them in the written order of its product. Invert,
 * the transforms and the clipping work on full homogeneous coordinates, and the longitude and
 * latitude conversions use the same sphere radius as the view matrix.
 */
#include "imagery/viewer/gl/math/vector_math.h"

#include <cmath>

namespace geo_imagery_viewer_lib_render {

const Vector2d& Vector2d::Zero() {
  // Initialization of a function-local static is thread-safe, so concurrent first calls are fine.
  static const Vector2d zero;
  return zero;
}

const Vector3d& Vector3d::Zero() {
  static const Vector3d zero;
  return zero;
}

Matrix4d Matrix4d::Identity() {
  Matrix4d out;
  // The matrix starts as all zeros, and the diagonal is every fifth element.
  out[0] = out[5] = out[10] = out[15] = 1.0;
  return out;
}

Vector3d Add(const Vector3d& a, const Vector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vector3d Subtract(const Vector3d& a, const Vector3d& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3d Scale(const Vector3d& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

Vector3d Divide(const Vector3d& v, double divisor) {
  return {v.x / divisor, v.y / divisor, v.z / divisor};
}

double Dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double SquaredNorm(const Vector3d& v) { return Dot(v, v); }

double Norm(const Vector3d& v) { return std::sqrt(SquaredNorm(v)); }

Vector3d Normalize(const Vector3d& v) {
  const double norm = Norm(v);
  // Only an exact zero is caught, which avoids 0 / 0; a tiny nonzero vector is still divided by
  // its norm.
  if (norm == 0.0) return Vector3d::Zero();
  return Divide(v, norm);
}

Matrix4d Translation(double x, double y, double z) {
  Matrix4d out = Matrix4d::Identity();
  out[12] = x;
  out[13] = y;
  out[14] = z;
  return out;
}

namespace {

// Columns i and j of m become c * col_i + s * col_j and c * col_j - s * col_i: m * R for a
// rotation R whose column i is (.., c, .., s, ..) and column j (.., -s, .., c, ..).
void RotateColumns(Matrix4d& m, int i, int j, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (int row = 0; row < 4; ++row) {
    // Both old values are read before either is written, since each new column mixes the two.
    const double a = m[i * 4 + row];
    const double b = m[j * 4 + row];
    m[i * 4 + row] = a * c + b * s;
    m[j * 4 + row] = b * c - a * s;
  }
}

}  // namespace

// The column pairs follow the cycle x to y to z to x: (1, 2), (2, 0), (0, 1). Swapping a pair
// would reverse the direction of the turn.
void RotateX(Matrix4d& m, double angle) { RotateColumns(m, 1, 2, angle); }

// About y the sine enters column 0 negatively: column 0 of R is (cos, 0, -sin, 0).
void RotateY(Matrix4d& m, double angle) { RotateColumns(m, 2, 0, angle); }

void RotateZ(Matrix4d& m, double angle) { RotateColumns(m, 0, 1, angle); }

// Column 3 is left alone, so an existing translation is not scaled.
void ScaleColumns(Matrix4d& m, double sx, double sy, double sz) {
  for (int row = 0; row < 4; ++row) {
    m[row] *= sx;
    m[4 + row] *= sy;
    m[8 + row] *= sz;
  }
}

Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b) {
  // The product is built in its own matrix, so a caller may assign it back to one of the operands.
  Matrix4d out;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

Vector4d Transform(const Matrix4d& m, const Vector4d& v) {
  Vector4d out;
  for (int row = 0; row < 4; ++row) {
    out[row] = m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z + m[12 + row] * v.w;
  }
  return out;
}

Vector3d TransformAffine(const Matrix4d& m, const Vector3d& p) {
  // The fourth coordinate 1 is what brings in the translation in elements 12 to 14.
  const Vector4d q = Transform(m, {p.x, p.y, p.z, 1.0});
  return {q.x, q.y, q.z};
}

Vector3d TransformPoint(const Matrix4d& m, const Vector3d& p) {
  const Vector4d q = Transform(m, {p.x, p.y, p.z, 1.0});
  if (q.w == 0.0) return {q.x, q.y, q.z};
  return {q.x / q.w, q.y / q.w, q.z / q.w};
}

bool Invert(const Matrix4d& m, Matrix4d& out) {
  auto a = [&m](int row, int column) { return m.at(row, column); };
  // 2x2 minors of rows 0-1 (s) and of rows 2-3 (c); every cofactor is a sum of products of
  // one entry and one such minor.
  const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  // Expansion along the first two rows: each minor of rows 0-1 is paired with the minor of rows
  // 2-3 that uses the other two columns, with alternating signs from the column order.
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0) return false;
  const double inv_det = 1.0 / det;
  // Already transposed, so entry [row][column] belongs at that place in the inverse. The whole
  // table is computed before the first write to `out`, which is what permits aliasing with `m`.
  const double adjugate[4][4] = {
      {a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3, -a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3,
       a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3, -a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3},
      {-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1, a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1,
       -a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1, a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1},
      {a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0, -a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0,
       a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0, -a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0},
      {-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0, a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0,
       -a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0, a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0},
  };
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      out[column * 4 + row] = adjugate[row][column] * inv_det;
    }
  }
  return true;
}

Vector3d Column(const Matrix4d& m, int i) { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2]}; }

std::vector<float> ToFloats(const Matrix4d& m) { return std::vector<float>(m.m.begin(), m.m.end()); }

Vector3d LngLatAltToWorld(double longitude_deg, double latitude_deg, double altitude_m) {
  // At the unset altitude r is 0, so the result is the earth's centre whatever the angles.
  const double r = altitude_m + kEarthRadiusMeters;
  const double lambda = longitude_deg * kDegreesToRadians;
  const double phi = latitude_deg * kDegreesToRadians;
  return {r * std::cos(phi) * std::cos(lambda), r * std::cos(phi) * std::sin(lambda),
          r * std::sin(phi)};
}

Vector3d WorldToLngLatAlt(const Vector3d& p) {
  // Using atan2 for the latitude avoids dividing by the norm, so the centre gives angles of 0
  // rather than NaN.
  return {std::atan2(p.y, p.x) * 180.0 / kPi,
          std::atan2(p.z, std::sqrt(p.x * p.x + p.y * p.y)) * 180.0 / kPi,
          Norm(p) - kEarthRadiusMeters};
}

// Longitude 0, latitude 0 and altitude 0 is the world point (R, 0, 0). Rz(-pi/2) takes it to (0,
// -R, 0), Rx(-pi/2) to (0, 0, R), and the translation to the origin.
void ViewMatrixFromPose(Matrix4d& out, double lng, double lat, double alt, double heading,
                        double tilt, double roll) {
  out = Matrix4d::Identity();
  // These four elements write Rx(-tilt) directly into the identity, the leftmost factor of the
  // product.
  out[5] = out[10] = std::cos(-tilt);
  out[6] = std::sin(-tilt);
  out[9] = -std::sin(-tilt);
  RotateY(out, -roll);
  // A translation on the right changes column 3 using the other columns, so it needs the full
  // product rather than a column rotation.
  out = Multiply(out, Translation(0, 0, -(alt + kEarthRadiusMeters)));
  RotateX(out, -kHalfPi);
  RotateY(out, -heading);
  RotateX(out, lat);
  RotateZ(out, -lng - kHalfPi);
}

Vector4d Lerp4(const Vector4d& a, const Vector4d& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t};
}

bool ClipSegment(int axis, double sign, Vector4d& a, Vector4d& b) {
  // The signed excess over the plane: positive is outside, and 0 counts as inside.
  const double da = sign * a[axis] - a.w;
  const double db = sign * b[axis] - b.w;
  if (da > 0 && db > 0) return false;
  if (da > 0) {
    // The excess varies linearly along the segment and reaches 0 at this t. With x = 3 and x = 0,
    // both w = 1 and sign +1, da = 2 and db = -1 give t = 2/3 and x = 1. The signs of da and db
    // keep the divisor above 0.
    a = Lerp4(a, b, da / (da - db));
  } else if (db > 0) {
    b = Lerp4(b, a, db / (db - da));
  }
  return true;
}

}  // namespace geo_imagery_viewer_lib_render
