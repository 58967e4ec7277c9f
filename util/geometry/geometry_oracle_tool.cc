// Line tool for geometry_oracle_test.py. Each input line is a command and its numbers; each
// output line the results, printed with 17 significant digits (exact round trips):
//   ll x y z                        S2LatLng::FromPoint: lat lng
//   pt lat lng                      S2LatLng::ToPoint: x y z
//   hav lat1 lng1 lat2 lng2         S2LatLng::GetDistance
//   edge x y z ax ay az bx by bz    S2::GetDistance from x to the edge ab
//   capangle height                 S2Cap::GetAngle
//   capheight angle                 S2Cap::GetHeightForAngle
//   capbound x y z height           S2Cap::GetRectBound: lat.lo lat.hi lng.lo lng.hi
//   rect latlo lathi lnglo lnghi lat lng   S2LatLngRect::GetDistance
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "util/geometry/s2.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace {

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
    while (in >> token) a.push_back(std::stod(token));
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
    } else {
      std::printf("bad line: %s\n", line.c_str());
      return 1;
    }
  }
  return 0;
}
