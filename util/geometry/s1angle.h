// S1Angle: an angle held as a double in radians, with degree and integer (1e-5, 1e-6, 1e-7
// degree) conversions and normalisation to (-pi, pi]. Plain value; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S1ANGLE_H_
#define ZUD_UTIL_GEOMETRY_S1ANGLE_H_

#include <cmath>
#include <cstdint>

namespace zud {

class S1Angle {
 public:
  constexpr S1Angle() = default;

  static constexpr S1Angle Radians(double radians) { return S1Angle(radians); }
  static constexpr S1Angle Degrees(double degrees) { return S1Angle(degrees * (M_PI / 180)); }
  static constexpr S1Angle E5(int32_t e5) { return Degrees(e5 * 1e-5); }
  static constexpr S1Angle E6(int32_t e6) { return Degrees(e6 * 1e-6); }
  static constexpr S1Angle E7(int32_t e7) { return Degrees(e7 * 1e-7); }

  constexpr double radians() const { return radians_; }
  constexpr double degrees() const { return radians_ * (180 / M_PI); }
  // The angle in integer units of 1e-5, 1e-6 and 1e-7 degree, rounded with lrint (to nearest,
  // ties to even). The caller keeps the angle within the int32 range of the unit.
  int32_t e5() const { return static_cast<int32_t>(std::lrint(degrees() * 1e5)); }
  int32_t e6() const { return static_cast<int32_t>(std::lrint(degrees() * 1e6)); }
  int32_t e7() const { return static_cast<int32_t>(std::lrint(degrees() * 1e7)); }

  S1Angle abs() const { return S1Angle(std::fabs(radians_)); }

  // Brings the angle into (-pi, pi] with the IEEE remainder by 2 pi (a result of -pi or less,
  // which rounding can give, becomes pi).
  void Normalize();
  S1Angle Normalized() const {
    S1Angle a = *this;
    a.Normalize();
    return a;
  }

  friend constexpr S1Angle operator+(S1Angle a, S1Angle b) { return S1Angle(a.radians_ + b.radians_); }
  friend constexpr S1Angle operator-(S1Angle a, S1Angle b) { return S1Angle(a.radians_ - b.radians_); }
  friend constexpr S1Angle operator-(S1Angle a) { return S1Angle(-a.radians_); }
  friend constexpr S1Angle operator*(S1Angle a, double k) { return S1Angle(a.radians_ * k); }
  friend constexpr S1Angle operator*(double k, S1Angle a) { return S1Angle(a.radians_ * k); }
  friend constexpr S1Angle operator/(S1Angle a, double k) { return S1Angle(a.radians_ / k); }
  friend constexpr double operator/(S1Angle a, S1Angle b) { return a.radians_ / b.radians_; }
  friend constexpr auto operator<=>(S1Angle a, S1Angle b) = default;

 private:
  explicit constexpr S1Angle(double radians) : radians_(radians) {}

  double radians_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S1ANGLE_H_
