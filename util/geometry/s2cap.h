// S2Cap: a spherical cap, the points p with 1 - axis.p <= height, measured as
// |axis - p|^2 <= 2 height. Height below 0 is the empty cap (axis (1, 0, 0), height -1),
// height 2 the full sphere. Plain value; thread-safe to share.
//
// Caps have no byte encoding: Encode is a fatal check and Decode returns false.
#ifndef ZUD_UTIL_GEOMETRY_S2CAP_H_
#define ZUD_UTIL_GEOMETRY_S2CAP_H_

#include "util/geometry/s1angle.h"
#include "util/geometry/s2point.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2Cap final : public S2Region {
 public:
  // The empty cap.
  S2Cap() = default;

  // `axis` is a unit vector.
  static S2Cap FromAxisHeight(const S2Point& axis, double height) { return S2Cap(axis, height); }
  static S2Cap FromAxisAngle(const S2Point& axis, S1Angle angle) {
    return S2Cap(axis, GetHeightForAngle(angle.radians()));
  }
  static S2Cap Empty() { return S2Cap(); }
  static S2Cap Full() { return S2Cap(S2Point(1, 0, 0), 2); }

  // The height of a cap of angle `radians`: -1 below 0, 2 from pi on, else 2 sin^2(a/2).
  static double GetHeightForAngle(double radians);

  const S2Point& axis() const { return axis_; }
  double height() const { return height_; }
  bool is_empty() const { return height_ < 0; }
  bool is_full() const { return height_ >= 2; }

  // The opening angle: -1 for the empty cap, else 2 asin(sqrt(height / 2)).
  S1Angle GetAngle() const;

  // The cap of the other points: axis -axis, empty for the full cap.
  S2Cap Complement() const;

  bool Contains(const S2Point& p) const { return (axis_ - p).Norm2() <= 2 * height_; }

  // Grows the cap to take in the unit point `p`, with a margin of one rounding.
  void AddPoint(const S2Point& p);
  // Grows the cap to take in `other`; an empty `other` changes nothing.
  void AddCap(const S2Cap& other);

  // S2Region.
  S2Cap* Clone() const override { return new S2Cap(*this); }
  S2Cap GetCapBound() const override { return *this; }
  S2LatLngRect GetRectBound() const override;
  bool Contains(const S2Cell& cell) const override;
  bool MayIntersect(const S2Cell& cell) const override;
  bool VirtualContainsPoint(const S2Point& p) const override { return Contains(p); }
  // Not supported: a fatal check "Unimplemented".
  void Encode(Encoder* encoder) const override;
  // Always false.
  bool Decode(Decoder* decoder) override;

 private:
  S2Cap(const S2Point& axis, double height) : axis_(axis), height_(height) {}

  // Whether the cap meets the cell, given that none of the four (normalised) vertices lies in
  // the cap.
  bool Intersects(const S2Cell& cell, const S2Point vertices[4]) const;

  S2Point axis_{1, 0, 0};
  double height_ = -1;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2CAP_H_
