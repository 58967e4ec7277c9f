#!/usr/bin/python3
"""Writes a tiny image classifier of fixed weights, its label file and, for solid red, green
and blue photos, the result text that a numpy model of the whole classification gives.

  make_tiny_classifier.py OUTDIR

OUTDIR receives:
  embedded.model   a ComputeGraphProto with its parameters embedded (RAW_FLOAT, HALF_FLOAT and
                   SCALED_INT8 tensors)
  pack.model       the same graph with its parameters in tiny.pack beside it
  tiny.pack        the tensor pack of pack.model
  labels.txt       five- and four-field lines and a "quality-score" line
  expected_<colour>.txt  the result text for a solid photo of that colour (any size: solid
                   photos scale to the same solid photo), image size 8, mean 128, scale 128,
                   every result

The network: an 8×8×3 input, "Conv" 3×3 with 4 filters and a bias (SAME), "Relu", "MaxPool"
2×2 stride 2, "Gemm" to 3 classes with a bias, "SoftmaxActivation". Filter c (c < 3) favours
colour channel c, filter 3 brightness; class c reads filter c.
"""

import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wharle_format as wf  # noqa: E402

F32 = np.float32
SIZE, MEAN, SCALE = 8, 128, 128
COLOURS = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255)}
LABELS = "red,1,0,1,0\ngreen,2,0.5,0.9\nblue,1.5,-0.25,1,0.2\nquality-score,1,0,1,0\n"


def weights():
    filt = np.zeros((4, 3, 3, 3), dtype=F32)
    for c in range(3):
        filt[c, 1, 1, :] = -0.5
        filt[c, 1, 1, c] = 1.0
        filt[c, :, :, c] += 0.25
    filt[3, 1, 1, :] = 0.25
    conv_bias = np.array([0.125, 0.0625, 0.0, 0.25], dtype=F32)
    gemm = np.zeros((3, 4, 4, 4), dtype=F32)
    for c in range(3):
        gemm[c, :, :, c] = 0.03125
        gemm[c, :, :, 3] = -0.015625
    gemm_bias = np.array([0.3, -0.2, 0.1], dtype=F32)
    return filt, conv_bias, gemm, gemm_bias


def operators():
    return [
        # Ranges of data, weights and output, for the 8-bit modes.
        wf.operator("Conv", ["in", "filter", "conv_bias"], ["conv"],
                    input_min=[-1, -0.5], input_max=[1, 1.25], output_min=[-4],
                    output_max=[5], params={"Local2DConnection": wf.local_2d_connection(
                        stride=1, padding_mode=wf.PADDING_SAME)}),
        wf.operator("Relu", ["conv"], ["relu"]),
        wf.operator("MaxPool", ["relu"], ["pool"],
                    params={"Local2DConnection": wf.local_2d_connection(
                        kheight=2, kwidth=2, stride=2, padding_mode=wf.PADDING_VALID)}),
        wf.operator("Gemm", ["pool", "gemm", "gemm_bias"], ["logits"], input_min=[0, -0.015625],
                    input_max=[5, 0.03125], output_min=[-0.5], output_max=[3]),
        wf.operator("SoftmaxActivation", ["logits"], ["out"]),
    ]


def models():
    filt, conv_bias, gemm, gemm_bias = weights()
    names = ["filter", "conv_bias", "gemm", "gemm_bias"]
    int8 = np.rint(gemm / F32(0.015625)).astype(np.int8)
    embedded = wf.graph(
        input_names=["in"], param_names=names, param_source=wf.SOURCE_EMBEDDED,
        params=[
            wf.tensor(name="filter", shape=filt.shape, encoding=wf.HALF_FLOAT,
                      compressed=wf.half_floats(filt.reshape(-1))),
            wf.tensor(name="conv_bias", shape=(1, 1, 1, 4), data=conv_bias),
            wf.tensor(name="gemm", shape=gemm.shape, encoding=wf.SCALED_INT8, scale=0.015625,
                      compressed=wf.scaled_int8(int8.reshape(-1))),
            wf.tensor(name="gemm_bias", shape=(1, 1, 1, 3), encoding=wf.RAW_FLOAT,
                      data=gemm_bias),
        ],
        output_names=["out"], operators=operators())
    packed = wf.graph(input_names=["in"], param_names=names, param_source=wf.SOURCE_TENSOR_PACK,
                      tensor_pack_path="tiny.pack", output_names=["out"],
                      operators=operators())
    pack = wf.tensor_pack([("filter", filt), ("conv_bias", conv_bias.reshape(1, 1, 1, 4)),
                           ("gemm", gemm), ("gemm_bias", gemm_bias.reshape(1, 1, 1, 3))])
    return embedded, packed, pack


def network(x):
    """Class probabilities of one (SIZE, SIZE, 3) float32 input, in float64 then float32."""
    filt, conv_bias, gemm, gemm_bias = (w.astype(np.float64) for w in weights())
    padded = np.zeros((SIZE + 2, SIZE + 2, 3))
    padded[1:-1, 1:-1] = x
    conv = np.zeros((SIZE, SIZE, 4))
    for y in range(SIZE):
        for xx in range(SIZE):
            patch = padded[y:y + 3, xx:xx + 3]
            conv[y, xx] = np.tensordot(filt, patch, axes=([1, 2, 3], [0, 1, 2])) + conv_bias
    relu = np.maximum(conv.astype(F32), 0).astype(np.float64)
    pool = relu.reshape(SIZE // 2, 2, SIZE // 2, 2, 4).max(axis=(1, 3))
    logits = (gemm.reshape(3, -1) @ pool.reshape(-1) + gemm_bias).astype(F32)
    e = np.exp(logits.astype(np.float64) - logits.max())
    return (e / e.sum()).astype(F32)


def safe_log(x):
    if F32(x) < F32(1e-16):
        return -73.6827229420847 - math.log(2.000000033724767e-16 - float(x))
    return math.log(float(x))


def calibrated(score, slope, intercept, scale):
    logit = F32(F32(safe_log(score)) - F32(safe_log(F32(1) - score)))
    z = F32(float(slope) * float(logit) + float(intercept))  # one rounding, as a fused op
    if z >= 0:
        return F32(float(scale) / (math.exp(-float(z)) + 1.0))
    e = F32(math.exp(float(z)))
    return F32(float(F32(e * scale)) / (float(e) + 1.0))


def parse_labels():
    labels = {}
    for index, line in enumerate(LABELS.splitlines()):
        fields = line.split(",")
        numbers = [F32(v) for v in fields[1:]]
        if len(numbers) == 3:
            numbers.append(F32(0))
        labels[index] = (fields[0], *numbers)
    return labels


def result_text(scores, labels):
    ranked = []
    quality = None
    for i, score in enumerate(scores):
        cal, label = F32(0), ""
        if i in labels:
            label, slope, intercept, scale, threshold = labels[i]
            if score >= threshold:
                cal = calibrated(score, slope, intercept, scale)
        candidate = (i, cal, score, label)
        if label == "quality-score":
            quality = candidate
        else:
            ranked.append(candidate)
    ranked.sort(key=lambda c: -float(c[1]))
    if len({float(c[1]) for c in ranked}) != len(ranked):
        raise ValueError("tied calibrated scores: the order would depend on the heap")
    for _, cal, score, _ in ranked:
        for v in (float(cal), float(score)):
            if "%.3g" % (v * (1 + 1e-5)) != "%.3g" % (v * (1 - 1e-5)):
                raise ValueError("%r lies on a rounding edge of its printed digits" % v)
    if quality is not None:
        ranked.insert(0, quality)
    return "".join("%d %.3g %.3g %s\n" % (i, float(cal), float(score), label)
                   for i, cal, score, label in ranked)


def main(argv):
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    embedded, packed, pack = models()
    for name, data in (("embedded.model", embedded), ("pack.model", packed),
                       ("tiny.pack", pack), ("labels.txt", LABELS.encode())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    labels = parse_labels()
    for colour, rgb in COLOURS.items():
        x = np.empty((SIZE, SIZE, 3), dtype=F32)
        for c in range(3):
            x[:, :, c] = (F32(rgb[c]) - F32(MEAN)) / F32(SCALE)
        scores = network(x)
        text = result_text(scores, labels)
        if not text.startswith("%d " % list(COLOURS).index(colour)):
            raise ValueError("%s does not rank first: %s" % (colour, text))
        with open(os.path.join(out, "expected_%s.txt" % colour), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
