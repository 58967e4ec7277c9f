#!/usr/bin/python3
"""ViewportFromCamera against a numpy transcription of the camera model.

The transcription rebuilds the view and projection matrices, inverts them with numpy's LU
inverse (the library uses the cofactor formula), casts the five screen points and bounds them
the same way. Random valid cameras, many near the poles and many tilted so that the top edge
grazes or passes the horizon, must agree within 1e-7 radians.

Usage: viewport_oracle_test.py <viewport_oracle_tool>
"""
import math
import random
import subprocess
import sys

import numpy as np

R = 6371010.0
LOWEST = 6360112.0
HIGHEST = 6379856.0
D2R = 0.017453292519943295
R2D = 57.29577951308232
TOLERANCE = 1e-7


def rot(axis, a):
    c, s = math.cos(a), math.sin(a)
    m = np.identity(4)
    i, j = {'x': (1, 2), 'y': (2, 0), 'z': (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


def trans(z):
    m = np.identity(4)
    m[2, 3] = z
    return m


def cast(x, y, w, h, inv):
    u = 2.0 * x / w - 1
    v = -(2.0 * y / h - 1)
    a = inv @ np.array([u, v, -1.0, 1.0])
    b = inv @ np.array([u, v, 1.0, 1.0])
    a = a[:3] / a[3]
    b = b[:3] / b[3]
    d = b - a
    if d @ d > 0:
        d = d / math.sqrt(d @ d)
    if a @ a < R * R or a @ d > 0:
        p = a * (R / math.sqrt(a @ a))
    else:
        s = -(a @ d)
        c = a + s * d
        if c @ c >= R * R:
            p = c * (R / math.sqrt(c @ c))
        else:
            p = a + (s - math.sqrt(R * R - c @ c)) * d
    return math.atan2(p[2], math.hypot(p[0], p[1])), math.atan2(p[1], p[0])


def to_point(ll):
    lat, lng = ll
    return np.array([math.cos(lat) * math.cos(lng), math.cos(lat) * math.sin(lng), math.sin(lat)])


def pos_dist(a, b):
    d = b - a
    return d if d >= 0 else (b + math.pi) - (a - math.pi)


class Lng:
    """A circular longitude interval [lo, hi], inverted when lo > hi."""

    def __init__(self, lo, hi):
        self.lo, self.hi = lo, hi

    def inverted(self):
        return self.lo > self.hi

    def contains(self, p):
        if self.inverted():
            return p >= self.lo or p <= self.hi
        return self.lo <= p <= self.hi

    def add(self, p):
        if p == -math.pi:
            p = math.pi
        if self.contains(p):
            return
        if pos_dist(p, self.lo) < pos_dist(self.hi, p):
            self.lo = p
        else:
            self.hi = p

    def length(self):
        d = self.hi - self.lo
        return d if d >= 0 else d + 2 * math.pi


def cap_bound(centre, height):
    angle = 2 * math.asin(math.sqrt(height / 2))
    lat_lo, lat_hi = centre[0] - angle, centre[0] + angle
    full = False
    if lat_lo <= -math.pi / 2:
        lat_lo, full = -math.pi / 2, True
    if lat_hi >= math.pi / 2:
        lat_hi, full = math.pi / 2, True
    lng = None
    if not full:
        sin_a = math.sqrt(height * (2 - height))
        sin_c = math.cos(centre[0])
        if sin_a <= sin_c:
            d = math.asin(sin_a / sin_c)
            lng = (math.remainder(centre[1] - d, 2 * math.pi),
                   math.remainder(centre[1] + d, 2 * math.pi))
    if lng is None:
        lng = (-math.pi, math.pi)
    return lat_lo, lat_hi, lng[0], lng[1], angle


def polar(bound):
    return bound[1] * R2D >= 89 or bound[0] * R2D <= -89


def viewport(cam):
    lat, lng, alt, has_rot, heading, tilt, roll, w, h, fov = cam
    if not (-90 <= lat <= 90 and -180 <= lng <= 180 and alt >= -10898 and 1 <= fov <= 179
            and w >= 1 and h >= 1):
        return None
    if has_rot and not (0 <= tilt <= 180 and 0 <= roll < 360):
        return None
    if not has_rot:
        heading = tilt = 0.0
    if tilt > 65:
        return ((lat - 0.09) * D2R, (lat + 0.09) * D2R, (lng - 0.15) * D2R, (lng + 0.15) * D2R)
    dist = R + alt
    view = (rot('x', -tilt * D2R) @ trans(-dist) @ rot('x', -math.pi / 2) @
            rot('y', -heading * D2R) @ rot('x', lat * D2R) @ rot('z', -lng * D2R - math.pi / 2))
    hf = fov * D2R / 2
    aspect = w / h
    t = math.tan(tilt * D2R + math.atan(math.sqrt(aspect * aspect + 1) * math.tan(hf)))
    c = dist * dist - LOWEST * LOWEST
    disc = 4 * dist * dist - 4 * (t * t + 1) * c
    if disc > 0:
        z = (2 * dist - math.sqrt(disc)) / (2 * (t * t + 1))
        far = math.sqrt((t * z) ** 2 + z * z)
    elif c > 0:
        far = math.sqrt(c)
    else:
        far = 0.0
    near = 0.95 * max(12.5 / math.tan(hf), dist - HIGHEST)
    cot = math.cos(hf) / math.sin(hf)
    proj = np.zeros((4, 4))
    proj[0, 0] = cot / aspect
    proj[1, 1] = cot
    proj[2, 2] = -(far + near) / (far - near)
    proj[2, 3] = -2 * near * far / (far - near)
    proj[3, 2] = -1
    inv = np.linalg.inv(proj @ view)
    hw, hh = w // 2, h // 2
    left, top = cast(0, hh, w, h, inv), cast(hw, 0, w, h, inv)
    right, bottom = cast(w, hh, w, h, inv), cast(hw, h, w, h, inv)
    centre = cast(hw, hh, w, h, inv)
    axis = to_point(centre)
    height = 0.0
    for p in (left, top, bottom, right):
        q = axis - to_point(p)
        height = max(height, 0.5000000000000001 * (q @ q))
    bound = cap_bound(centre, height)
    if not polar(bound):
        lats = [p[0] for p in (left, top, bottom, right)]
        lngs = Lng(left[1], left[1])
        for p in (top, bottom, right):
            lngs.add(p[1])
        m_lat = (max(lats) - min(lats)) / 2
        m_lng = lngs.length() / 2
        return (max(centre[0] - m_lat, -math.pi / 2), min(centre[0] + m_lat, math.pi / 2),
                centre[1] - m_lng, centre[1] + m_lng)
    alpha = bound[4] * R2D
    while alpha >= 1 and polar(bound):
        alpha /= 2
        bound = cap_bound(centre, 2 * math.sin(alpha * D2R / 2) ** 2)
    return bound[:4]


def f32(x):
    return float(np.float32(x))


def random_camera(rng):
    kind = rng.random()
    lat = rng.uniform(-90, 90)
    if kind < 0.25:
        lat = math.copysign(rng.uniform(84, 90), rng.random() - 0.5)
    alt = 10 ** rng.uniform(1, 7)
    tilt = rng.uniform(0, 65)
    if 0.25 <= kind < 0.5:
        tilt = rng.uniform(45, 65)  # the top edge near or past the horizon
        alt = 10 ** rng.uniform(3, 6.5)
    return (lat, rng.uniform(-180, 180), alt, 1, f32(rng.uniform(0, 720)), f32(tilt),
            f32(rng.uniform(0, 359.9)), rng.randint(1, 3000), rng.randint(1, 3000),
            f32(rng.uniform(1, 120)))


def angle_diff(a, b):
    return abs(math.remainder(a - b, 2 * math.pi))


def main():
    rng = random.Random(20261227)
    cameras = [random_camera(rng) for _ in range(400)]
    text = ''.join(' '.join(repr(v) for v in cam) + '\n' for cam in cameras)
    out = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=True)
    lines = out.stdout.splitlines()
    assert len(lines) == len(cameras), (len(lines), len(cameras))
    failures = 0
    for cam, line in zip(cameras, lines):
        want = viewport(cam)
        if want is None or line == 'empty':
            if not (want is None and line == 'empty'):
                failures += 1
                print('MISMATCH', cam, line, want)
            continue
        got = [float(v) for v in line.split()]
        lat_ok = all(abs(g - e) <= TOLERANCE for g, e in zip(got[:2], want[:2]))
        full_want = want[3] - want[2] >= 2 * math.pi - 1e-12
        full_got = got[2] == -math.pi and got[3] == math.pi
        if full_want or full_got:
            lng_ok = full_want and full_got
        else:
            lng_ok = all(angle_diff(g, e) <= TOLERANCE for g, e in zip(got[2:], want[2:]))
        if not (lat_ok and lng_ok):
            failures += 1
            print('MISMATCH', cam, got, want)
    print('%d cameras, %d mismatches' % (len(cameras), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
