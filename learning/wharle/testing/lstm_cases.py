#!/usr/bin/python3
"""Graphs of one "LSTM" operator with random weights and a numpy LSTM run over several steps,
for lstm_test.cc: the states h and c are the graph's RNN states, carried from run to run.

  lstm_cases.py OUTDIR

writes OUTDIR/lstm_N.graph (a ComputeGraphProto) and OUTDIR/lstm_N.io (a TensorProtos: per
step the input, then the expected h and c), and OUTDIR/lstm_cases.txt (the number of cases
and of steps).
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "wharle"))

import wharle_format as wf  # noqa: E402

STEPS = 4


def tensor_of(name, array):
    array = np.asarray(array, dtype=np.float32)
    return wf.tensor(name=name, shape=array.shape, data=array.reshape(-1))


def sigmoid(z):
    return 1 / (1 + np.exp(-z))


def lstm_case(random, batch, k, u, p, clip):
    projection = p is not None
    p = p if projection else u
    params = []

    def weights(name, rows, cols):
        # Sample matrix rows × cols: a tensor of batch cols, one sample of rows values each.
        w = random.uniform(-0.5, 0.5, (cols, 1, 1, rows)).astype(np.float32)
        params.append((name, w))
        return w.reshape(cols, rows).T.astype(np.float64)  # rows × cols

    def vector(name, n):
        v = random.uniform(-0.5, 0.5, (1, 1, 1, n)).astype(np.float32)
        params.append((name, v))
        return v.reshape(n, 1).astype(np.float64)

    gates = {}
    for gate in "ifgo":
        gates[gate] = (weights("W" + gate, k, u), vector("b" + gate, u), weights("R" + gate, p, u),
                       None if gate == "g" else vector("p" + gate, u))
    if projection:
        wp, bp = weights("Wp", u, p), vector("bp", p)
    inputs = ["x", "h", "c"]
    for gate in "ifgo":
        inputs += ["W" + gate, "b" + gate, "R" + gate] + ([] if gate == "g" else ["p" + gate])
    if projection:
        inputs += ["Wp", "bp"]
    extensions = {"LSTMParam": wf.float_field(1, clip)} if clip else None
    op = wf.operator("LSTM", inputs, ["h", "c"], params=extensions)
    h0 = random.uniform(-0.5, 0.5, (1, 1, 1, p)).astype(np.float32)
    c0 = random.uniform(-0.5, 0.5, (1, 1, 1, u)).astype(np.float32)
    graph = wf.graph(input_names=["x"], param_names=[n for n, _ in params], output_names=["h"],
                     param_source=wf.SOURCE_EMBEDDED, operators=[op],
                     params=[tensor_of(n, v) for n, v in params],
                     rnn_init_states=[tensor_of("h", h0), tensor_of("c", c0)])
    h = np.repeat(h0.reshape(p, 1), batch, axis=1).astype(np.float64)
    c = np.repeat(c0.reshape(u, 1), batch, axis=1).astype(np.float64)
    io = []
    for _ in range(STEPS):
        x = random.uniform(-1, 1, (batch, 1, 1, k)).astype(np.float32)
        xm = x.reshape(batch, k).T.astype(np.float64)

        def z(gate, cell):
            w, b, r, peep = gates[gate]
            out = w.T @ xm + b + r.T @ h
            return out if peep is None else out + peep * cell

        i, f = sigmoid(z("i", c)), sigmoid(z("f", c))
        c = c * f + np.tanh(z("g", None)) * i
        if clip:
            c = np.clip(c, -clip, clip)
        o = sigmoid(z("o", c))
        m = o * np.tanh(c)
        h = wp.T @ m + bp if projection else m
        io += [tensor_of("x", x), tensor_of("h", h.T.reshape(batch, 1, 1, p)),
               tensor_of("c", c.T.reshape(batch, 1, 1, u))]
    return graph, io


CASES = [
    lambda r: lstm_case(r, 1, 3, 4, None, None),
    lambda r: lstm_case(r, 2, 5, 3, 2, None),
    lambda r: lstm_case(r, 3, 6, 5, None, 0.3),
    lambda r: lstm_case(r, 2, 4, 6, 3, 0.5),
]


def main(argv):
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    random = np.random.default_rng(7)
    for index, case in enumerate(CASES):
        graph, io = case(random)
        with open(os.path.join(out_dir, "lstm_%d.graph" % index), "wb") as f:
            f.write(graph)
        with open(os.path.join(out_dir, "lstm_%d.io" % index), "wb") as f:
            f.write(b"".join(wf.message_field(1, t) for t in io))
    with open(os.path.join(out_dir, "lstm_cases.txt"), "w") as f:
        f.write("%d %d\n" % (len(CASES), STEPS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
