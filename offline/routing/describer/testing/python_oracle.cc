/*
 * Runs Python programs through the shell and holds the Python source of a great-circle model,
 * which gives tests results computed apart from the C++ code.
 */
#include "offline/routing/describer/testing/python_oracle.h"

#include <cstdio>

namespace zud {

std::string RunPython(const std::string& program) {
  // The shell takes everything between the single quotes literally, so newlines and double quotes
  // in the program need no escaping.
  const std::string command = std::string(ZUD_PYTHON3) + " -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// locate() subtracts edge lengths until the rest fits in one edge, then interpolates along that
// arc. With two equal edges and f = 0.75, half of the second edge is left, so it returns index 1
// and that edge's midpoint.
const char kGreatCircleModel[] = R"(
import math
def vec(p):
  la = math.radians(p[0] * 1e-5); ln = math.radians(p[1] * 1e-5)
  return (math.cos(la) * math.cos(ln), math.cos(la) * math.sin(ln), math.sin(la))
def angle(a, b):
  c = (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
  return math.atan2(math.sqrt(sum(x*x for x in c)), sum(x*y for x, y in zip(a, b)))
def e5(v):
  lat = math.atan2(v[2], math.hypot(v[0], v[1])); lng = math.atan2(v[1], v[0])
  return (round(math.degrees(lat) * 1e5), round(math.degrees(lng) * 1e5))
def locate(points, f):
  vs = [vec(p) for p in points]
  lengths = [angle(vs[i], vs[i + 1]) for i in range(len(vs) - 1)]
  left = f * sum(lengths)
  for i, l in enumerate(lengths):
    if left <= l:
      t = left / l
      a, b = vs[i], vs[i + 1]
      s = math.sin(l)
      return i, e5(tuple((math.sin((1 - t) * l) * x + math.sin(t * l) * y) / s for x, y in zip(a, b)))
    left -= l
  return len(points) - 1, e5(vs[-1])
def at(points, f):
  return locate(points, f)[1]
def cut(points, f0, f1):
  i0, p0 = locate(points, f0); i1, p1 = locate(points, f1)
  return [p0] + list(points[i0 + 1:i1 + 1]) + [p1]
)";

}  // namespace zud
