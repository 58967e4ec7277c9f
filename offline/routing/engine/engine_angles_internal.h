// Angle helpers shared by the route engine's directions and reroute code. Stateless.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_ENGINE_ANGLES_INTERNAL_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_ENGINE_ANGLES_INTERNAL_H_

#include <cmath>

namespace zud {

constexpr double kDegreesToRadians = 0.017453292519943295;

// An angle in radians brought into (-pi, pi].
inline double NormalizeRadians(double a) {
  a = std::remainder(a, 2 * M_PI);
  return a <= -M_PI ? M_PI : a;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_ENGINE_ANGLES_INTERNAL_H_
