#!/usr/bin/python3
"""Writes a frustum file of the paint tile store, independently of the library's writers.

Usage: write_frustum_file.py OUT ZOOM X Y LEVELS TILES_PER_GROUP [FORM]

LEVELS is a comma-separated list of zoom levels. Every tile's payload is "z/x/y". FORM is
"plain" (the default), "unpacked" (metadata lists written one tag per value, with group
sizes), or one of the broken forms in BROKEN_FORMS, each of which breaks one thing.
Standard library only.
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "wire"))
from wire_format import varint  # noqa: E402


def field_varint(number, value):
    return varint(number << 3) + varint(value)


def field_bytes(number, data):
    return varint((number << 3) | 2) + varint(len(data)) + data


def packed(number, values):
    return field_bytes(number, b"".join(varint(v) for v in values)) if values else b""


def unpacked(number, values):
    return b"".join(field_varint(number, v) for v in values)


def frustum_id(zoom, x, y, levels):
    root = field_varint(1, zoom) + field_varint(2, x) + field_varint(3, y)
    return field_bytes(1, root) + unpacked(2, levels)


# The Hilbert curve of face 0: child position of quadrant (i bit, j bit) per orientation, and
# the orientation change each position brings (bit 1 swaps i and j, bit 2 inverts both).
IJ_TO_POS = [[0, 1, 3, 2], [0, 3, 1, 2], [2, 3, 1, 0], [2, 1, 3, 0]]
POS_TO_ORIENTATION = [1, 0, 0, 3]
LEAF_LEVEL = 30


def hilbert_position(i, j, depth):
    """Position of leaf (i, j) among the 4^depth leaves of the face's corner cell."""
    orientation = 0
    position = 0
    for level in range(LEAF_LEVEL - 1, -1, -1):
        quadrant = (((i >> level) & 1) << 1) | ((j >> level) & 1)
        pos = IJ_TO_POS[orientation][quadrant]
        position = (position << 2) | pos
        orientation ^= POS_TO_ORIENTATION[pos]
    assert position < 4 ** depth
    return position


def tiles_in_order(zoom, x, y, levels):
    """Every tile (z, x, y) of the frustum in ordinal order, and the block sizes."""
    tiles, blocks = [], []
    for level in levels:
        if level < zoom:
            break
        d = level - zoom
        block = [None] * (4 ** d)
        for dx in range(2 ** d):
            for dy in range(2 ** d):
                block[hilbert_position(dx, dy, d)] = (level, x * 2 ** d + dx, y * 2 ** d + dy)
        tiles.extend(block)
        blocks.append(len(block))
    return tiles, blocks


def uniform_groups(blocks, per_group):
    sizes = []
    for count in blocks:
        start = 0
        while start < count:
            sizes.append(min(per_group, count - start))
            start += per_group
    return sizes


def record(group_bytes, stated_length=None, corrupt=False):
    deflated = zlib.compress(group_bytes, 9)
    if corrupt:
        deflated = deflated[:2] + bytes(b ^ 0x55 for b in deflated[2:])
    n = len(group_bytes) if stated_length is None else stated_length
    return varint(len(deflated)) + varint(n) + deflated


BROKEN_FORMS = {
    "short", "metadata_too_long", "metadata_unparsable", "zero_tiles_per_group",
    "huge_frustum", "range_negative", "range_beyond_file", "no_varints",
    "inflated_too_large", "bad_inflate", "wrong_length", "bad_group", "too_few_tiles",
    "sizes_past_total",
}


def build(zoom, x, y, levels, per_group, form):
    if form == "short":
        return b"\x00\x00\x00"
    if form == "huge_frustum":
        levels = [zoom + 16]
    tiles, blocks = tiles_in_order(zoom, x, y, levels) if form != "huge_frustum" else ([], [])
    sizes = uniform_groups(blocks, per_group)
    fid = frustum_id(zoom, x, y, levels)
    header = field_bytes(1, fid) + field_varint(2, per_group)
    out = bytearray(varint(len(header)) + header)
    offsets = []
    start = 0
    for g, size in enumerate(sizes):
        group_tiles = tiles[start:start + size]
        start += size
        if form == "too_few_tiles" and g == 1:
            group_tiles = group_tiles[:-1]
        group = b"".join(field_bytes(4, ("%d/%d/%d" % t).encode()) for t in group_tiles)
        if g == len(sizes) - 1:
            group += field_varint(5, 1)
        offsets.append(len(out))
        if g == 0 and form == "no_varints":
            out += b"\x80"
        elif g == 0 and form == "inflated_too_large":
            out += record(group, stated_length=(1 << 31))
        elif g == 0 and form == "bad_inflate":
            out += record(group, corrupt=True)
        elif g == 0 and form == "wrong_length":
            out += record(group, stated_length=len(group) + 1)
        elif g == 0 and form == "bad_group":
            out += record(b"\x22\x7f")
        else:
            out += record(group)
    offsets.append(len(out))
    if form == "range_negative":
        offsets[1] = offsets[0] - 1
    if form == "range_beyond_file":
        offsets[1] = len(out) + 1000
    stored_per_group = 0 if form == "zero_tiles_per_group" else per_group
    if form == "sizes_past_total":
        sizes = sizes + [5]
    lists = (unpacked(2, offsets) + unpacked(5, sizes) if form == "unpacked"
             else packed(2, offsets) + (packed(5, sizes) if form == "sizes_past_total" else b""))
    metadata = field_varint(1, stored_per_group) + lists + field_bytes(4, fid)
    if form == "metadata_unparsable":
        metadata = b"\x0a\x7f"
    out += metadata
    length = len(metadata) + (len(out) + 10 if form == "metadata_too_long" else 0)
    out += struct.pack("<I", length)
    return bytes(out)


def main(argv):
    out, zoom, x, y, levels, per_group = argv[1:7]
    form = argv[7] if len(argv) > 7 else "plain"
    if form not in BROKEN_FORMS | {"plain", "unpacked"}:
        sys.exit("unknown form " + form)
    level_list = [int(v) for v in levels.split(",") if v]
    with open(out, "wb") as f:
        f.write(build(int(zoom), int(x), int(y), level_list, int(per_group), form))


if __name__ == "__main__":
    main(sys.argv)
