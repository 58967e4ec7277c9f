"""Readers of the Unicode Character Database files that Debian's unicode-data package installs
(/usr/share/unicode), with the filter to an older Unicode version that our tables follow.

A character belongs to version V when DerivedAge.txt gives it an age of V or earlier.
"""
import os

DEFAULT_DIR = "/usr/share/unicode"


def _fields(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(";")]


def _code_range(text):
    if ".." in text:
        lo, hi = text.split("..")
        return int(lo, 16), int(hi, 16)
    return int(text, 16), int(text, 16)


def ages(ucd_dir):
    """Maps every assigned code point to its age as a (major, minor) tuple."""
    result = {}
    for cps, age in _fields(os.path.join(ucd_dir, "DerivedAge.txt")):
        lo, hi = _code_range(cps)
        version = tuple(int(x) for x in age.split("."))
        for cp in range(lo, hi + 1):
            result[cp] = version
    return result


def unicode_data(ucd_dir):
    """Yields (code point, fields) for every code point of UnicodeData.txt, expanding the
    "<..., First>" / "<..., Last>" ranges."""
    first = None
    with open(os.path.join(ucd_dir, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            if fields[1].endswith(", First>"):
                first = cp
                continue
            if fields[1].endswith(", Last>"):
                for c in range(first, cp + 1):
                    yield c, fields
                first = None
                continue
            yield cp, fields


def categories(ucd_dir, version):
    """General category of every code point assigned in `version`."""
    age = ages(ucd_dir)
    return {cp: f[2] for cp, f in unicode_data(ucd_dir) if cp in age and age[cp] <= version}
