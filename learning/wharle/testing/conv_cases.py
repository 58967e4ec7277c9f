"""Cases of the numpy harness for the convolution and matrix-product layers: "Conv", "Gemm",
"DepthwiseConv" and "LocallyConnected" on random shapes, in float against float64 numpy, and
"Conv" and "Gemm" in the 8-bit modes against a numpy model of the quantisation and of the
integer arithmetic of the 8-bit products (the same codes; outputs within float rounding).

Each case is a function of a numpy random generator returning (graph, pack, io, settings),
settings being a dict with "mode" (the matrix-product mode), "reference" (whether the
reference implementations are switched on), "tolerance" (relative, or absolute for mode 5)
and "strict" (whether a wrong input depth is refused at loading).
"""

import numpy as np

import wharle_format as wf

F32 = np.float32
FLT_MAX = F32(3.4028235e38)
FLT_MIN = F32(1.1754944e-38)


def tensor_of(name, array):
    array = np.asarray(array, dtype=np.float32)
    return wf.tensor(name=name, shape=array.shape, data=array.reshape(-1))


def truncating_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def side_geometry(size, kernel, stride, mode, padding):
    """(output size, leading padding) of one side, as the engine computes them."""
    if mode == wf.PADDING_SAME:
        out = int(np.ceil(F32(size) / F32(stride)))
    elif mode == wf.PADDING_VALID:
        out = int(np.ceil(F32(size - kernel + 1) / F32(stride)))
    else:
        out = truncating_div(size + 2 * padding - kernel, stride) + 1
        return out, padding
    return out, truncating_div(kernel + (out - 1) * stride - size, 2)


def patches(x, kh, kw, stride, geometry, fill):
    """One row of kh·kw·d values per output position (b, oy, ox), in the order ky, kx, c."""
    b, h, w, d = x.shape
    (oh, pad_top), (ow, pad_left) = geometry
    rows = np.full((b, oh, ow, kh, kw, d), fill, dtype=x.dtype)
    for oy in range(oh):
        for ox in range(ow):
            for ky in range(kh):
                iy = oy * stride - pad_top + ky
                if not 0 <= iy < h:
                    continue
                for kx in range(kw):
                    ix = ox * stride - pad_left + kx
                    if 0 <= ix < w:
                        rows[:, oy, ox, ky, kx, :] = x[:, iy, ix, :]
    return rows.reshape(b * oh * ow, kh * kw * d)


# ---- the 8-bit arithmetic ---------------------------------------------------------------

def round_away(x):
    x = np.asarray(x, dtype=np.float32)
    return (np.sign(x) * np.floor(np.abs(x).astype(np.float64) + 0.5)).astype(np.float32)


def quantization_scale(lo, hi):
    d = F32(F32(hi) - F32(lo)) * F32(1.0039216)
    return F32(F32(1.0) / d) * F32(256.0)


def quantize(x, lo, hi):
    s = quantization_scale(lo, hi)
    clamped = np.minimum(np.maximum(np.asarray(x, dtype=np.float32), F32(lo)), F32(hi))
    return (round_away(clamped * s) - round_away(F32(lo) * s)).astype(np.int64)


def zero_point(lo, hi):
    s = quantization_scale(lo, hi)
    return int(round_away(F32(0.0) * s) - round_away(F32(lo) * s))


def dequantize(codes, lo, hi):
    u = F32(F32(1.0) / quantization_scale(lo, hi))
    # One rounding of the exact q·u + lo, as the fused multiply-add.
    return (np.asarray(codes, dtype=np.float64) * np.float64(u) + np.float64(F32(lo))).astype(
        np.float32)


def wrap32(v):
    return ((int(v) + (1 << 31)) % (1 << 32)) - (1 << 31)


def product_constants(a_range, b_range, c_range):
    unit = F32(0.003921569)
    p = F32(F32(F32(a_range[1]) - F32(a_range[0])) * unit) * F32(
        F32(F32(b_range[1]) - F32(b_range[0])) * unit)
    c0 = int(round_away(F32(c_range[0]) / p))
    scaled = F32(F32(p * F32(255.0)) / F32(F32(c_range[1]) - F32(c_range[0])))
    multiplier = int(round_away(scaled * F32(2097152.0)))
    return p, c0, multiplier


def output_codes(sums, c0, multiplier):
    out = np.empty(sums.shape, dtype=np.int64)
    for index, s in np.ndenumerate(sums):
        v = wrap32(wrap32(wrap32(int(s) - c0) * multiplier) + (1 << 20)) >> 21
        out[index] = min(255, max(0, v))
    return out


def eight_bit_product(a_codes, za, b_codes, zb_list, constants):
    """C codes (m × n) of A codes (m × k) and B codes (n × k); zb and the constants per
    output channel."""
    sums = (a_codes - za) @ (b_codes - np.asarray(zb_list)[:, None]).T
    out = np.empty(sums.shape, dtype=np.int64)
    for j, (c0, multiplier) in enumerate(constants):
        out[:, j] = output_codes(sums[:, j], c0, multiplier)
    return out


# ---- the cases ----------------------------------------------------------------------------

def settings(mode=0, reference=False, tolerance=1e-4, strict=True):
    """strict: the layer refuses the input with its depth one larger."""
    return {"mode": mode, "reference": reference, "tolerance": tolerance, "strict": strict}


def one_operator_graph(op_type, x, params, extensions=None, ranges=None, sliced=None):
    """in -> op_type(in, params…) -> out, the parameters embedded."""
    names = [name for name, _ in params]
    op = wf.operator(op_type, ["in"] + names, ["out"], params=extensions, sliced_ranges=sliced,
                     **(ranges or {}))
    return wf.graph(input_names=["in"], param_names=names, output_names=["out"],
                    param_source=wf.SOURCE_EMBEDDED, operators=[op],
                    params=[tensor_of(name, value) for name, value in params])


def conv_case(random, batch, h, w, d, m, kh, kw, stride, mode, padding, bias, reference):
    x = random.uniform(-1, 1, (batch, h, w, d)).astype(np.float32)
    filt = random.uniform(-1, 1, (m, kh, kw, d)).astype(np.float32)
    geometry = (side_geometry(h, kh, stride, mode, padding),
                side_geometry(w, kw, stride, mode, padding))
    p = patches(x.astype(np.float64), kh, kw, stride, geometry, 0.0)
    out = p @ filt.reshape(m, -1).T.astype(np.float64)
    params = [("filter", filt)]
    if bias is not None:
        b = random.uniform(-1, 1, bias).astype(np.float32)
        out = out + b.astype(np.float64).reshape(-1)
        params.append(("bias", b.reshape(1, 1, 1, bias)))
    (oh, _), (ow, _) = geometry
    conn = wf.local_2d_connection(stride=stride, padding_mode=mode, padding=padding)
    graph = one_operator_graph("Conv", x, params, {"Local2DConnection": conn})
    io = [tensor_of("in", x), tensor_of("out", out.reshape(batch, oh, ow, m))]
    return graph, None, io, settings(reference=reference)


def gemm_case(random, batch, h, w, d, n, bias, channel_major):
    x = random.uniform(-1, 1, (batch, h, w, d)).astype(np.float32)
    weights = random.uniform(-1, 1, (n, h, w, d)).astype(np.float32)
    data = x.astype(np.float64)
    if channel_major:
        data = data.transpose(0, 3, 1, 2)
    out = data.reshape(batch, -1) @ weights.reshape(n, -1).T.astype(np.float64)
    params = [("weights", weights)]
    if bias:
        b = random.uniform(-1, 1, n).astype(np.float32)
        out = out + b
        params.append(("bias", b.reshape(1, 1, 1, n)))
    extensions = {"GemmParam": wf.bool_field(1, True)} if channel_major else None
    graph = one_operator_graph("Gemm", x, params, extensions)
    io = [tensor_of("in", x), tensor_of("out", out.reshape(batch, 1, 1, n))]
    return graph, None, io, settings()


def depthwise_case(random, batch, h, w, d, multiplier, kh, kw, stride, mode, padding, bias,
                   reference):
    x = random.uniform(-1, 1, (batch, h, w, d)).astype(np.float32)
    filt = random.uniform(-1, 1, (1, kh, kw, d * multiplier)).astype(np.float32)
    geometry = (side_geometry(h, kh, stride, mode, padding),
                side_geometry(w, kw, stride, mode, padding))
    (oh, _), (ow, _) = geometry
    p = patches(x.astype(np.float64), kh, kw, stride, geometry, 0.0).reshape(-1, kh * kw, d)
    f = filt.astype(np.float64).reshape(kh * kw, d, multiplier)
    out = np.einsum("pkc,kcj->pcj", p, f).reshape(batch, oh, ow, d * multiplier)
    params = [("filter", filt)]
    if bias is not None:
        b = random.uniform(-1, 1, bias).astype(np.float32)
        out = out + b.astype(np.float64).reshape(-1)
        params.append(("bias", b.reshape(1, 1, 1, bias)))
    extensions = {"Local2DConnection": wf.local_2d_connection(stride=stride, padding_mode=mode,
                                                              padding=padding),
                  "DepthwiseConvParam": wf.single_int_param(multiplier)}
    graph = one_operator_graph("DepthwiseConv", x, params, extensions)
    io = [tensor_of("in", x), tensor_of("out", out)]
    return graph, None, io, settings(reference=reference)


def locally_connected_case(random, batch, h, w, d, m, kh, kw, stride, mode, padding):
    x = random.uniform(-1, 1, (batch, h, w, d)).astype(np.float32)
    geometry = (side_geometry(h, kh, stride, mode, padding),
                side_geometry(w, kw, stride, mode, padding))
    (oh, _), (ow, _) = geometry
    filt = random.uniform(-1, 1, (oh * ow * m, kh, kw, d)).astype(np.float32)
    b = random.uniform(-1, 1, oh * ow * m).astype(np.float32)
    p = patches(x.astype(np.float64), kh, kw, stride, geometry, 0.0).reshape(batch, oh * ow, -1)
    f = filt.astype(np.float64).reshape(oh * ow, m, -1)
    out = np.einsum("bpk,pmk->bpm", p, f) + b.astype(np.float64).reshape(oh * ow, m)
    conn = wf.local_2d_connection(stride=stride, padding_mode=mode, padding=padding)
    graph = one_operator_graph("LocallyConnected", x,
                               [("filter", filt), ("bias", b.reshape(1, 1, 1, -1))],
                               {"Local2DConnection": conn})
    io = [tensor_of("in", x), tensor_of("out", out.reshape(batch, oh, ow, m))]
    return graph, None, io, settings()


def recorded_ranges(data_range, weights_range, output_range):
    return {"input_min": [data_range[0], weights_range[0]],
            "input_max": [data_range[1], weights_range[1]],
            "output_min": [output_range[0]], "output_max": [output_range[1]]}


def padded_range(values, margin):
    lo, hi = float(np.min(values)), float(np.max(values))
    return F32(lo - margin), F32(hi + margin)


def eight_bit_conv_case(random, mode, h, w, d, m, k, stride, padding_mode, sliced):
    """"Conv" with ranges recorded in the model, in mode 6 or 7, optionally per channel."""
    x = random.uniform(-1, 1, (1, h, w, d)).astype(np.float32)
    filt = random.uniform(-1, 1, (m, k, k, d)).astype(np.float32)
    b = random.uniform(-0.5, 0.5, m).astype(np.float32)
    geometry = (side_geometry(h, k, stride, padding_mode, 0),
                side_geometry(w, k, stride, padding_mode, 0))
    (oh, _), (ow, _) = geometry
    float_out = patches(x.astype(np.float64), k, k, stride, geometry, 0.0) @ filt.reshape(
        m, -1).T.astype(np.float64)
    data_range = padded_range(x, 0.05)
    weights_range = padded_range(filt, 0.01)
    output_range = padded_range(float_out, 0.2)
    za = zero_point(*data_range)
    a_codes = patches(quantize(x, *data_range), k, k, stride, geometry, za)
    flat = filt.reshape(m, -1)
    if sliced:
        weight_ranges = [padded_range(flat[c], 0.01) for c in range(m)]
        output_ranges = [padded_range(float_out[:, c], 0.1) for c in range(m)]
    else:
        weight_ranges = [weights_range] * m
        output_ranges = [output_range] * m
    b_codes = np.stack([quantize(flat[c], *weight_ranges[c]) for c in range(m)])
    constants = [product_constants(data_range, weight_ranges[c], output_ranges[c])[1:]
                 for c in range(m)]
    codes = eight_bit_product(a_codes, za, b_codes,
                              [zero_point(*r) for r in weight_ranges], constants)
    out = np.stack([dequantize(codes[:, c], *output_ranges[c]) for c in range(m)], axis=1)
    out = out + b
    sliced_tensor = None
    if sliced:
        entries = [v for c in range(m) for v in (*weight_ranges[c], *output_ranges[c])]
        sliced_tensor = wf.tensor(shape=(m, 1, 1, 4), data=np.asarray(entries, np.float32))
    conn = wf.local_2d_connection(stride=stride, padding_mode=padding_mode)
    graph = one_operator_graph("Conv", x, [("filter", filt), ("bias", b.reshape(1, 1, 1, m))],
                               {"Local2DConnection": conn},
                               recorded_ranges(data_range, weights_range, output_range),
                               sliced_tensor)
    io = [tensor_of("in", x), tensor_of("out", out.reshape(1, oh, ow, m))]
    return graph, None, io, settings(mode=mode, tolerance=1e-6)


def eight_bit_gemm_case(random, mode, batch, k, n):
    x = random.uniform(-1, 1, (batch, 1, 1, k)).astype(np.float32)
    weights = random.uniform(-1, 1, (n, 1, 1, k)).astype(np.float32)
    b = random.uniform(-0.5, 0.5, n).astype(np.float32)
    float_out = x.reshape(batch, k).astype(np.float64) @ weights.reshape(n, k).T
    data_range = padded_range(x, 0.05)
    weights_range = padded_range(weights, 0.01)
    output_range = padded_range(float_out, 0.2)
    za, zb = zero_point(*data_range), zero_point(*weights_range)
    constants = product_constants(data_range, weights_range, output_range)[1:]
    codes = eight_bit_product(quantize(x.reshape(batch, k), *data_range), za,
                              quantize(weights.reshape(n, k), *weights_range), [zb] * n,
                              [constants] * n)
    out = dequantize(codes, *output_range) + b
    graph = one_operator_graph("Gemm", x, [("weights", weights), ("bias", b.reshape(1, 1, 1, n))],
                               ranges=recorded_ranges(data_range, weights_range, output_range))
    io = [tensor_of("in", x), tensor_of("out", out.reshape(batch, 1, 1, n))]
    return graph, None, io, settings(mode=mode, tolerance=1e-6)


def mode_five_conv_case(random, h, w, d, m, k):
    """Mode 5: ranges measured from the floats; within one quantisation step of float."""
    x = random.uniform(-1, 1, (1, h, w, d)).astype(np.float32)
    filt = random.uniform(-1, 1, (m, k, k, d)).astype(np.float32)
    geometry = (side_geometry(h, k, 1, wf.PADDING_SAME, 0),
                side_geometry(w, k, 1, wf.PADDING_SAME, 0))
    (oh, _), (ow, _) = geometry
    p = patches(x.astype(np.float64), k, k, 1, geometry, 0.0)
    out = p @ filt.reshape(m, -1).T.astype(np.float64)
    depth = k * k * d
    a_step = (np.max(p) - min(np.min(p), 0)) / 255
    b_step = (np.max(filt) - np.min(filt)) / 255
    c_step = (np.max(out) - np.min(out)) / 255
    bound = c_step + depth * (np.max(np.abs(filt)) * a_step + np.max(np.abs(p)) * b_step) / 2
    conn = wf.local_2d_connection(padding_mode=wf.PADDING_SAME)
    graph = one_operator_graph("Conv", x, [("filter", filt)], {"Local2DConnection": conn})
    io = [tensor_of("in", x), tensor_of("out", out.reshape(1, oh, ow, m))]
    return graph, None, io, settings(mode=5, tolerance=float(bound))


V, S, E = wf.PADDING_VALID, wf.PADDING_SAME, wf.PADDING_EXPLICIT

CASES = [
    # "Conv": batch, h, w, d, m, kh, kw, stride, padding mode, padding, bias shape, reference.
    lambda r: conv_case(r, 1, 5, 5, 1, 1, 3, 3, 1, S, 0, None, False),
    lambda r: conv_case(r, 2, 7, 6, 3, 4, 3, 3, 2, S, 0, 4, False),
    lambda r: conv_case(r, 1, 9, 8, 2, 5, 5, 5, 1, V, 0, 1, False),
    lambda r: conv_case(r, 1, 6, 6, 4, 3, 2, 4, 2, E, 1, 3, False),
    lambda r: conv_case(r, 3, 4, 5, 6, 7, 1, 1, 1, S, 0, 7, False),
    lambda r: conv_case(r, 1, 4, 5, 6, 2, 1, 1, 3, V, 0, None, False),
    lambda r: conv_case(r, 1, 4, 4, 2, 3, 1, 1, 1, E, 2, 1, False),
    lambda r: conv_case(r, 2, 7, 6, 3, 4, 3, 3, 2, S, 0, 4, True),
    lambda r: conv_case(r, 1, 6, 6, 4, 3, 2, 4, 2, E, 1, 3, True),
    lambda r: conv_case(r, 1, 8, 8, 5, 6, 4, 4, 3, V, 0, 1, True),
    # "Gemm": batch, h, w, d, n, bias, channel-major input.
    lambda r: gemm_case(r, 3, 1, 1, 10, 4, True, False),
    lambda r: gemm_case(r, 2, 2, 3, 4, 5, False, False),
    lambda r: gemm_case(r, 1, 3, 3, 4, 6, True, True),
    lambda r: gemm_case(r, 1, 1, 1, 300, 200, True, False),
    # "DepthwiseConv": batch, h, w, d, multiplier, kh, kw, stride, mode, padding, bias, reference.
    lambda r: depthwise_case(r, 1, 6, 5, 3, 2, 3, 3, 1, S, 0, 6, False),
    lambda r: depthwise_case(r, 2, 7, 7, 2, 1, 3, 3, 2, V, 0, 1, False),
    lambda r: depthwise_case(r, 1, 5, 6, 4, 3, 2, 2, 2, E, 1, None, False),
    lambda r: depthwise_case(r, 1, 6, 5, 3, 2, 3, 3, 1, S, 0, 6, True),
    lambda r: depthwise_case(r, 1, 5, 6, 4, 3, 2, 2, 2, E, 1, None, True),
    # "LocallyConnected": batch, h, w, d, m, kh, kw, stride, mode, padding.
    lambda r: locally_connected_case(r, 2, 4, 4, 2, 3, 2, 2, 1, V, 0),
    lambda r: locally_connected_case(r, 1, 5, 4, 3, 2, 3, 3, 2, S, 0),
    lambda r: locally_connected_case(r, 1, 3, 3, 1, 2, 2, 2, 1, E, 1),
    # 8-bit: mode, h, w, d, m, k, stride, padding mode, per-channel slices.
    lambda r: eight_bit_conv_case(r, 6, 5, 5, 3, 4, 3, 1, S, False),
    lambda r: eight_bit_conv_case(r, 7, 6, 5, 2, 3, 3, 2, S, False),
    lambda r: eight_bit_conv_case(r, 6, 4, 4, 3, 4, 1, 1, V, False),
    lambda r: eight_bit_conv_case(r, 6, 5, 5, 3, 4, 3, 1, S, True),
    lambda r: eight_bit_conv_case(r, 7, 4, 6, 2, 5, 2, 1, V, True),
    lambda r: eight_bit_conv_case(r, 6, 4, 4, 3, 1, 1, 1, V, True),
    lambda r: eight_bit_gemm_case(r, 6, 3, 12, 5),
    lambda r: eight_bit_gemm_case(r, 7, 1, 20, 4),
    lambda r: mode_five_conv_case(r, 5, 5, 2, 3, 3),
]
