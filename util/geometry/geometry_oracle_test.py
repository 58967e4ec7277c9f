#!/usr/bin/python3
"""Points, distances, caps and rectangle distances of the C++ geometry against Python's math
module on random inputs: each value must agree to a few units in the last place with the same
formula evaluated here, and lie close to an independent computation of the same quantity.

Usage: geometry_oracle_test.py <geometry_oracle_tool>
"""
import math
import random
import struct
import subprocess
import sys

PI = math.pi
MAX_ULPS = 4


def ordinal(x):
    i = struct.unpack('<q', struct.pack('<d', x))[0]
    return i if i >= 0 else -(i & 0x7fffffffffffffff)


def ulps(a, b):
    if a == b:
        return 0
    if math.isnan(a) or math.isnan(b):
        return 1 << 62
    return abs(ordinal(a) - ordinal(b))


# Vector helpers on tuples.
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm2(a): return dot(a, a)
def normalize(a):
    n = math.sqrt(norm2(a))
    return (a[0] / n, a[1] / n, a[2] / n) if n else a
def neg(a): return (-a[0], -a[1], -a[2])


def latlng(p):
    return math.atan2(p[2], math.sqrt(p[0] * p[0] + p[1] * p[1])), math.atan2(p[1], p[0])


def to_point(lat, lng):
    c = math.cos(lat)
    return (c * math.cos(lng), c * math.sin(lng), math.sin(lat))


def haversine(lat1, lng1, lat2, lng2):
    dlat = math.sin(0.5 * (lat2 - lat1))
    dlng = math.sin(0.5 * (lng2 - lng1))
    x = dlat * dlat + dlng * dlng * math.cos(lat1) * math.cos(lat2)
    return 2 * math.asin(math.sqrt(min(1.0, x)))


def ortho(a):
    m = [abs(c) for c in a]
    k = (0 if m[0] > m[2] else 2) if m[0] > m[1] else (1 if m[1] > m[2] else 2)
    k = k - 1 if k > 0 else 2
    t = [0.012, 0.0053, 0.00457]
    t[k] = 1.0
    return normalize(cross(a, tuple(t)))


def robust_cross(a, b):
    x = cross(add(b, a), sub(b, a))
    return x if x != (0.0, 0.0, 0.0) else ortho(a)


def edge_distance(x, a, b):
    xa2, xb2, ab2 = norm2(sub(x, a)), norm2(sub(x, b)), norm2(sub(a, b))
    d2 = min(xa2, xb2)
    if max(xa2, xb2) < min(xa2, xb2) + ab2:
        c = robust_cross(a, b)
        c2 = norm2(c)
        y = cross(c, x)
        if dot(a, y) < 0 and dot(b, y) > 0:
            q = 1 - math.sqrt(norm2(y) / c2)
            xc = dot(x, c)
            d2 = q * q + xc * xc / c2
    if d2 >= 4:
        return PI
    return 2 * math.asin(math.sqrt(d2) / 2)


def angle(a, b):
    return math.atan2(math.sqrt(norm2(cross(a, b))), dot(a, b))


def edge_distance_independent(x, a, b):
    """The angle to the nearer end, or to the great circle when the foot lies inside."""
    n = normalize(cross(a, b))
    foot = sub(x, tuple(dot(x, n) * c for c in n))
    if norm2(foot) > 1e-30:
        foot = normalize(foot)
        ab = angle(a, b)
        if abs(angle(a, foot) + angle(foot, b) - ab) < 1e-12:
            return abs(math.asin(max(-1.0, min(1.0, dot(x, n)))))
    return min(angle(x, a), angle(x, b))


def cap_angle(h):
    return -1.0 if h < 0 else 2 * math.asin(math.sqrt(0.5 * h))


def cap_height(a):
    if a < 0:
        return -1.0
    if a >= PI:
        return 2.0
    d = math.sin(0.5 * a)
    return 2 * d * d


def random_point(rng):
    while True:
        p = (rng.gauss(0, 1), rng.gauss(0, 1), rng.gauss(0, 1))
        if norm2(p) > 1e-6:
            return normalize(p)


def lng_contains(lo, hi, p):
    if lo > hi:
        return p >= lo or p <= hi
    return lo <= p <= hi


def rect_distance_independent(latlo, lathi, lnglo, lnghi, lat, lng):
    if lng_contains(lnglo, lnghi, PI if lng == -PI else lng):
        return max(0.0, lat - lathi, latlo - lat)
    x = to_point(lat, lng)
    return min(edge_distance(x, to_point(latlo, e), to_point(lathi, e)) for e in (lnglo, lnghi))


def main():
    tool = sys.argv[1]
    rng = random.Random(20261227)
    cases = []  # (command line, [(expected, ulps allowed or None), ...], independent checks)

    for _ in range(2000):
        p = random_point(rng)
        scale = rng.choice([1.0, 3.5, 1e-3])
        q = tuple(c * scale for c in p)
        lat, lng = latlng(q)
        cases.append(('ll %r %r %r' % q, [lat, lng], None))
        lat = rng.uniform(-PI / 2, PI / 2)
        lng = rng.uniform(-PI, PI)
        cases.append(('pt %r %r' % (lat, lng), list(to_point(lat, lng)), None))

    for _ in range(2000):
        a, b = random_point(rng), random_point(rng)
        if rng.random() < 0.3:  # near pairs and near antipodes
            b = normalize(add(a, tuple(rng.gauss(0, 1e-4) for _ in range(3))))
            if rng.random() < 0.5:
                b = neg(b)
        (lat1, lng1), (lat2, lng2) = latlng(a), latlng(b)
        want = haversine(lat1, lng1, lat2, lng2)
        cases.append(('hav %r %r %r %r' % (lat1, lng1, lat2, lng2), [want],
                      (angle(a, b), 1e-7)))

    for _ in range(3000):
        a = random_point(rng)
        size = 10 ** rng.uniform(-6, 0.3)
        b = normalize(add(a, tuple(size * rng.gauss(0, 1) for _ in range(3))))
        x = random_point(rng) if rng.random() < 0.5 else normalize(
            add(a, tuple(size * rng.gauss(0, 1) for _ in range(3))))
        want = edge_distance(x, a, b)
        cases.append(('edge %r %r %r %r %r %r %r %r %r' % (x + a + b), [want],
                      (edge_distance_independent(x, a, b), 1e-9)))

    for _ in range(1000):
        h = rng.uniform(0, 2)
        cases.append(('capangle %r' % h, [cap_angle(h)], None))
        t = rng.uniform(0, PI)
        cases.append(('capheight %r' % t, [cap_height(t)], None))
        ax = random_point(rng)
        # Caps that stay clear of the poles: their longitude span is 2 asin(sin a / cos lat).
        clat, clng = latlng(ax)
        t = rng.uniform(0, max(0.0, (PI / 2 - abs(clat)) * 0.9))
        hh = cap_height(t)
        sa = math.sqrt(hh * (2 - hh))
        d = math.asin(sa / math.cos(clat))
        ta = cap_angle(hh)
        lo, hi = math.remainder(clng - d, 2 * PI), math.remainder(clng + d, 2 * PI)
        cases.append(('capbound %r %r %r %r' % (ax + (hh,)),
                      [clat - ta, clat + ta, PI if lo == -PI and hi != PI else lo, hi], None))

    cases.append(('capangle -1', [-1.0], None))
    cases.append(('capheight -0.5', [-1.0], None))
    cases.append(('capheight 3.5', [2.0], None))
    cases.append(('hav 0 0 0 %r' % PI, [PI], None))

    for _ in range(2000):
        latlo = rng.uniform(-PI / 2, PI / 2)
        lathi = min(PI / 2, latlo + rng.uniform(0, 1))
        lnglo = rng.uniform(-PI, PI)
        lnghi = math.remainder(lnglo + rng.uniform(0, 3), 2 * PI)
        lat = rng.uniform(-PI / 2, PI / 2)
        lng = rng.uniform(-PI, PI)
        want = rect_distance_independent(latlo, lathi, lnglo, lnghi, lat, lng)
        cases.append(('rect %r %r %r %r %r %r' % (latlo, lathi, lnglo, lnghi, lat, lng), [want],
                      None))

    text = '\n'.join(c[0] for c in cases) + '\n'
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    if len(lines) != len(cases):
        print('tool printed %d lines for %d cases' % (len(lines), len(cases)))
        return 1
    failures = 0
    for (cmd, want, independent), got_line in zip(cases, lines):
        got = [float(v) for v in got_line.split()]
        bad = len(got) != len(want) or any(ulps(g, w) > MAX_ULPS for g, w in zip(got, want))
        if not bad and independent is not None:
            bad = abs(got[0] - independent[0]) > independent[1]
        if bad:
            failures += 1
            if failures <= 20:
                print('MISMATCH %s: got %s want %s independent %s' % (cmd, got, want, independent))
    print('%d cases, %d mismatches' % (len(cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
