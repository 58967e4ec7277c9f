"""Cases of the numpy harness for the pooling, resampling, elementwise and activation layers
on random shapes, against float64 numpy (the activations against float32 numpy where the
engine computes in single precision). Each case returns (graph, pack, io, settings) as in
conv_cases.
"""

import numpy as np

import wharle_format as wf
from conv_cases import settings, side_geometry, tensor_of

V, S, E = wf.PADDING_VALID, wf.PADDING_SAME, wf.PADDING_EXPLICIT


def graph_of(op_type, inputs, params=(), extensions=None):
    """The inputs named in0, in1, …; params (name, array) embedded after them."""
    names = ["in%d" % i for i in range(len(inputs))]
    param_names = [name for name, _ in params]
    op = wf.operator(op_type, names + param_names, ["out"], params=extensions)
    return wf.graph(input_names=names, param_names=param_names, output_names=["out"],
                    param_source=wf.SOURCE_EMBEDDED, operators=[op],
                    params=[tensor_of(name, value) for name, value in params])


def single_input_case(op_type, x, out, extensions=None, params=(), tolerance=1e-4,
                      reference=False, strict=False):
    graph = graph_of(op_type, [x], params, extensions)
    io = [tensor_of("in0", x), tensor_of("out", out)]
    return graph, None, io, settings(reference=reference, tolerance=tolerance, strict=strict)


def pool_case(random, kind, batch, h, w, d, kh, kw, stride, mode, padding):
    x = random.uniform(-2, 2, (batch, h, w, d)).astype(np.float32)
    (oh, pad_top), (ow, pad_left) = (side_geometry(h, kh, stride, mode, padding),
                                     side_geometry(w, kw, stride, mode, padding))
    out = np.zeros((batch, oh, ow, d))
    for oy in range(oh):
        for ox in range(ow):
            rows = [y for y in range(oy * stride - pad_top, oy * stride - pad_top + kh)
                    if 0 <= y < h]
            cols = [c for c in range(ox * stride - pad_left, ox * stride - pad_left + kw)
                    if 0 <= c < w]
            window = x[:, rows][:, :, cols].astype(np.float64)
            if kind == "MaxPool":
                out[:, oy, ox] = window.max(axis=(1, 2))
            elif kind == "AveragePool":
                out[:, oy, ox] = window.mean(axis=(1, 2))
            else:
                out[:, oy, ox] = np.sqrt((window ** 2).sum(axis=(1, 2)) / (kh * kw))
    conn = wf.local_2d_connection(kheight=kh, kwidth=kw, stride=stride, padding_mode=mode,
                                  padding=padding)
    return single_input_case(kind, x, out, {"Local2DConnection": conn})


def depthwise_max_case(random, batch, h, w, d, pool):
    x = random.uniform(-2, 2, (batch, h, w, d)).astype(np.float32)
    out = x.reshape(batch, h, w, d // pool, pool).max(axis=4)
    return single_input_case("DepthwiseMax", x, out,
                             {"DepthwiseMaxParam": wf.single_int_param(pool)}, strict=True)


def interp_case(random, batch, h, w, d, zoom):
    x = random.uniform(-2, 2, (batch, h, w, d)).astype(np.float32)
    oh, ow = h + (h - 1) * (zoom - 1), w + (w - 1) * (zoom - 1)
    out = np.zeros((batch, oh, ow, d))
    sy = np.float32(h - 1) / np.float32(oh - 1) if oh >= 2 else np.float32(0)
    sx = np.float32(w - 1) / np.float32(ow - 1) if ow >= 2 else np.float32(0)
    xd = x.astype(np.float64)
    for oy in range(oh):
        fy = np.float32(sy * np.float32(oy))
        y0 = min(h - 1, int(fy))
        dy = float(np.float32(fy - np.float32(y0)))
        for ox in range(ow):
            fx = np.float32(sx * np.float32(ox))
            x0 = min(w - 1, int(fx))
            dx = float(np.float32(fx - np.float32(x0)))
            y1, x1 = min(y0 + 1, h - 1), min(x0 + 1, w - 1)
            out[:, oy, ox] = ((1 - dy) * (1 - dx) * xd[:, y0, x0] + dy * (1 - dx) * xd[:, y1, x0]
                              * (y0 + 1 < h) + (1 - dy) * dx * xd[:, y0, x1] * (x0 + 1 < w)
                              + dy * dx * xd[:, y1, x1] * (y0 + 1 < h) * (x0 + 1 < w))
    return single_input_case("Interp", x, out, {"InterpParam": wf.single_int_param(zoom)})


def activation_case(random, kind, shape, reference):
    x = random.uniform(-8, 8, shape).astype(np.float32)
    functions = {
        "Relu": lambda v: np.maximum(v, 0),
        "Relu6": lambda v: np.minimum(np.maximum(v, 0), 6),
        "Relu1": lambda v: np.minimum(np.maximum(v, -1), 1),
        "TanhActivation": np.tanh,
        "LogisticActivation": lambda v: 1 / (1 + np.exp(-v)),
        "SoftsignActivation": lambda v: v / (1 + np.abs(v)),
    }
    out = functions[kind](x.astype(np.float64))
    return single_input_case(kind, x, out, tolerance=2e-6, reference=reference)


def softmax_case(random, shape, beta):
    x = random.uniform(-4, 4, shape).astype(np.float32)
    t = (x.astype(np.float64) - x.max(axis=3, keepdims=True)) * beta
    out = np.exp(t) / np.exp(t).sum(axis=3, keepdims=True)
    extensions = None
    if beta != 1:
        extensions = {"SoftmaxActivationParam": wf.float_field(1, beta)}
    return single_input_case("SoftmaxActivation", x, out, extensions, tolerance=1e-5)


def broadcast_case(random, kind, shape, b_count):
    """b, a parameter of b_count values, repeated over a in storage order."""
    a = random.uniform(-2, 2, shape).astype(np.float32)
    b = random.uniform(-2, 2, b_count).astype(np.float32)
    op = {"Add": np.add, "Sub": np.subtract, "Mul": np.multiply}[kind]
    out = op(a.astype(np.float64).reshape(-1, b_count), b.astype(np.float64)).reshape(shape)
    graph = graph_of(kind, [a], [("b", b.reshape(1, 1, 1, b_count))])
    return graph, None, [tensor_of("in0", a), tensor_of("out", out)], settings(
        strict=b_count > 1)


def scale_and_bias_case(random, shape):
    x = random.uniform(-2, 2, shape).astype(np.float32)
    d = shape[3]
    scale = random.uniform(-2, 2, d).astype(np.float32)
    bias = random.uniform(-2, 2, d).astype(np.float32)
    out = x.astype(np.float64) * scale + bias
    graph = graph_of("ScaleAndBias", [x], [("scale", scale.reshape(1, 1, 1, d)),
                                           ("bias", bias.reshape(1, 1, 1, d))])
    return graph, None, [tensor_of("in0", x), tensor_of("out", out)], settings()


def copy_case(random, kind, shape):
    x = random.uniform(-2, 2, shape).astype(np.float32)
    return single_input_case(kind, x, x, tolerance=0)


CASES = [
    # pools: kind, batch, h, w, d, kh, kw, stride, mode, padding
    lambda r: pool_case(r, "MaxPool", 1, 4, 4, 3, 2, 2, 2, V, 0),
    lambda r: pool_case(r, "MaxPool", 2, 7, 6, 5, 3, 3, 2, S, 0),
    lambda r: pool_case(r, "MaxPool", 1, 14, 14, 2, 2, 2, 2, V, 0),
    lambda r: pool_case(r, "MaxPool", 1, 6, 5, 9, 3, 2, 1, E, 1),
    lambda r: pool_case(r, "AveragePool", 1, 3, 3, 4, 3, 3, 1, S, 0),
    lambda r: pool_case(r, "AveragePool", 2, 9, 8, 7, 4, 4, 3, V, 0),
    lambda r: pool_case(r, "AveragePool", 1, 5, 5, 6, 3, 3, 2, E, 1),
    lambda r: pool_case(r, "L2Pool", 1, 3, 3, 4, 3, 3, 1, S, 0),
    lambda r: pool_case(r, "L2Pool", 1, 8, 7, 5, 5, 5, 5, S, 0),
    lambda r: pool_case(r, "L2Pool", 2, 6, 6, 3, 2, 3, 2, V, 0),
    # DepthwiseMax: batch, h, w, d, pool
    lambda r: depthwise_max_case(r, 1, 3, 3, 6, 2),
    lambda r: depthwise_max_case(r, 2, 2, 3, 12, 4),
    lambda r: depthwise_max_case(r, 1, 2, 2, 5, 5),
    # Interp: batch, h, w, d, zoom
    lambda r: interp_case(r, 1, 2, 2, 3, 2),
    lambda r: interp_case(r, 1, 3, 4, 2, 1),
    lambda r: interp_case(r, 2, 3, 3, 5, 3),
    lambda r: interp_case(r, 1, 1, 5, 2, 4),
    # activations: kind, shape, reference path
    lambda r: activation_case(r, "Relu", (1, 3, 5, 7), False),
    lambda r: activation_case(r, "Relu", (1, 3, 5, 7), True),
    lambda r: activation_case(r, "Relu6", (2, 2, 3, 5), False),
    lambda r: activation_case(r, "Relu1", (1, 1, 1, 17), False),
    lambda r: activation_case(r, "Relu1", (1, 1, 1, 17), True),
    lambda r: activation_case(r, "TanhActivation", (1, 4, 4, 3), False),
    lambda r: activation_case(r, "LogisticActivation", (1, 4, 4, 3), False),
    lambda r: activation_case(r, "SoftsignActivation", (1, 2, 3, 7), False),
    # softmax: shape, beta
    lambda r: softmax_case(r, (1, 1, 1, 10), 1.0),
    lambda r: softmax_case(r, (2, 3, 3, 7), 2.0),
    lambda r: softmax_case(r, (1, 5, 1, 3), 0.5),
    # broadcast: kind, shape of a, count of b
    lambda r: broadcast_case(r, "Add", (1, 3, 4, 5), 5),
    lambda r: broadcast_case(r, "Sub", (2, 3, 4, 5), 1),
    lambda r: broadcast_case(r, "Mul", (2, 3, 4, 5), 20),
    lambda r: broadcast_case(r, "Add", (2, 3, 4, 5), 60),
    lambda r: scale_and_bias_case(r, (2, 3, 3, 4)),
    lambda r: copy_case(r, "Dropout", (1, 2, 3, 4)),
    lambda r: copy_case(r, "Copy", (2, 1, 3, 1)),
]
