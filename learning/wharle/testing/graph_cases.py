#!/usr/bin/python3
"""The engine's numpy harness: small graphs with random weights and inputs and the outputs
of a numpy reference, run through a compute context by graph_cases_test.cc.

  graph_cases.py OUTDIR

writes OUTDIR/cases.txt (the number of cases) and per case N: case_N.graph (a
ComputeGraphProto), case_N.pack (its tensor pack, when the case takes its parameters from one;
the graph names it relatively) and case_N.io (a TensorProtos: the inputs, then the expected
outputs) and case_N.settings (the matrix-product mode, 1 when the reference implementations
are on, the tolerance: relative, or absolute in mode 5, and 1 when the loader must refuse
the input with its depth one larger). Layer families add their own
graphs and references to CASES; a case returns (graph, pack, io) or (graph, pack, io,
settings) with settings as made by conv_cases.settings.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "wharle"))

import wharle_format as wf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import conv_cases  # noqa: E402
import norm_cases  # noqa: E402
import pool_cases  # noqa: E402


def tensor_of(name, array):
    array = np.asarray(array, dtype=np.float32)
    return wf.tensor(name=name, shape=array.shape, data=array.reshape(-1))


def two_products(random, batch, k, hidden, n, use_pack):
    """in (batch, 1, 1, k) -> x · w1ᵀ -> x · w2ᵀ: the harness's product layer twice."""
    x = random.uniform(-1, 1, (batch, 1, 1, k)).astype(np.float32)
    w1 = random.uniform(-1, 1, (1, 1, hidden, k)).astype(np.float32)
    w2 = random.uniform(-1, 1, (1, 1, n, hidden)).astype(np.float32)
    h = x.reshape(batch, k).astype(np.float64) @ w1.reshape(hidden, k).T.astype(np.float64)
    out = h @ w2.reshape(n, hidden).T.astype(np.float64)
    operators = [wf.operator("HarnessProduct", ["in", "w1"], ["h"]),
                 wf.operator("HarnessProduct", ["h", "w2"], ["out"])]
    common = dict(input_names=["in"], param_names=["w1", "w2"], output_names=["out"],
                  operators=operators, free_intermediates=True)
    pack = None
    if use_pack:
        graph = wf.graph(param_source=wf.SOURCE_TENSOR_PACK, tensor_pack_path="PACK", **common)
        pack = wf.tensor_pack([("w2", w2), ("w1", w1)])
    else:
        graph = wf.graph(param_source=wf.SOURCE_EMBEDDED,
                         params=[tensor_of("w1", w1), tensor_of("w2", w2)], **common)
    io = [tensor_of("in", x), tensor_of("out", out.reshape(batch, 1, 1, n))]
    return graph, pack, io


CASES = [
    lambda r: two_products(r, 1, 3, 4, 2, False),
    lambda r: two_products(r, 2, 16, 8, 5, True),
    lambda r: two_products(r, 7, 33, 20, 9, True),
    lambda r: two_products(r, 1, 64, 48, 10, False),
] + conv_cases.CASES + pool_cases.CASES + norm_cases.CASES


def main(argv):
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    random = np.random.default_rng(2026)
    for index, case in enumerate(CASES):
        graph, pack, io, *rest = case(random)
        settings = rest[0] if rest else conv_cases.settings()
        if pack is not None:
            name = "case_%d.pack" % index
            graph = graph.replace(wf.bytes_field(3, "PACK"), wf.bytes_field(3, name))
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(pack)
        with open(os.path.join(out_dir, "case_%d.graph" % index), "wb") as f:
            f.write(graph)
        with open(os.path.join(out_dir, "case_%d.io" % index), "wb") as f:
            f.write(b"".join(wf.message_field(1, t) for t in io))
        with open(os.path.join(out_dir, "case_%d.settings" % index), "w") as f:
            f.write("%d %d %r %d\n" % (settings["mode"], settings["reference"],
                                       settings["tolerance"], settings["strict"]))
    with open(os.path.join(out_dir, "cases.txt"), "w") as f:
        f.write("%d\n" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
