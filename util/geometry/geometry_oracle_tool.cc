// Line tool for geometry_oracle_test.py and geometry_exact_test.py. Each input line is a command and its numbers; each
// output line the results, printed with 17 significant digits (exact round trips):
//   ll x y z                        S2LatLng::FromPoint: lat lng
//   pt lat lng                      S2LatLng::ToPoint: x y z
//   hav lat1 lng1 lat2 lng2         S2LatLng::GetDistance
//   edge x y z ax ay az bx by bz    S2::GetDistance from x to the edge ab
//   capangle height                 S2Cap::GetAngle
//   capheight angle                 S2Cap::GetHeightForAngle
//   capbound x y z height           S2Cap::GetRectBound: lat.lo lat.hi lng.lo lng.hi
//   rect latlo lathi lnglo lnghi lat lng   S2LatLngRect::GetDistance
//   mul a b | add a b | sub a b     the ExactFloat result: "nan", "inf <sign>", "zero <sign>"
//                                   or "num <sign> <exponent> <hex mantissa>"
//   ccw a b c (9 numbers)           RobustCCW ExpensiveCCW ExactCCW stage (ExactCCW 0 when two
//                                   points are equal)
//   cross a b c d (12 numbers)      RobustCrossing
//   project n v1 .. vn x            S2Polyline::Project: x y z next_vertex
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "util/geometry/s2.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2edgeutil.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2polyline.h"
#include "util/geometry/s2predicates.h"
#include "util/math/exactfloat.h"

namespace {

using zud::ExactFloat;
using zud::S2Point;

std::string Describe(const ExactFloat& e) {
  int sign = e.sign_bit() ? -1 : 1;
  if (e.is_nan()) return "nan";
  if (e.is_inf()) return "inf " + std::to_string(sign);
  if (e.is_zero()) return "zero " + std::to_string(sign);
  return "num " + std::to_string(sign) + " " + std::to_string(e.bn_exp()) + " " + e.MantissaHex();
}

S2Point Point(const std::vector<double>& a, size_t k) { return S2Point(a[k], a[k + 1], a[k + 2]); }

void Print(const std::vector<double>& values) {
  for (size_t i = 0; i < values.size(); ++i) std::printf(i ? " %.17g" : "%.17g", values[i]);
  std::printf("\n");
}

}  // namespace

int main() {
  using namespace zud;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<double> a;
    std::string token;
    while (in >> token) a.push_back(std::strtod(token.c_str(), nullptr));
    auto need = [&](size_t n) { return a.size() == n; };
    if (cmd == "ll" && need(3)) {
      S2LatLng ll = S2LatLng::FromPoint(S2Point(a[0], a[1], a[2]));
      Print({ll.lat().radians(), ll.lng().radians()});
    } else if (cmd == "pt" && need(2)) {
      S2Point p = S2LatLng::FromRadians(a[0], a[1]).ToPoint();
      Print({p.x(), p.y(), p.z()});
    } else if (cmd == "hav" && need(4)) {
      Print({S2LatLng::FromRadians(a[0], a[1]).GetDistance(S2LatLng::FromRadians(a[2], a[3])).radians()});
    } else if (cmd == "edge" && need(9)) {
      Print({S2::GetDistance(S2Point(a[0], a[1], a[2]), S2Point(a[3], a[4], a[5]),
                             S2Point(a[6], a[7], a[8]))
                 .radians()});
    } else if (cmd == "capangle" && need(1)) {
      Print({S2Cap::FromAxisHeight(S2Point(1, 0, 0), a[0]).GetAngle().radians()});
    } else if (cmd == "capheight" && need(1)) {
      Print({S2Cap::GetHeightForAngle(a[0])});
    } else if (cmd == "capbound" && need(4)) {
      S2LatLngRect r = S2Cap::FromAxisHeight(S2Point(a[0], a[1], a[2]), a[3]).GetRectBound();
      Print({r.lat().lo(), r.lat().hi(), r.lng().lo(), r.lng().hi()});
    } else if (cmd == "rect" && need(6)) {
      S2LatLngRect r(R1Interval(a[0], a[1]), S1Interval(a[2], a[3]));
      Print({r.GetDistance(S2LatLng::FromRadians(a[4], a[5])).radians()});
    } else if ((cmd == "mul" || cmd == "add" || cmd == "sub") && a.size() == 2) {
      ExactFloat x(a[0]), y(a[1]);
      ExactFloat r = cmd == "mul" ? x * y : cmd == "add" ? x + y : x - y;
      std::printf("%s\n", Describe(r).c_str());
    } else if (cmd == "ccw" && a.size() == 9) {
      S2Point p = Point(a, 0), q = Point(a, 3), r = Point(a, 6);
      zud::S2::CCWStage stage;
      int robust = zud::S2::RobustCCW(p, q, r, &stage);
      bool equal = p == q || q == r || r == p;
      std::printf("%d %d %d %d\n", robust, zud::S2::ExpensiveCCW(p, q, r),
                  equal ? 0 : zud::S2::ExactCCW(p, q, r), static_cast<int>(stage));
    } else if (cmd == "cross" && a.size() == 12) {
      std::printf("%d\n", zud::S2::RobustCrossing(Point(a, 0), Point(a, 3), Point(a, 6), Point(a, 9)));
    } else if (cmd == "project" && !a.empty() && a.size() == 3 * static_cast<size_t>(a[0]) + 4) {
      std::vector<S2Point> vertices;
      for (size_t k = 1; k + 3 < a.size(); k += 3) vertices.push_back(Point(a, k));
      int next;
      S2Point p = zud::S2Polyline(vertices).Project(Point(a, a.size() - 3), &next);
      std::printf("%.17g %.17g %.17g %d\n", p.x(), p.y(), p.z(), next);
    } else {
      std::printf("bad line: %s\n", line.c_str());
      return 1;
    }
  }
  return 0;
}
