#!/usr/bin/python3
"""Writes the model bytes that proto/engine's message test reads back.

  make_message_fixture.py OUT

The graph: input "in", parameter "w" embedded as RAW_FLOAT (1, 1, 2, 2) = 0.5, -1, 2, 3.25,
one "Conv" operator reading "in" and "w" into "out" with a Local2DConnection (ksize 3,
stride 2, PADDING_SAME) and a DepthwiseConvParam (depth_multiplier 2), input ranges -1 and 1,
output ranges 0 and 6, and a "Gemm" operator with a GemmParam (channel_major_input true);
source SOURCE_EMBEDDED, free_intermediates true, output "out". It is wrapped in an
ImageModelProto with input_depth 1 and num_dims 10, 20.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wharle_format as wf  # noqa: E402


def fixture():
    conv = wf.operator(
        "Conv", inputs=["in", "w"], outputs=["mid"],
        params={"Local2DConnection": wf.local_2d_connection(ksize=3, stride=2,
                                                             padding_mode=wf.PADDING_SAME),
                "DepthwiseConvParam": wf.single_int_param(2)},
        input_min=[-1.0], input_max=[1.0], output_min=[0.0], output_max=[6.0])
    gemm = wf.operator("Gemm", inputs=["mid"], outputs=["out"],
                       params={"GemmParam": wf.single_int_param(1)})
    body = wf.graph(
        input_names=["in"], param_names=["w"],
        params=[wf.tensor(name="w", shape=(1, 1, 2, 2), data=[0.5, -1.0, 2.0, 3.25])],
        param_source=wf.SOURCE_EMBEDDED, output_names=["out"], operators=[conv, gemm],
        free_intermediates=True)
    return wf.image_model(body, input_depth=1, num_dims=[10, 20])


def main(argv):
    with open(argv[1], "wb") as f:
        f.write(fixture())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
