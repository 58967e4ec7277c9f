#!/usr/bin/python3
"""Expected house-number positions for house_number_interpolation_test.cc.

The street is a hand-made polyline; its length is the sum of the great-circle angles between
consecutive vertices on a sphere of radius 6,371,010 m, and a point at distance d lies on the
great circle of its segment at the remaining angle. Prints the C++ table rows (radians).
"""

import math

R = 6371010.0
STREET = [(0.0, 0.0), (0.0, 0.01), (0.01, 0.01), (0.01, 0.03)]  # degrees (lat, lng)


def unit(lat, lng):
    lat, lng = math.radians(lat), math.radians(lng)
    return (math.cos(lat) * math.cos(lng), math.cos(lat) * math.sin(lng), math.sin(lat))


def angle(a, b):
    cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    return math.atan2(math.sqrt(sum(c * c for c in cross)), sum(x * y for x, y in zip(a, b)))


def point_at(d):
    points = [unit(*v) for v in STREET]
    for a, b in zip(points, points[1:]):
        seg = angle(a, b) * R
        if d <= seg:
            theta = angle(a, b)
            t = d / seg
            sa = math.sin((1 - t) * theta) / math.sin(theta)
            sb = math.sin(t * theta) / math.sin(theta)
            p = tuple(sa * x + sb * y for x, y in zip(a, b))
            break
        d -= seg
    else:
        p = points[-1]
    return (math.atan2(p[2], math.hypot(p[0], p[1])), math.atan2(p[1], p[0]))


points = [unit(*v) for v in STREET]
length = sum(angle(a, b) for a, b in zip(points, points[1:])) * R
print("// length %.6f m" % length)
for name, d in [("at 500", 500.0), ("15 between 10 and 20", 1000.0),
                ("descending 14", 100 + 800 * 0.6), ("different lengths 50", 0.5 * int(length)),
                ("first 2", 0.0)]:
    lat, lng = point_at(d)
    print("{%.17g, %.17g},  // %s" % (lat, lng, name))
