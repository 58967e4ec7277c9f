/*
 * Converts the matcher's meter thresholds into unit-sphere angles once; both entry points pass
 * through the same once-guard, so no caller reads the struct before it is filled.
 */
#include "offline/routing/matcher/matcher_angles.h"

#include "base/port/once.h"

namespace zud {
namespace {

constexpr double kEarthRadius = 6371010.0;

OnceWord angles_once{kOnceIdle};
MatcherAngles angles;

void BuildAngles() {
  angles.tie_radius = 2.0 / kEarthRadius;
  angles.search_radius = 5000.0 / kEarthRadius;
  angles.second_pass_margin = 500.0 / kEarthRadius;
  angles.cut_slack = static_cast<double>(0.001f) / kEarthRadius;
}

}  // namespace

void InitMatcherAngles() { OnceInit(&angles_once, BuildAngles); }

const MatcherAngles& GetMatcherAngles() {
  InitMatcherAngles();
  return angles;
}

}  // namespace zud
