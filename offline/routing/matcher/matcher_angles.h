// The waypoint matcher's angles (meters / 6371010), built once: at load time by the library's
// static-initialisation table, or on first use. Read-only afterwards; thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_MATCHER_MATCHER_ANGLES_H_
#define ZUD_OFFLINE_ROUTING_MATCHER_MATCHER_ANGLES_H_

namespace zud {

struct MatcherAngles {
  double tie_radius;          // 2 m
  double search_radius;       // 5,000 m
  double second_pass_margin;  // 500 m
  double cut_slack;           // the single-precision 0.001 m, widened
};

const MatcherAngles& GetMatcherAngles();
void InitMatcherAngles();

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_MATCHER_MATCHER_ANGLES_H_
