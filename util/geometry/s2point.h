// Vector3d, the three-component double vector, and S2Point, a position on the unit sphere held
// as such a vector (normally of unit length).
//
// Equality compares the three components exactly; `<` orders lexicographically on (x, y, z),
// the order in which the exact orientation test sorts its points. Values are plain data:
// thread-safe to share once built.
#ifndef ZUD_UTIL_GEOMETRY_S2POINT_H_
#define ZUD_UTIL_GEOMETRY_S2POINT_H_

#include <cmath>

namespace zud {

class Vector3d {
 public:
  constexpr Vector3d() = default;
  constexpr Vector3d(double x, double y, double z) : c_{x, y, z} {}

  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  // Component `i` (0, 1 or 2).
  constexpr double operator[](int i) const { return c_[i]; }
  double& operator[](int i) { return c_[i]; }

  Vector3d& operator+=(const Vector3d& b) {
    for (int i = 0; i < 3; ++i) c_[i] += b.c_[i];
    return *this;
  }
  Vector3d& operator-=(const Vector3d& b) {
    for (int i = 0; i < 3; ++i) c_[i] -= b.c_[i];
    return *this;
  }
  Vector3d& operator*=(double k) {
    for (double& c : c_) c *= k;
    return *this;
  }

  friend constexpr Vector3d operator+(const Vector3d& a, const Vector3d& b) {
    return Vector3d(a.x() + b.x(), a.y() + b.y(), a.z() + b.z());
  }
  friend constexpr Vector3d operator-(const Vector3d& a, const Vector3d& b) {
    return Vector3d(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
  }
  friend constexpr Vector3d operator-(const Vector3d& a) { return Vector3d(-a.x(), -a.y(), -a.z()); }
  friend constexpr Vector3d operator*(const Vector3d& a, double k) {
    return Vector3d(a.x() * k, a.y() * k, a.z() * k);
  }
  friend constexpr Vector3d operator*(double k, const Vector3d& a) { return a * k; }
  friend constexpr Vector3d operator/(const Vector3d& a, double k) {
    return Vector3d(a.x() / k, a.y() / k, a.z() / k);
  }
  friend constexpr bool operator==(const Vector3d& a, const Vector3d& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
  }
  friend constexpr bool operator!=(const Vector3d& a, const Vector3d& b) { return !(a == b); }
  // Lexicographic on (x, y, z) with the double `<`.
  friend constexpr bool operator<(const Vector3d& a, const Vector3d& b) {
    if (a.x() != b.x()) return a.x() < b.x();
    if (a.y() != b.y()) return a.y() < b.y();
    return a.z() < b.z();
  }

  constexpr double DotProd(const Vector3d& b) const {
    return x() * b.x() + y() * b.y() + z() * b.z();
  }
  constexpr Vector3d CrossProd(const Vector3d& b) const {
    return Vector3d(y() * b.z() - z() * b.y(), z() * b.x() - x() * b.z(),
                    x() * b.y() - y() * b.x());
  }
  constexpr double Norm2() const { return DotProd(*this); }
  double Norm() const { return std::sqrt(Norm2()); }
  // This vector divided by its norm; the zero vector stays zero.
  Vector3d Normalize() const {
    double n = Norm();
    if (n == 0) return *this;
    return *this / n;
  }
  // The angle between the two vectors, in [0, pi]; neither needs unit length.
  double Angle(const Vector3d& b) const { return std::atan2(CrossProd(b).Norm(), DotProd(b)); }
  Vector3d Abs() const { return Vector3d(std::fabs(x()), std::fabs(y()), std::fabs(z())); }
  // The index of the component of largest magnitude; ties go to the later axis.
  int LargestAbsComponent() const {
    Vector3d a = Abs();
    return a.x() > a.y() ? (a.x() > a.z() ? 0 : 2) : (a.y() > a.z() ? 1 : 2);
  }

 private:
  double c_[3] = {0, 0, 0};
};

using S2Point = Vector3d;

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2POINT_H_
