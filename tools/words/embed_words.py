#!/usr/bin/python3
"""Compiles the query's built-in word lists into labelled tries embedded in a C++ source.

A word list has one word per line, "<word>\\t<constraint> [<constraint> ...]"; blank lines and
comment lines ("#" then a blank, or "#" alone) are skipped, so "#" itself can be a word. A
special-word list ("--kind special") has constraints "<country>/<street language>/<position>",
the position "before", "after" or "both"; a stopword list ("--kind stopword") has constraints
"<country>/<language>". "-" stands for an empty code.

Each word's constraints become a serialized constraint set (lumo_zud_offline.search.
SpecialWordConstraintSetProto or StopwordConstraintSetProto, fields in number order, only the
set ones), the value of the word in a labelled trie (the layout of
offline/search/index/labelled_trie_dictionary.h). The output defines, per list, a byte array
and its size. Python 3 standard library only.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wire"))
from wire_format import varint  # noqa: E402

POSITIONS = {"before": (True, False), "after": (False, True), "both": (True, True)}


class WordListError(Exception):
    pass


# --- serialized constraint sets ------------------------------------------------------------

def _string_field(number, text):
    data = text.encode("utf-8")
    return varint(number << 3 | 2) + varint(len(data)) + data


def _bool_field(number, value):
    return varint(number << 3) + varint(1 if value else 0)


def special_constraint_set(constraints):
    """constraints: (country, street language, before, after) tuples."""
    out = b""
    for country, language, before, after in constraints:
        body = b""
        if country:
            body += _string_field(1, country)
        if language:
            body += _string_field(2, language)
        body += _bool_field(3, before) + _bool_field(4, after)
        out += varint(1 << 3 | 2) + varint(len(body)) + body
    return out


def stopword_constraint_set(constraints):
    """constraints: (country, language) pairs."""
    out = b""
    for country, language in constraints:
        body = b""
        if country:
            body += _string_field(1, country)
        if language:
            body += _string_field(2, language)
        out += varint(1 << 3 | 2) + varint(len(body)) + body
    return out


# --- labelled trie ---------------------------------------------------------------------------

class Bits:
    """A bit stream filled from bit 0 of its first byte upward."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def write(self, value, n):
        self.value |= (value & ((1 << n) - 1)) << self.count
        self.count += n

    def gamma(self, v):
        assert v >= 1
        k = v.bit_length() - 1
        self.write(0, k)
        self.write(1, 1)
        self.write(v, k)

    def append(self, other):
        self.value |= other.value << self.count
        self.count += other.count

    def to_bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def _encode_node(terms, depth):
    """terms: sorted (word bytes, value bytes) sharing their first `depth` bytes."""
    bits = Bits()
    values = b""
    i = 0
    own = None
    if terms and len(terms[0][0]) == depth:
        own = terms[0][1]
        i = 1
    children = []
    while i < len(terms):
        first = terms[i][0][depth]
        j = i
        while j < len(terms) and terms[j][0][depth] == first:
            j += 1
        group = terms[i:j]
        common = min(len(t[0]) for t in group)
        for t in group:
            n = depth
            while n < common and t[0][n] == group[0][0][n]:
                n += 1
            common = n
        children.append((group[0][0][depth:common], _encode_node(group, common)))
        i = j
    bits.gamma(1 if own is None else len(own) + 2)
    if own is not None:
        values += own
    bits.gamma(len(children) + 1)
    for index, (label, (child_bits, child_values)) in enumerate(children):
        bits.gamma(len(label))
        for byte in label:
            bits.write(byte, 8)
        if index + 1 < len(children):
            bits.gamma(child_bits.count)
            bits.gamma(len(child_values) + 1)
    for _, (child_bits, child_values) in children:
        bits.append(child_bits)
        values += child_values
    return bits, values


def _prefix_varint32(value):
    if value < 1 << 7:
        return bytes([value])
    if value < 1 << 14:
        return bytes([0x80 | (value & 0x3F), (value >> 6) & 0xFF])
    if value < 1 << 21:
        return bytes([0xC0 | (value & 0x1F), (value >> 5) & 0xFF, (value >> 13) & 0xFF])
    if value < 1 << 28:
        return bytes([0xE0 | (value & 0x0F), (value >> 4) & 0xFF, (value >> 12) & 0xFF,
                      (value >> 20) & 0xFF])
    return bytes([0xFF]) + value.to_bytes(4, "little")


def labelled_trie(words):
    """words: dict of word bytes -> value bytes."""
    bits, values = _encode_node(sorted(words.items()), 0)
    return _prefix_varint32(len(values)) + values + bits.to_bytes()


# --- word lists ------------------------------------------------------------------------------

def _code(text):
    return "" if text == "-" else text


def read_word_list(path, kind):
    """The list's words (UTF-8 bytes) -> serialized constraint sets."""
    words = {}
    with open(path, "rb") as f:
        data = f.read()
    for number, raw in enumerate(data.split(b"\n"), 1):
        try:
            line = raw.decode("utf-8").rstrip("\r")
        except UnicodeDecodeError:
            raise WordListError("%s:%d: invalid UTF-8" % (path, number))
        if not line.strip() or line == "#" or line.startswith("# "):
            continue
        if "\t" not in line:
            raise WordListError("%s:%d: no tab after the word" % (path, number))
        word, rest = line.split("\t", 1)
        if not word:
            raise WordListError("%s:%d: empty word" % (path, number))
        constraints = []
        for item in rest.split():
            parts = item.split("/")
            if kind == "special":
                if len(parts) != 3 or parts[2] not in POSITIONS:
                    raise WordListError("%s:%d: bad constraint %r" % (path, number, item))
                constraints.append((_code(parts[0]), _code(parts[1])) + POSITIONS[parts[2]])
            else:
                if len(parts) != 2:
                    raise WordListError("%s:%d: bad constraint %r" % (path, number, item))
                constraints.append((_code(parts[0]), _code(parts[1])))
        if not constraints:
            raise WordListError("%s:%d: no constraint" % (path, number))
        key = word.encode("utf-8")
        if key in words:
            raise WordListError("%s:%d: %r listed twice" % (path, number, word))
        words[key] = (special_constraint_set(constraints) if kind == "special"
                      else stopword_constraint_set(constraints))
    return words


def _array(name, data):
    lines = ["extern const unsigned char %s[] = {" % name]
    for i in range(0, len(data), 16):
        lines.append("  " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    if not data:
        lines.append("  0,")
    lines.append("};")
    lines.append("extern const size_t %sSize = %d;" % (name, len(data)))
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="append", nargs=3, metavar=("NAME", "KIND", "PATH"),
                        required=True, help="array name, special or stopword, word list")
    parser.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    parts = ["// Generated by tools/words/embed_words.py from the word lists; do not edit.",
             "#include <cstddef>", "", "namespace zud {", ""]
    try:
        for name, kind, path in args.list:
            if kind not in ("special", "stopword"):
                raise WordListError("%s: unknown kind %r" % (path, kind))
            parts.append(_array(name, labelled_trie(read_word_list(path, kind))))
            parts.append("")
    except (WordListError, OSError) as e:
        sys.stderr.write("embed_words: %s\n" % e)
        return 1
    parts.append("}  // namespace zud")
    with open(args.output, "w") as f:
        f.write("\n".join(parts) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
