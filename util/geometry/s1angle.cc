/*
 * Wraps angles by whole turns: 1.5 pi becomes -0.5 pi.
 */
#include "util/geometry/s1angle.h"

#include <cmath>

namespace zud {

void S1Angle::Normalize() {
  radians_ = std::remainder(radians_, 2 * M_PI);
  if (radians_ <= -M_PI) radians_ = M_PI;
}

}  // namespace zud
