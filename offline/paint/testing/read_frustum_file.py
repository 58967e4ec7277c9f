#!/usr/bin/python3
"""Reads a plain frustum file of the paint tile store, independently of the library's readers.

Usage: read_frustum_file.py FILE

Prints the metadata's group_offsets and group_sizes, then for every group with a record its
number and its tiles' bytes ("-" for an empty tile), one line each:

  offsets 17 35 67
  sizes 1 4
  group 1 11/10/14 11/11/14 11/11/15 11/10/15

Standard library only.
"""

import struct
import sys
import zlib


def read_varint(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def fields(data):
    """(number, wire type, value) of every field of a message."""
    pos = 0
    while pos < len(data):
        key, pos = read_varint(data, pos)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, pos = read_varint(data, pos)
        elif wire == 2:
            length, pos = read_varint(data, pos)
            value, pos = data[pos:pos + length], pos + length
        else:
            raise ValueError("wire type %d" % wire)
        yield number, wire, value


def int_list(values, wire, value):
    if wire == 0:
        values.append(value)
    else:
        pos = 0
        while pos < len(value):
            v, pos = read_varint(value, pos)
            values.append(v)


def main(path):
    data = open(path, "rb").read()
    (length,) = struct.unpack("<I", data[-4:])
    metadata = data[-4 - length:-4]
    offsets, sizes = [], []
    for number, wire, value in fields(metadata):
        if number == 2:
            int_list(offsets, wire, value)
        elif number == 5:
            int_list(sizes, wire, value)
    print(" ".join(["offsets"] + [str(v) for v in offsets]))
    print(" ".join(["sizes"] + [str(v) for v in sizes]))
    for g in range(len(offsets) - 1):
        begin, end = offsets[g], offsets[g + 1]
        if begin == end:
            continue
        deflated_length, pos = read_varint(data, begin)
        size, pos = read_varint(data, pos)
        assert pos + deflated_length == end, "record length"
        group = zlib.decompress(data[pos:end])
        assert len(group) == size, "inflated length"
        tiles = [v.decode("latin-1") or "-" for n, _, v in fields(group) if n == 4]
        print(" ".join(["group", str(g)] + tiles))


if __name__ == "__main__":
    main(sys.argv[1])
