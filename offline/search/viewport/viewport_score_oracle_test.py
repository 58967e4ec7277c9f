#!/usr/bin/python3
"""CameraViewport::Score against a transcription of the viewport boost formula.

Single-precision steps are rounded through struct; the model is read from the table the
embedded model is made of. Random viewports (empty ones among them) and features of every
class must agree within one float ulp.

Usage: viewport_score_oracle_test.py <viewport_score_oracle_tool> <viewport_boost_model.tsv>
"""
import math
import random
import struct
import subprocess
import sys

PI = 3.141592653589793


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def float_ulp(x):
    bits = struct.unpack('<I', struct.pack('<f', abs(x)))[0]
    return struct.unpack('<f', struct.pack('<I', bits + 1))[0] - abs(f32(x))


def load_model(path):
    table = {}
    for line in open(path):
        if line.startswith('#') or not line.strip():
            continue
        fields = line.rstrip('\n').split('\t')
        inside = None if fields[2] == '-' else float(fields[2])
        curve = None if fields[3] == '-' else [f32(float(v)) for v in fields[3:12]]
        table[fields[0]] = (float(fields[1]), inside, curve)
    return table


def family(t, f):
    while t > f:
        t >>= 4
    return t == f


def feature_class(t):
    if family(t, 212):
        return 'L'
    if family(t, 1) or family(t, 9):
        return 'R'
    if family(t, 33):
        return 'C'
    return 'A'


def find(table, level, letter, component):
    keys = ['%d%sc' % (level, letter), '%d%sc' % (level, letter)]
    keys += ['%d%sc' % (l, letter) for l in range(level + 1, 13)]
    keys.append('%sc' % letter)
    for key in keys:
        if key in table and table[key][component] is not None:
            return table[key][component]
    return 0.0 if component < 2 else [0.0] * 9


def length(lo, hi):
    d = hi - lo
    return d if d >= 0 else d + 2 * PI


def contains(lo, hi, p):
    if p == -PI:
        p = PI
    if lo > hi:
        return p >= lo or p <= hi
    return lo <= p <= hi


def centre_lng(lo, hi):
    c = 0.5 * (lo + hi)
    if lo > hi:
        c = c + PI if c <= 0 else c - PI
    return c


def distance(lat1, lng1, lat2, lng2):
    a = math.sin(0.5 * (lat2 - lat1)) ** 2 + \
        math.cos(lat1) * math.cos(lat2) * math.sin(0.5 * (lng2 - lng1)) ** 2
    return 2 * math.asin(math.sqrt(min(1.0, a)))


def log_distance(v):
    return f32(f32(math.log(v)) / f32(0.0998453522307896)) if v >= 1 else 0.0


def score(table, rect, t, lat, lng):
    empty = rect is None
    if empty:
        area = 0.0
    else:
        area = length(rect[2], rect[3]) * (math.sin(rect[1]) - math.sin(rect[0]))
    half = f32(f32(area) / 2)
    level = 0
    for l in range(12, 0, -1):
        if 2.0943951023931953 * 2.0 ** (-2 * l) > half:
            level = l
            break
    letter = feature_class(t)
    base = f32(find(table, level, letter, 0))
    inside = not empty and rect[0] <= lat <= rect[1] and contains(rect[2], rect[3], lng)
    if inside:
        return f32(base + find(table, level, letter, 1))
    s1, s2, s3, s4, s5, s6, s7, s8, s9 = find(table, level, letter, 2)
    if empty:
        c_lat, c_lng = 0.5, centre_lng(PI, -PI)
    else:
        c_lat, c_lng = 0.5 * (rect[0] + rect[1]), centre_lng(rect[2], rect[3])
    k = f32(6371.01)
    d = f32(k * f32(distance(c_lat, c_lng, lat, lng)))
    r = f32(k * f32(math.sqrt(f32(f32(area) / f32(PI)))))
    x = max(f32(log_distance(d) - log_distance(r)), 0.0)
    x = min(x, s6)
    x = max(s5, x)
    step = f32(s2 - s1) / (1.0 + math.exp(f32(s4 * f32(x - s3))))
    y = f32(f32(s1 + f32(s9 * x)) + step)
    y = min(y, s8)
    y = max(s7, y)
    return f32(base + y)


TYPES = [0xD4, 0xD45, 0xD4F1, 0x1, 0x9F, 0x9, 0x21A, 0x21, 0x22, 0x0, 0x7FFFFFFF]


def random_case(rng):
    size = 10 ** rng.uniform(-5.5, -0.5)  # about 20 m to 2000 km
    lat = rng.uniform(-1.3, 1.3)
    lng = rng.uniform(-PI, PI)
    h = size * rng.uniform(0.3, 1)
    w = size * rng.uniform(0.3, 1) / max(math.cos(lat), 0.2)
    lat_lo, lat_hi = max(lat - h, -PI / 2), min(lat + h, PI / 2)
    lng_lo = math.remainder(lng - w, 2 * PI)
    lng_hi = math.remainder(lng + w, 2 * PI)
    rect = (lat_lo, lat_hi, lng_lo, lng_hi)
    if rng.random() < 0.1:
        rect = None
    spread = size * 10 ** rng.uniform(-1, 1.5)
    f_lat = max(-PI / 2, min(PI / 2, lat + rng.uniform(-spread, spread)))
    f_lng = math.remainder(lng + rng.uniform(-spread, spread), 2 * PI)
    return rect, rng.choice(TYPES), f_lat, f_lng


def main():
    table = load_model(sys.argv[2])
    rng = random.Random(76)
    cases = [random_case(rng) for _ in range(3000)]
    lines = []
    for rect, t, lat, lng in cases:
        r = rect if rect is not None else (1.0, 0.0, PI, -PI)
        lines.append('%r %r %r %r %d %r %r\n' % (r + (t, lat, lng)))
    out = subprocess.run([sys.argv[1]], input=''.join(lines), capture_output=True, text=True,
                         check=True).stdout.split()
    assert len(out) == len(cases)
    failures = 0
    inside = 0
    for (rect, t, lat, lng), got in zip(cases, out):
        want = score(table, rect, t, lat, lng)
        got = float(got)
        if rect is not None and rect[0] <= lat <= rect[1] and contains(rect[2], rect[3], lng):
            inside += 1
        if abs(got - want) > float_ulp(want):
            failures += 1
            print('MISMATCH', rect, hex(t), lat, lng, got, want)
    print('%d cases (%d inside), %d mismatches' % (len(cases), inside, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
