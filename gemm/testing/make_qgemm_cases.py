#!/usr/bin/python3
"""Writes random quantised-product cases and their exact result bytes for qgemm_test.

The model is written from the product's definition: for 8/8-bit operands the exact sum of
(lhs + lhs_offset) * (rhs + rhs_offset) reduced modulo 2^32, then the output pipeline; for
7/5-bit operands the requantised operands of every panel pack (block sizes, pack order and
the two dither sequences from the start of each pack), the rescaled correction terms, and
the rounding of the unpack form that writes each element.

Output (little-endian): u32 case count, then per case a header of i32 fields (see FIELDS),
the left matrix (rows * lhs_stride bytes), the right matrix (cols * rhs_stride bytes), for
per-row cases three i32 vectors of rows values (left offsets, result offsets, multipliers),
and the expected result buffer (filled with 0xA7 outside the result).
"""
import struct
import sys

import numpy as np

FIELDS = ("kind", "row_major", "rows", "cols", "depth", "bit_depth", "max_threads",
          "lhs_offset", "rhs_offset", "result_offset", "result_mult", "lhs_stride",
          "rhs_stride", "result_stride")
FILLER = 0xA7
SHIFT = 21
PRODUCT, LHS_SUM, RHS_SUM = (17, -1038559529), (2, 16909320), (8, 484915662)


def round_up(x, m):
    return (x + m - 1) // m * m


def ceil_div(a, b):
    return (a + b - 1) // b


def choose(k, rows, cols, depth, threads):
    """Block sizes: (l1_rows, l1_cols, l1_depth, l2_rows, l2_cols, l2_depth)."""
    cap = 800 if k == 8 else 1256
    threads = max(threads, 1)
    l2_depth = round_up(depth, 16)
    max_cols = max(1, int(np.float32(0.75) * np.float32(393216 // l2_depth)))
    col_blocks = max(1, ceil_div(cols, max_cols))
    l2_cols = round_up(ceil_div(cols, col_blocks), k)
    num = 393216 - l2_depth * l2_cols
    max_rows = max(1, num // (threads * (l2_depth + 4 * l2_cols)) if num > 0 else 0)
    row_blocks = max(1, ceil_div(rows, max_rows))
    l2_rows = round_up(ceil_div(rows, row_blocks), 12)
    depth_blocks = max(1, ceil_div(l2_depth, cap))
    l1_depth = round_up(ceil_div(l2_depth, depth_blocks), 16)
    max_l1_rows = max(1, 16384 // (l1_depth + 4 * l2_cols))
    l1_row_blocks = max(1, ceil_div(l2_rows, max_l1_rows))
    l1_rows = round_up(ceil_div(l2_rows, l1_row_blocks), 12)
    return dict(l1_rows=l1_rows, l1_cols=l2_cols, l1_depth=l1_depth, l2_rows=l2_rows,
                l2_cols=l2_cols, l2_depth=l2_depth)


def thread_count(max_threads, rows, cols, depth):
    n = 1 if max_threads < 0 else max_threads
    assert n > 0  # the cases never ask for the processor count
    t = min(n, (rows + 15) // 16)
    if t <= 1:
        return max(t, 1)
    return max(1, min(t, (rows * cols * depth) >> 16))


def slice_end(rows, t, threads):
    return min(rows, round_up(rows * (t + 1) // threads, 12))


def requant_pack(src, run_width, l1_depth, maxq):
    """The requantised values of one vector-form pack of src (width x depth)."""
    width, depth = src.shape
    if depth < 384:
        return (src.astype(np.int64) * maxq + 127) // 255
    assert run_width >= 8
    padded_width = round_up(width, run_width)
    offsets = np.zeros((padded_width, round_up(depth, 16)), np.int64)
    lanes = np.arange(16)
    n = 0
    for d0 in range(0, depth, l1_depth):
        ds = min(l1_depth, depth - d0)
        for w0 in range(0, width, run_width):
            for c in range(d0, d0 + ds, 16):
                for w in range(run_width):
                    n += 1
                    offsets[w0 + w, c:c + 16] = (128 + 97 * lanes + 22 * n) % 255
    return (src.astype(np.int64) * maxq + offsets[:width, :depth]) // 255


def wrap(v):
    v = np.asarray(v, dtype=np.int64)
    return ((v + (1 << 31)) & 0xFFFFFFFF) - (1 << 31)


def fraction(x, qm, vector):
    q, m = qm
    p = x.astype(np.int64) * m
    half = 1 << 30
    floor_h = (p + half) >> 31
    trunc_h = np.where(p > 0, (p + half) >> 31, -((-p + half) >> 31))
    return wrap(q * x + np.where(vector, floor_h, trunc_h))


def pipeline(s, offsets, mults):
    scaled = wrap(wrap(s + offsets[:, None]) * mults[:, None])
    v = wrap(scaled + (1 << (SHIFT - 1))) >> SHIFT
    return np.clip(v, 0, 255).astype(np.uint8)


def product_75(lhs, rhs_t, a, b, offsets, mults, depth, row_major, max_threads):
    """The 7/5 result (rows x cols) rectangle by rectangle, as the drivers cut it."""
    rows, cols = lhs.shape[0], rhs_t.shape[0]
    k = 8
    assert cols != 1
    out = np.zeros((rows, cols), np.uint8)
    rects = []  # (r0, c0, rs, cs, q_lhs, q_rhs, vector form)
    threads = thread_count(max_threads, rows, cols, depth)
    if threads == 1:
        s = choose(k, rows, cols, depth, 1)
        q_rhs = {}
        for c in range(0, cols, s["l2_cols"]):
            cs = min(s["l2_cols"], cols - c)
            q_rhs[c] = requant_pack(rhs_t[c:c + cs], 8, s["l1_depth"], 31)
        for r in range(0, rows, s["l2_rows"]):
            rs = min(s["l2_rows"], rows - r)
            q_lhs = requant_pack(lhs[r:r + rs], 12, s["l1_depth"], 127)
            for c in range(0, cols, s["l2_cols"]):
                cs = min(s["l2_cols"], cols - c)
                rects.append((r, c, rs, cs, q_lhs, q_rhs[c], not row_major))
    else:
        workers = threads - 1
        s = choose(k, rows, cols, depth, workers)
        for c in range(0, cols, s["l2_cols"]):
            cs = min(s["l2_cols"], cols - c)
            q_rhs = requant_pack(rhs_t[c:c + cs], 8, s["l1_depth"], 31)
            start = 0
            for t in range(threads):
                end = slice_end(rows, t, threads)
                block_rows = end - start
                ts = choose(k, block_rows, cs, depth, 1)
                for tc in range(0, cs, ts["l2_cols"]):
                    tcs = min(ts["l2_cols"], cs - tc)
                    for tr in range(0, block_rows, ts["l2_rows"]):
                        trs = min(ts["l2_rows"], block_rows - tr)
                        q_lhs = requant_pack(lhs[start + tr:start + tr + trs], 12, ts["l1_depth"], 127)
                        rects.append((start + tr, c + tc, trs, tcs, q_lhs, q_rhs[tc:tc + tcs], False))
                start = end
    for r0, c0, rs, cs, q_lhs, q_rhs, vector_form in rects:
        xx = wrap(q_lhs @ q_rhs.T)
        lhs_sums = q_lhs.sum(axis=1)
        rhs_sums = q_rhs.sum(axis=1)
        vector_rows = rs // 16 * 16 + (rs % 16) // 4 * 4 if vector_form else 0
        vector = (np.arange(rs) < vector_rows)[:, None] & np.ones((1, cs), bool)
        ar = a[r0:r0 + rs]
        x1 = wrap(lhs_sums[:, None] * b) * np.ones((1, cs), np.int64)
        x1x = wrap(rhs_sums[None, :] * ar[:, None])
        c11 = wrap(wrap(ar * b) * depth)[:, None]
        s = wrap(fraction(xx, PRODUCT, vector) + fraction(x1, LHS_SUM, vector) +
                 fraction(x1x, RHS_SUM, vector) + c11)
        out[r0:r0 + rs, c0:c0 + cs] = pipeline(s, offsets[r0:r0 + rs], mults[r0:r0 + rs])
    return out


def requantization_pays(rows, cols):
    return 2 * rows * cols >= 100 * (rows + cols)


def make_case(rng, kind, row_major, rows, cols, depth, bit_depth, max_threads, saturate=0):
    lhs_stride = depth + int(rng.integers(0, 3))
    rhs_stride = depth + int(rng.integers(0, 3))
    result_stride = (cols if row_major else rows) + int(rng.integers(0, 3))
    lhs_buf = rng.integers(0, 256, (rows, lhs_stride), dtype=np.int64)
    rhs_buf = rng.integers(0, 256, (cols, rhs_stride), dtype=np.int64)
    lhs, rhs_t = lhs_buf[:, :depth], rhs_buf[:, :depth]
    if kind == 1:
        a = rng.integers(-255, 256, rows, dtype=np.int64)
    else:
        a = np.full(rows, int(rng.integers(-255, 256)), np.int64)
    b = int(rng.integers(-255, 256))
    exact = (lhs + a[:, None]) @ (rhs_t + b).T
    # A result offset and multiplier that spread the bytes over 0 .. 255, or saturate.
    spread = max(1.0, float(exact.std()))
    if kind == 1:
        offsets = -np.round(np.median(exact, axis=1)).astype(np.int64) + rng.integers(-50, 51, rows)
        mults = np.clip(np.round((1 << SHIFT) * 60 / spread * rng.uniform(0.5, 2, rows)), 1, 1 << 30).astype(np.int64)
    else:
        offsets = np.full(rows, -int(np.round(np.median(exact))), np.int64)
        mults = np.full(rows, int(np.clip(round((1 << SHIFT) * 60 / spread), 1, 1 << 30)), np.int64)
        if saturate:
            mults[:] = int(rng.integers(1 << 24, 1 << 28))
            offsets[:] = saturate * int(rng.integers(1 << 20, 1 << 24))
    offsets = wrap(offsets)
    if bit_depth == 1 and requantization_pays(rows, cols):
        values = product_75(lhs, rhs_t, a, b, offsets, mults, depth, row_major, max_threads)
    else:
        values = pipeline(wrap(exact), offsets, mults)
    if row_major:
        expected = np.full((rows, result_stride), FILLER, np.uint8)
        expected[:, :cols] = values
    else:
        expected = np.full((cols, result_stride), FILLER, np.uint8)
        expected[:, :rows] = values.T
    header = (kind, int(row_major), rows, cols, depth, bit_depth, max_threads, int(a[0]), b,
              int(offsets[0]), int(mults[0]), lhs_stride, rhs_stride, result_stride)
    blob = struct.pack("<%di" % len(FIELDS), *header)
    blob += lhs_buf.astype(np.uint8).tobytes() + rhs_buf.astype(np.uint8).tobytes()
    if kind == 1:
        blob += a.astype("<i4").tobytes() + offsets.astype("<i4").tobytes() + mults.astype("<i4").tobytes()
    return blob + expected.tobytes()


def main():
    rng = np.random.default_rng(20106)
    shapes = [
        (1, 1, 1), (7, 5, 3), (13, 17, 19), (11, 1, 40), (40, 1, 300), (25, 10, 33),
        (12, 12, 12), (16, 16, 16), (17, 15, 13), (11, 13, 17), (15, 17, 16), (24, 8, 16),
        (30, 147, 2000), (30, 148, 2000), (100, 100, 64), (99, 99, 64), (100, 100, 383),
        (100, 100, 384), (120, 130, 400), (101, 103, 385), (100, 40, 900), (61, 9, 257),
        (200, 24, 1000), (37, 300, 45), (150, 150, 120),
    ]
    cases = []
    for i, (rows, cols, depth) in enumerate(shapes):
        for bit_depth in (0, 1):
            for row_major in (False, True):
                threads = (1, 2, 3, 8)[(i + bit_depth + 2 * row_major) % 4]
                cases.append(make_case(rng, 0, row_major, rows, cols, depth, bit_depth, threads))
    for rows, cols, depth in [(120, 110, 390), (100, 100, 200), (48, 20, 700)]:
        for threads in (1, 2, 3, 8):
            cases.append(make_case(rng, 0, False, rows, cols, depth, 1, threads))
            cases.append(make_case(rng, 0, True, rows, cols, depth, 1, threads))
    for saturate in (1, -1):
        cases.append(make_case(rng, 0, False, 30, 20, 50, 0, 2, saturate))
        cases.append(make_case(rng, 0, True, 120, 120, 400, 1, 3, saturate))
    for i, (rows, cols, depth) in enumerate([(1, 1, 1), (21, 1, 30), (45, 9, 77), (100, 33, 500),
                                             (130, 70, 64), (17, 8, 16)]):
        for threads in (1, 3):
            cases.append(make_case(rng, 1, False, rows, cols, depth, 0, threads))
    with open(sys.argv[1], "wb") as f:
        f.write(struct.pack("<I", len(cases)))
        for blob in cases:
            f.write(blob)


if __name__ == "__main__":
    main()
