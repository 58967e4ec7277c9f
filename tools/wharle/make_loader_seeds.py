#!/usr/bin/python3
"""Writes the seed corpus of the model loader's fuzz target (learning/wharle/fuzz_corpus/):
each seed is a 4-byte little-endian graph length, the graph bytes and the tensor pack bytes.

  make_loader_seeds.py OUTDIR
"""

import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wharle_format as wf  # noqa: E402


def seed(graph, pack=b""):
    return struct.pack("<I", len(graph)) + graph + pack


def main(argv):
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    w = np.arange(6, dtype=np.float32).reshape(1, 1, 2, 3)
    pack = wf.tensor_pack([("w", w), ("w", w[:, :, :1, :])])
    chain = [wf.operator("Same", ["in", "w"], ["a"]), wf.operator("Same", ["a"], ["out"])]
    seeds = {
        "pack_params": seed(wf.graph(input_names=["in"], param_names=["w"],
                                     param_source=wf.SOURCE_TENSOR_PACK, tensor_pack_path="p",
                                     output_names=["out"], operators=chain), pack),
        "embedded_params": seed(wf.graph(
            input_names=["in"], param_names=["w"], param_source=wf.SOURCE_EMBEDDED,
            params=[wf.tensor(name="w", shape=(1, 1, 2, 3), data=w.reshape(-1)),
                    wf.tensor(name="h", shape=(1, 1, 1, 2), encoding=wf.HALF_FLOAT,
                              compressed=wf.half_floats([1, 2]))],
            output_names=["out"], operators=chain)),
        "rnn_state": seed(wf.graph(
            input_names=["in"], output_names=["s"],
            rnn_init_states=[wf.tensor(name="s", shape=(1, 1, 1, 2), data=[1, 2])],
            operators=[wf.operator("Same", ["in", "s"], ["s"])])),
        "unknown_type": seed(wf.graph(input_names=["in"], output_names=["x"],
                                      operators=[wf.operator("Softmax", ["in"], ["x"])])),
        "empty": seed(b""),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
