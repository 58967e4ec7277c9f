"""Writer of the neural-network engine's model format, for tests and fixtures.

Encodes calyxen.wharle messages in the protocol-buffer wire format directly, without the
message generator: fields in field-number order, TensorProto.data as one packed run, every
other repeated number one tag per value, layer parameters as OperatorProto extensions after
the regular fields. What it writes is what the library's own classes write for the same
content, so tests can compare bytes both ways. Python 3 with numpy.
"""

import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wire"))
from wire_format import tag, varint  # noqa: E402

# Extension numbers of the layer parameter messages on OperatorProto.
EXTENSIONS = {
    "OutputShapeParam": 76096650,
    "DepthConcatParam": 76197318,
    "DepthSplitParam": 85919150,
    "Local2DConnection": 66070909,
    "LocalRespNormParam": 66070951,
    "SoftmaxActivationParam": 74101090,
    "DepthwiseMaxParam": 74877767,
    "GemmParam": 85355879,
    "LSTMParam": 78123273,
    "InterpParam": 79077767,
    "BatchNormalizationParam": 93265411,
    "DepthwiseConvParam": 37961023,
}

RAW_FLOAT, SCALED_INT8, HALF_FLOAT = 0, 1, 2
SOURCE_NONE, SOURCE_EMBEDDED, SOURCE_TENSOR_PACK = 1, 2, 3
PADDING_VALID, PADDING_SAME, PADDING_EXPLICIT = 1, 2, 3

_VARINT, _FIXED32, _LENGTH = 0, 5, 2


def int_field(number, value):
    return b"" if value is None else tag(number, _VARINT) + varint(int(value))


def bool_field(number, value):
    return b"" if value is None else tag(number, _VARINT) + varint(1 if value else 0)


def float_field(number, value):
    return b"" if value is None else tag(number, _FIXED32) + np.float32(value).tobytes()


def bytes_field(number, value):
    if value is None:
        return b""
    if isinstance(value, str):
        value = value.encode("utf-8")
    return tag(number, _LENGTH) + varint(len(value)) + value


def message_field(number, body):
    return b"" if body is None else bytes_field(number, body)


def repeated(encode, number, values):
    return b"".join(encode(number, v) for v in (values or ()))


def packed_floats(number, values):
    if values is None or len(values) == 0:
        return b""
    return bytes_field(number, np.asarray(values, dtype="<f4").tobytes())


def tensor(name=None, shape=None, data=None, encoding=None, scale=None, compressed=None):
    """A TensorProto; shape is (batch, height, width, depth), any entry None to leave out."""
    shape = shape or (None, None, None, None)
    return b"".join([
        int_field(1, shape[0]), int_field(2, shape[1]), int_field(3, shape[2]),
        int_field(4, shape[3]), packed_floats(5, data), int_field(6, encoding),
        float_field(7, scale), bytes_field(8, compressed), bytes_field(9, name),
    ])


def half_floats(values):
    """HALF_FLOAT compressed data: little-endian IEEE 754 halves."""
    return np.asarray(values, dtype="<f2").tobytes()


def scaled_int8(values):
    return np.asarray(values, dtype=np.int8).tobytes()


def local_2d_connection(ksize=None, stride=None, padding_mode=None, padding=None,
                        kheight=None, kwidth=None):
    return b"".join([int_field(1, ksize), int_field(2, stride), int_field(3, padding_mode),
                     int_field(4, padding), int_field(5, kheight), int_field(6, kwidth)])


def single_int_param(value):
    """The body of a parameter message whose only field 1 is an int32 or bool."""
    return int_field(1, value)


def operator(op_type, inputs=(), outputs=(), params=None, input_min=None, input_max=None,
             output_min=None, output_max=None, sliced_ranges=None):
    """An OperatorProto; params maps parameter message names to their encoded bodies."""
    extensions = sorted((EXTENSIONS[name], body) for name, body in (params or {}).items())
    return b"".join([
        bytes_field(1, op_type), repeated(bytes_field, 2, inputs),
        repeated(bytes_field, 3, outputs), repeated(float_field, 4, input_min),
        repeated(float_field, 5, input_max), repeated(float_field, 6, output_min),
        repeated(float_field, 7, output_max), message_field(8, sliced_ranges),
    ] + [message_field(number, body) for number, body in extensions])


def graph(input_names=(), param_names=(), tensor_pack_path=None, params=(), param_source=None,
          output_names=(), operators=(), rnn_init_states=(), free_intermediates=None):
    """A ComputeGraphProto: the model file's content."""
    return b"".join([
        repeated(bytes_field, 1, input_names), repeated(bytes_field, 2, param_names),
        bytes_field(3, tensor_pack_path), repeated(message_field, 4, params),
        int_field(5, param_source), repeated(bytes_field, 6, output_names),
        repeated(message_field, 7, operators), repeated(message_field, 8, rnn_init_states),
        bool_field(9, free_intermediates),
    ])


def image_model(graph_body=None, resize_width=None, resize_height=None, input_width=None,
                input_height=None, mean=None, scale=None, input_depth=None, center_crop=None,
                num_dims=()):
    return b"".join([
        message_field(1, graph_body), int_field(2, resize_width), int_field(3, resize_height),
        int_field(4, input_width), int_field(5, input_height), float_field(6, mean),
        float_field(7, scale), int_field(8, input_depth), bool_field(9, center_crop),
        repeated(int_field, 10, num_dims),
    ])


# ---- tensor packs -------------------------------------------------------------------------
TENSOR_PACK_MAGIC = 0xD54D78D841B48D48
TENSOR_MAGIC = 0x858A2B79


def tensor_pack(entries):
    """A tensor pack file: entries are (name, array of shape (b, h, w, d)) in order. Each
    entry's data starts at the next file offset that is a multiple of 16."""
    out = bytearray(struct.pack("<QI", TENSOR_PACK_MAGIC, len(entries)))
    for name, values in entries:
        values = np.asarray(values, dtype="<f4")
        if values.ndim != 4:
            raise ValueError("tensor pack entries are 4-dimensional")
        name = name.encode("utf-8") if isinstance(name, str) else name
        data = values.tobytes()
        out += struct.pack("<7I", TENSOR_MAGIC, len(name), len(data), *values.shape)
        out += name
        out += b"\0" * (-len(out) % 16)
        out += data
    return bytes(out)
