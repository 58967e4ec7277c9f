#!/usr/bin/python3
"""Exact arithmetic, orientation and crossing tests of the C++ geometry against Python's
fractions, and polyline projection against a brute-force closest point in Python's math.

- ExactFloat products, sums and differences of random doubles (specials, subnormals and
  cancelling pairs included) equal the fraction results exactly, in canonical form.
- The determinant of three points computed from their doubles as fractions has the sign that
  RobustCCW, ExpensiveCCW and ExactCCW report whenever it is not zero, over random and
  near-collinear triples that reach every stage; when it is zero, the symbolic perturbation
  reimplemented here decides the same way.
- RobustCrossing agrees with a crossing test on exact signs for random short edges.
- S2Polyline::Project returns a point of the polyline as near as the nearest one found here.

Usage: geometry_exact_test.py <geometry_oracle_tool>
"""
from fractions import Fraction
import math
import random
import subprocess
import sys

INF = float('inf')


def describe(f):
    """Canonical text of a non-zero dyadic fraction: sign, exponent of the odd mantissa, hex."""
    sign = -1 if f < 0 else 1
    f = abs(f)
    num, den = f.numerator, f.denominator
    assert den & (den - 1) == 0
    exp = -(den.bit_length() - 1)
    while num % 2 == 0:
        num //= 2
        exp += 1
    return 'num %d %d %x' % (sign, exp, num)


def sign_of(x):
    return -1 if math.copysign(1, x) < 0 else 1


def exact_expect(op, a, b):
    """The result text, or None when a cancelling sum may give a zero of either sign."""
    sa, sb = sign_of(a), sign_of(b)
    if op == 'sub':
        sb = -sb
        b = -b
    if math.isnan(a) or math.isnan(b):
        return 'nan'
    if op == 'mul':
        s = sa * sb
        if math.isinf(a) or math.isinf(b):
            return 'nan' if a == 0 or b == 0 else 'inf %d' % s
        if a == 0 or b == 0:
            return 'zero %d' % s
        return describe(Fraction(a) * Fraction(b))
    if math.isinf(a):
        return 'nan' if math.isinf(b) and sa != sb else 'inf %d' % sa
    if math.isinf(b):
        return 'inf %d' % sb
    if a == 0 and b == 0:
        return 'zero %d' % (sa if sa == sb else 1)
    r = Fraction(a) + Fraction(b)
    if r == 0:
        return None
    return describe(r)


def random_double(rng):
    k = rng.random()
    if k < 0.05:
        return rng.choice([0.0, -0.0, INF, -INF, float('nan'), 5e-324, -5e-324, 1.5])
    if k < 0.15:
        return math.ldexp(rng.random(), rng.randint(-1074, -1022))  # subnormal range
    return math.copysign(math.ldexp(rng.random() + 0.5, rng.randint(-300, 300)),
                         rng.choice([-1, 1]))


def det(a, b, c):
    a, b, c = [[Fraction(x) for x in p] for p in (a, b, c)]
    bc = (b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0])
    return a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]


def sgn(x):
    return (x > 0) - (x < 0)


def perturbed_sign(a, b, c):
    """The sign of a degenerate determinant after the symbolic perturbation of sorted points."""
    pts = [a, b, c]
    perm = 1
    # Sort with the parity of the permutation (a bubble sort counts the swaps).
    for i in range(3):
        for j in range(2 - i):
            if pts[j + 1] < pts[j]:
                pts[j], pts[j + 1] = pts[j + 1], pts[j]
                perm = -perm
    a, b, c = [[Fraction(x) for x in p] for p in pts]
    bc = (b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0])
    d = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]
    if d != 0:
        return perm * sgn(d)
    terms = [bc[2], bc[1], bc[0], c[0] * a[1] - c[1] * a[0], c[0], -c[1],
             c[2] * a[0] - c[0] * a[2], c[2], a[0] * b[1] - a[1] * b[0], -b[0], b[1], a[0]]
    for t in terms:
        if t != 0:
            return perm * sgn(t)
    return perm


def normalize(p):
    n = math.sqrt(sum(x * x for x in p))
    return tuple(x / n for x in p)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def random_point(rng):
    return normalize((rng.gauss(0, 1), rng.gauss(0, 1), rng.gauss(0, 1)))


def nudge(x, k):
    for _ in range(abs(k)):
        x = math.nextafter(x, INF if k > 0 else -INF)
    return x


def near_collinear(rng, size):
    a = random_point(rng)
    b = normalize(tuple(x + size * rng.gauss(0, 1) for x in a))
    n = normalize(cross(a, b))
    t = cross(n, a)
    angle = rng.uniform(-2, 2) * size
    c = tuple(math.cos(angle) * x + math.sin(angle) * y for x, y in zip(a, t))
    c = tuple(nudge(x, rng.randint(-3, 3)) for x in c)
    pts = [a, b, c]
    rng.shuffle(pts)
    return pts


def degenerate(rng):
    k = rng.random()
    if k < 0.4:  # on the equator: the determinant is exactly zero
        return [normalize((rng.gauss(0, 1), rng.gauss(0, 1), 0.0)) for _ in range(3)]
    if k < 0.7:  # a point and its antipode
        a, b = random_point(rng), random_point(rng)
        pts = [a, b, tuple(-x for x in a)]
        rng.shuffle(pts)
        return pts
    # On a coordinate great circle with zeros elsewhere.
    axis = rng.randint(0, 2)
    pts = []
    for _ in range(3):
        p = [rng.choice([-1.0, 1.0]) * rng.random() for _ in range(3)]
        p[axis] = 0.0
        pts.append(normalize(tuple(p)))
    return pts


def exact_crossing(a, b, c, d):
    s = lambda x, y, z: sgn(det(x, y, z))
    acb, bda = -s(a, b, c), s(a, b, d)
    cbd, dac = -s(c, d, b), s(c, d, a)
    if 0 in (acb, bda, cbd, dac):
        return None
    return 1 if acb == bda == cbd == dac else -1


def angle(a, b):
    return math.atan2(math.sqrt(sum(x * x for x in cross(a, b))), dot(a, b))


def closest_on_edge(x, a, b):
    n = cross(a, b)
    nn = dot(n, n)
    p = tuple(xi - dot(x, n) / nn * ni for xi, ni in zip(x, n))
    if dot(cross(p, n), a) > 0 and dot(cross(n, p), b) > 0:
        return normalize(p)
    return a if angle(x, a) <= angle(x, b) else b


def main():
    tool = sys.argv[1]
    rng = random.Random(34)
    lines, checks = [], []

    for _ in range(6000):
        op = rng.choice(['mul', 'add', 'sub'])
        a = random_double(rng)
        b = random_double(rng) if rng.random() < 0.8 else -a * rng.choice([1, 1, 2, 0.5])
        if rng.random() < 0.1:  # nearly cancelling pairs
            b = -nudge(a, rng.randint(-3, 3)) if not math.isinf(a) and not math.isnan(a) else b
        lines.append('%s %r %r' % (op, a, b))
        checks.append(('exact', exact_expect(op, a, b)))

    stage_counts = [0, 0, 0, 0]
    triples = []
    for _ in range(1500):
        triples.append(('random', [random_point(rng) for _ in range(3)]))
    for _ in range(3000):
        triples.append(('near', near_collinear(rng, 10 ** rng.uniform(-9, 0))))
    for _ in range(1500):
        triples.append(('degenerate', degenerate(rng)))
    for _ in range(100):
        a, b = random_point(rng), random_point(rng)
        triples.append(('equal', [a, b, a]))
    for kind, (a, b, c) in triples:
        lines.append('ccw ' + ' '.join('%r' % v for v in a + b + c))
        checks.append(('ccw', (kind, a, b, c)))

    for _ in range(3000):
        base = random_point(rng)
        size = 10 ** rng.uniform(-8, -1)
        pts = [normalize(tuple(x + size * rng.gauss(0, 1) for x in base)) for _ in range(4)]
        lines.append('cross ' + ' '.join('%r' % v for p in pts for v in p))
        checks.append(('cross', exact_crossing(*pts)))
    for _ in range(100):
        a, b, c = random_point(rng), random_point(rng), random_point(rng)
        lines.append('cross ' + ' '.join('%r' % v for v in a + b + a + c))
        checks.append(('cross', 0))

    for _ in range(500):
        n = rng.randint(1, 8)
        start = random_point(rng)
        size = 10 ** rng.uniform(-3, 0)
        verts = [normalize(tuple(x + size * rng.gauss(0, 1) for x in start)) for _ in range(n)]
        x = normalize(tuple(s + 2 * size * rng.gauss(0, 1) for s in start))
        lines.append('project %d ' % n + ' '.join('%r' % v for p in verts + [x] for v in p))
        checks.append(('project', (verts, x)))

    out = subprocess.run([tool], input='\n'.join(lines) + '\n', capture_output=True, text=True,
                         check=True).stdout.splitlines()
    if len(out) != len(lines):
        print('tool printed %d lines for %d' % (len(out), len(lines)))
        return 1
    failures = 0
    degenerate_checked = 0
    crossings = {-1: 0, 0: 0, 1: 0}
    for line, (kind, want), got in zip(lines, checks, out):
        bad = False
        if kind == 'exact':
            if want is None:
                bad = not got.startswith('zero')
            else:
                bad = got != want
        elif kind == 'ccw':
            label, a, b, c = want
            robust, expensive, exact, stage = map(int, got.split())
            stage_counts[stage] += 1
            if label == 'equal':
                bad = (robust, expensive, stage) != (0, 0, 0)
            else:
                d = det(a, b, c)
                if d != 0:
                    bad = not (robust == expensive == exact == sgn(d))
                else:
                    degenerate_checked += 1
                    p = perturbed_sign(a, b, c)
                    bad = not (robust == expensive == exact == p) or p == 0
        elif kind == 'cross':
            if want is not None:
                bad = int(got) != want
                crossings[want] += 1
        elif kind == 'project':
            verts, x = want
            vals = got.split()
            p = tuple(float(v) for v in vals[:3])
            best = angle(x, verts[0]) if len(verts) == 1 else min(
                angle(x, closest_on_edge(x, verts[i - 1], verts[i])) for i in range(1, len(verts)))
            on = 0.0 if len(verts) == 1 else min(
                angle(p, closest_on_edge(p, verts[i - 1], verts[i])) for i in range(1, len(verts)))
            bad = abs(angle(x, p) - best) > 1e-12 or on > 1e-12
        if bad:
            failures += 1
            if failures <= 20:
                print('MISMATCH %s: got %s want %s' % (line, got, want))
    print('%d cases, %d mismatches; ccw stages (equal, fast, expensive, exact) %s; '
          '%d zero determinants; crossings (none, shared, cross) %s' %
          (len(lines), failures, stage_counts, degenerate_checked, list(crossings.values())))
    if min(stage_counts) < 50 or degenerate_checked < 500 or min(crossings.values()) < 50:
        print('the cases did not reach every stage and outcome')
        return 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
