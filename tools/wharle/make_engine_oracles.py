#!/usr/bin/python3
"""Writes the numpy oracles of the engine's matrix products and image scaling.

  make_engine_oracles.py GEMM_OUT BILINEAR_OUT

GEMM_OUT: records of int32 m, n, k, then A (m × k) and B (n × k) as float32 and A · Bᵀ
computed in float64, all little-endian. BILINEAR_OUT: records of int32 height, width, depth,
out_height, out_width, the source bytes and the scaled bytes, computed from the scaling rule
in single precision with every fused multiply-add rounded once, exactly.
"""

import math
import struct
import sys
from fractions import Fraction

import numpy as np

GEMM_SHAPES = [(1, 1, 1), (1, 7, 5), (1, 33, 64), (2, 3, 4), (5, 1, 9), (7, 13, 17),
               (16, 16, 16), (31, 9, 70)]


def gemm_cases(random):
    out = bytearray()
    for m, n, k in GEMM_SHAPES:
        a = random.uniform(-1, 1, (m, k)).astype("<f4")
        b = random.uniform(-1, 1, (n, k)).astype("<f4")
        c = a.astype(np.float64) @ b.astype(np.float64).T
        out += struct.pack("<3i", m, n, k) + a.tobytes() + b.tobytes() + c.astype("<f8").tobytes()
    return bytes(out)


def fma32(a, b, c):
    """a · b + c rounded once to float32, nearest with ties to even."""
    exact = Fraction(float(a)) * Fraction(float(b)) + Fraction(float(c))
    guess = np.float32(float(exact))
    best = None
    for candidate in (np.nextafter(guess, np.float32(-np.inf)), guess,
                      np.nextafter(guess, np.float32(np.inf))):
        error = abs(Fraction(float(candidate)) - exact)
        even = (int(np.float32(candidate).view(np.uint32)) & 1) == 0
        key = (error, not even)
        if best is None or key < best[0]:
            best = (key, candidate)
    return np.float32(best[1])


def round_half_away(value):
    exact = Fraction(float(value))
    return int(math.floor(exact + Fraction(1, 2))) if exact >= 0 else -int(
        math.floor(-exact + Fraction(1, 2)))


def scale_bilinear(src, out_h, out_w):
    h, w, d = src.shape
    f32 = np.float32
    sy = f32(h) / f32(out_h)
    sx = f32(w) / f32(out_w)
    one = f32(1)
    dst = np.zeros((out_h, out_w, d), dtype=np.uint8)
    for oy in range(out_h):
        fy = f32(oy) * sy
        y0 = min(h - 1, int(np.floor(fy)))
        y1 = min(h - 1, int(np.ceil(fy)))
        dy = f32(fy - f32(y0))
        for ox in range(out_w):
            fx = f32(ox) * sx
            x0 = min(w - 1, int(np.floor(fx)))
            x1 = min(w - 1, int(np.ceil(fx)))
            dx = f32(fx - f32(x0))
            for c in range(d):
                p00, p01 = f32(src[y0, x0, c]), f32(src[y0, x1, c])
                p10, p11 = f32(src[y1, x0, c]), f32(src[y1, x1, c])
                top = fma32(p00, f32(one - dx), f32(p01 * dx))
                bottom = fma32(p10, f32(one - dx), f32(p11 * dx))
                value = fma32(top, f32(one - dy), f32(bottom * dy))
                dst[oy, ox, c] = round_half_away(value)
    return dst


def bilinear_cases(random):
    out = bytearray()
    shapes = [(1, 1, 1, 1, 1), (2, 2, 1, 4, 4), (4, 4, 3, 2, 2), (3, 5, 3, 7, 2)]
    for _ in range(12):
        shapes.append((int(random.integers(1, 13)), int(random.integers(1, 13)),
                       int(random.choice([1, 3])), int(random.integers(1, 17)),
                       int(random.integers(1, 17))))
    for h, w, d, out_h, out_w in shapes:
        src = random.integers(0, 256, (h, w, d), dtype=np.uint8)
        dst = scale_bilinear(src, out_h, out_w)
        out += struct.pack("<5i", h, w, d, out_h, out_w) + src.tobytes() + dst.tobytes()
    return bytes(out)


def main(argv):
    random = np.random.default_rng(20261227)
    with open(argv[1], "wb") as f:
        f.write(gemm_cases(random))
    with open(argv[2], "wb") as f:
        f.write(bilinear_cases(random))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
