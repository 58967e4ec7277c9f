"""Cases of the numpy harness for the normalisation and shape layers on random shapes, against
float64 numpy. Each case returns (graph, pack, io, settings) as in conv_cases.
"""

import numpy as np

import wharle_format as wf
from conv_cases import settings, tensor_of
from pool_cases import graph_of, single_input_case


def batch_normalization_case(random, shape, per_channel, reference):
    """Statistics per channel (1, 1, 1, D) or per element of a sample (1, H, W, D)."""
    x = random.uniform(-2, 2, shape).astype(np.float32)
    stat_shape = (1, 1, 1, shape[3]) if per_channel else (1,) + tuple(shape[1:])
    mean, multiplier, offset = (random.uniform(-1, 1, stat_shape).astype(np.float32)
                                for _ in range(3))
    out = (x.astype(np.float64) - mean) * multiplier + offset
    extensions = {"BatchNormalizationParam": wf.bool_field(1, True)} if per_channel else None
    return single_input_case("BatchNormalization", x, out, extensions,
                             [("mean", mean), ("multiplier", multiplier), ("offset", offset)],
                             reference=reference, strict=True)


def l2_normalization_case(random, shape):
    x = random.uniform(-2, 2, shape).astype(np.float32)
    xd = x.astype(np.float64)
    out = xd / np.sqrt((xd ** 2).sum(axis=3, keepdims=True))
    return single_input_case("L2Normalization", x, out)


def lrn_case(random, shape, r, bias, alpha, beta, within):
    x = random.uniform(-2, 2, shape).astype(np.float32)
    xd = x.astype(np.float64)
    b, h, w, d = shape
    if within:
        sq = np.pad(xd ** 2, ((0, 0), (r, r), (r, r), (0, 0)))
        sums = sum(sq[:, dy:dy + h, dx:dx + w] for dy in range(2 * r + 1)
                   for dx in range(2 * r + 1))
        scale = alpha * sums / (2 * r + 1) ** 2 + bias
    else:
        sq = np.pad(alpha * xd ** 2, ((0, 0), (0, 0), (0, 0), (r, r)))
        scale = bias + sum(sq[..., j:j + d] for j in range(2 * r + 1))
    out = xd * scale ** (-beta)
    body = b"".join([wf.int_field(1, r), wf.float_field(2, bias), wf.float_field(3, alpha),
                     wf.float_field(4, beta), wf.int_field(5, 1 if within else 0)])
    return single_input_case("LocalRespNorm", x, out, {"LocalRespNormParam": body})


def reshape_case(random, shape, target):
    x = random.uniform(-2, 2, shape).astype(np.float32)
    body = b"".join(wf.int_field(i + 1, v) for i, v in enumerate(target))
    return single_input_case("Reshape", x, x.reshape((shape[0],) + tuple(target)),
                             {"OutputShapeParam": body}, strict=True)


def depth_split_case(random, shape, groups, take):
    """Output `take` of the split is the graph's output."""
    x = random.uniform(-2, 2, shape).astype(np.float32)
    part = shape[3] // groups
    outs = ["part%d" % g for g in range(groups)]
    op = wf.operator("DepthSplit", ["in0"], outs,
                     params={"DepthSplitParam": wf.single_int_param(groups)})
    graph = wf.graph(input_names=["in0"], output_names=[outs[take]], operators=[op])
    out = x[..., take * part:(take + 1) * part]
    return graph, None, [tensor_of("in0", x), tensor_of("out", out)], settings(strict=True)


def depth_concat_case(random, first, second, flatten):
    x = random.uniform(-2, 2, first).astype(np.float32)
    y = random.uniform(-2, 2, second).astype(np.float32)
    if flatten:
        out = np.concatenate([x.reshape(first[0], -1), y.reshape(second[0], -1)], axis=1)
        out = out.reshape(first[0], 1, 1, -1)
    else:
        out = np.concatenate([x, y], axis=3)
    extensions = {"DepthConcatParam": wf.bool_field(1, True)} if flatten else None
    graph = graph_of("DepthConcat", [x], [("second", y)], extensions)
    return graph, None, [tensor_of("in0", x), tensor_of("out", out)], settings(strict=False)


CASES = [
    lambda r: batch_normalization_case(r, (2, 3, 4, 5), True, False),
    lambda r: batch_normalization_case(r, (2, 3, 4, 5), True, True),
    lambda r: batch_normalization_case(r, (3, 2, 2, 3), False, False),
    lambda r: batch_normalization_case(r, (3, 2, 2, 3), False, True),
    lambda r: l2_normalization_case(r, (2, 3, 3, 9)),
    lambda r: l2_normalization_case(r, (1, 1, 5, 3)),
    lambda r: lrn_case(r, (1, 3, 3, 7), 2, 1.0, 0.5, 0.75, False),
    lambda r: lrn_case(r, (2, 2, 3, 5), 1, 2.0, 1.0, 1.0, False),
    lambda r: lrn_case(r, (1, 4, 5, 3), 1, 1.0, 2.0, 0.5, True),
    lambda r: lrn_case(r, (1, 5, 4, 2), 2, 1.5, 0.5, 0.6, True),
    lambda r: reshape_case(r, (2, 2, 3, 4), (4, 3, 2)),
    lambda r: reshape_case(r, (1, 3, 3, 2), (1, 1, 18)),
    lambda r: depth_split_case(r, (2, 3, 3, 6), 3, 1),
    lambda r: depth_split_case(r, (1, 2, 2, 8), 2, 0),
    lambda r: depth_concat_case(r, (2, 3, 3, 2), (2, 3, 3, 5), False),
    lambda r: depth_concat_case(r, (2, 2, 2, 1), (2, 1, 1, 3), True),
    lambda r: depth_concat_case(r, (3, 2, 1, 4), (3, 3, 3, 2), True),
]
