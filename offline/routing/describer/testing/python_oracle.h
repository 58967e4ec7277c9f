// Python oracles of the describer's tests: a runner for Debian's /usr/bin/python3 (standard
// library only) and a great-circle model of polylines in 1e-5 degree. Test-only.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PYTHON_ORACLE_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PYTHON_ORACLE_H_

#include <string>

namespace zud {

// Runs a Python program and returns what it prints (empty when it cannot be started). The
// program must not contain a single quote.
std::string RunPython(const std::string& program);

// Python definitions: vec(p) the unit vector of a 1e-5-degree point, angle(a, b) the angle
// between two unit vectors, e5(v) a unit vector rounded to 1e-5 degree, at(points, f) the point
// at fraction f of the polyline's great-circle length, and cut(points, f0, f1) the points at
// f0 and f1 with the vertices between.
extern const char kGreatCircleModel[];

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PYTHON_ORACLE_H_
