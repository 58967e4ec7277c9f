"""The message wire format's building blocks for the build-time Python tools: base-128 varints,
field tags and length-delimited fields."""

VARINT = 0
FIXED64 = 1
LENGTH_DELIMITED = 2
FIXED32 = 5


def varint(value):
    """Base-128 varint; negative numbers as their 64-bit two's complement (ten bytes)."""
    value &= (1 << 64) - 1
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def tag(number, wire_type):
    return varint((number << 3) | wire_type)


def length_delimited(number, payload):
    return tag(number, LENGTH_DELIMITED) + varint(len(payload)) + payload
