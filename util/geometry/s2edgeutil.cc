#include "util/geometry/s2edgeutil.h"

#include <algorithm>
#include <cmath>

#include "util/geometry/s2.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace S2 {
namespace {

// Error bound of a triple product of unit vectors.
constexpr double kDetError = 4.057643110400022e-16;
// Error bound of the tangent tests that put both points beyond one end of the edge.
constexpr double kTangentError = 4.612644198131179e-16;

int TripleSign(double det) {
  if (det > kDetError) return 1;
  if (det < -kDetError) return -1;
  return 0;
}

}  // namespace

S2Point GetClosestPoint(const S2Point& x, const S2Point& a, const S2Point& b, const S2Point& n) {
  S2Point p = x - (x.DotProd(n) / n.Norm2()) * n;
  if (p.CrossProd(n).DotProd(a) > 0 && n.CrossProd(p).DotProd(b) > 0) return p.Normalize();
  return (x - a).Norm2() <= (x - b).Norm2() ? a : b;
}

S2Point GetClosestPoint(const S2Point& x, const S2Point& a, const S2Point& b) {
  return GetClosestPoint(x, a, b, RobustCrossProd(a, b));
}

S2Point InterpolateAtDistance(double radians, const S2Point& a, const S2Point& b) {
  S2Point n = RobustCrossProd(a, b);
  S2Point tangent = n.CrossProd(a);
  return (std::cos(radians) * a + (std::sin(radians) / tangent.Norm()) * tangent).Normalize();
}

int RobustCrossing(const S2Point& a, const S2Point& b, const S2Point& c, const S2Point& d) {
  EdgeCrosser crosser(a, b, c);
  return crosser.RobustCrossing(d);
}

EdgeCrosser::EdgeCrosser(const S2Point& a, const S2Point& b, const S2Point& c)
    : a_(a), b_(b), a_cross_b_(a.CrossProd(b)), c_(c), acb_(-TripleSign(a_cross_b_.DotProd(c))) {}

int EdgeCrosser::RobustCrossing(const S2Point& d) {
  int bda = TripleSign(a_cross_b_.DotProd(d));
  int result;
  if (acb_ == -bda && bda != 0) {
    result = -1;  // c and d lie strictly on the same side of ab
  } else {
    result = CrossingSignInternal(d, acb_, bda);
  }
  c_ = d;
  acb_ = -bda;
  return result;
}

int EdgeCrosser::CrossingSignInternal(const S2Point& d, int acb, int bda) {
  const S2Point& c = c_;
  if (a_ == c || a_ == d || b_ == c || b_ == d) return 0;
  if (!have_tangents_) {
    S2Point norm = RobustCrossProd(a_, b_).Normalize();
    a_tangent_ = a_.CrossProd(norm);
    b_tangent_ = norm.CrossProd(b_);
    have_tangents_ = true;
  }
  if ((c.DotProd(a_tangent_) > kTangentError && d.DotProd(a_tangent_) > kTangentError) ||
      (c.DotProd(b_tangent_) > kTangentError && d.DotProd(b_tangent_) > kTangentError)) {
    return -1;  // both points beyond the same end of ab
  }
  if (acb == 0) acb = -ExpensiveCCW(a_, b_, c);
  if (bda == 0) bda = ExpensiveCCW(a_, b_, d);
  if (acb != bda) return -1;
  S2Point c_cross_d = c.CrossProd(d);
  int cbd = TripleSign(c_cross_d.DotProd(b_));
  if (cbd == 0) cbd = ExpensiveCCW(c, d, b_);
  cbd = -cbd;
  if (cbd != acb) return -1;
  int dac = TripleSign(c_cross_d.DotProd(a_));
  if (dac == 0) dac = ExpensiveCCW(c, d, a_);
  return dac == acb ? 1 : -1;
}

void RectBounder::AddPoint(const S2Point& b) {
  S2LatLng b_latlng = S2LatLng::FromPoint(b);
  if (bound_.is_empty()) {
    bound_.AddPoint(b_latlng);
  } else {
    // n is 2 (a x b), computed so as to stay accurate for nearly equal points.
    S2Point n = (a_ - b).CrossProd(a_ + b);
    double n_norm = n.Norm();
    if (n_norm < 1.91346e-15) {
      // a and b are nearly identical or nearly antipodal.
      if (a_.DotProd(b) < 0) {
        bound_ = S2LatLngRect::Full();
      } else {
        bound_ = bound_.Union(S2LatLngRect::FromPointPair(a_latlng_, b_latlng));
      }
    } else {
      S1Interval lng_ab = S1Interval::FromPointPair(a_latlng_.lng().radians(),
                                                    b_latlng.lng().radians());
      if (lng_ab.GetLength() >= 3.1415926535897927) lng_ab = S1Interval::Full();
      R1Interval lat_ab = R1Interval::FromPointPair(a_latlng_.lat().radians(),
                                                    b_latlng.lat().radians());
      // m is perpendicular to n and to the polar axis: the edge passes a latitude extreme
      // inside when a and b lie on opposite sides of the plane m.p = 0 (or too near to tell).
      S2Point m = n.CrossProd(S2Point(0, 0, 1));
      double m_a = m.DotProd(a_);
      double m_b = m.DotProd(b);
      double m_error = 6.06638e-16 * n_norm + 6.83174e-31;
      if (m_a * m_b < 0 || std::fabs(m_a) <= m_error || std::fabs(m_b) <= m_error) {
        double max_lat = std::min(
            std::atan2(std::sqrt(n.x() * n.x() + n.y() * n.y()), std::fabs(n.z())) +
                6.661338147750939e-16,
            kPiOver2);
        double lat_budget = 2 * std::asin(0.5 * (a_ - b).Norm() * std::sin(max_lat));
        double max_delta = 0.5 * (lat_budget - lat_ab.GetLength()) + kDblEpsilon;
        if (m_a <= m_error && m_b >= -m_error) {
          lat_ab.set_hi(std::min(max_lat, lat_ab.hi() + max_delta));
        }
        if (m_b <= m_error && m_a >= -m_error) {
          lat_ab.set_lo(std::max(-max_lat, lat_ab.lo() - max_delta));
        }
      }
      bound_ = bound_.Union(S2LatLngRect(lat_ab, lng_ab));
    }
  }
  a_ = b;
  a_latlng_ = b_latlng;
}

S2LatLngRect RectBounder::GetBound() const {
  return bound_.Expanded(S2LatLng::FromRadians(2 * kDblEpsilon, 0)).PolarClosure();
}

}  // namespace S2
}  // namespace zud
