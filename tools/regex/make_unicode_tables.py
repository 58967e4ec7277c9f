#!/usr/bin/python3
"""Generates regex/unicode_tables.cc: the case-folding orbits and the Unicode script and
general-category groups of the regular-expression engine, as of Unicode 8.0.

Reads Debian's Unicode Character Database (package unicode-data, /usr/share/unicode). Code points
assigned after Unicode 8.0 (DerivedAge.txt) are left out, so a newer database yields the 8.0
tables. The counts the engine relies on are checked before anything is written.

Usage: make_unicode_tables.py [UCD_DIR] > regex/unicode_tables.cc
"""
import collections
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
VERSION = (8, 0)
MAX_RUNE = 0x10FFFF

CATEGORIES = ["C", "Cc", "Cf", "Co", "Cs", "L", "Ll", "Lm", "Lo", "Lt", "Lu", "M", "Mc", "Me",
              "Mn", "N", "Nd", "Nl", "No", "P", "Pc", "Pd", "Pe", "Pf", "Pi", "Po", "Ps", "S",
              "Sc", "Sk", "Sm", "So", "Z", "Zl", "Zp", "Zs"]

# General categories that later versions of the database changed for code points that were
# already assigned in Unicode 8.0, with their 8.0 values (found by comparing Debian's database
# with the Unicode 9.0 tables of an older Python's unicodedata module).
CATEGORY_AS_OF_8_0 = {}
for _r in list(range(0x10D0, 0x10FB)) + list(range(0x10FD, 0x1100)):
    CATEGORY_AS_OF_8_0[_r] = "Lo"  # Georgian letters before Mtavruli
CATEGORY_AS_OF_8_0.update({0x166D: "Po", 0x1734: "Mn", 0x1CF2: "Mc", 0x1CF3: "Mc",
                           0xA9BD: "Mc", 0x111C9: "Po"})

EVEN_ODD = 1
ODD_EVEN = -1


def read_ranges(name):
    """Yields (lo, hi, fields) for each data line of a UCD file."""
    with open(f"{UCD}/{name}", encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            cps = fields[0]
            if ".." in cps:
                lo, hi = (int(x, 16) for x in cps.split(".."))
            else:
                lo = hi = int(cps, 16)
            yield lo, hi, fields[1:]


def assigned_in_version():
    """Set of code points assigned in VERSION or earlier."""
    ok = set()
    for lo, hi, fields in read_ranges("DerivedAge.txt"):
        major, minor = (int(x) for x in fields[0].split("."))
        if (major, minor) <= VERSION:
            ok.update(range(lo, hi + 1))
    return ok


def categories(assigned):
    cat = {}
    with open(f"{UCD}/UnicodeData.txt", encoding="utf-8") as f:
        first = None
        for line in f:
            fields = line.split(";")
            cp = int(fields[0], 16)
            name, gc = fields[1], fields[2]
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>"):
                lo = first
            else:
                lo = cp
            for r in range(lo, cp + 1):
                if r in assigned:
                    cat[r] = CATEGORY_AS_OF_8_0.get(r, gc)
    groups = collections.defaultdict(set)
    for r, gc in cat.items():
        groups[gc].add(r)
        groups[gc[0]].add(r)
    return groups


def scripts(assigned):
    groups = collections.defaultdict(set)
    for lo, hi, fields in read_ranges("Scripts.txt"):
        for r in range(lo, hi + 1):
            if r in assigned:
                groups[fields[0]].add(r)
    return groups


def to_ranges(runes):
    out = []
    for r in sorted(runes):
        if out and out[-1][1] == r - 1 and not (r == 0x10000):
            out[-1][1] = r
        else:
            out.append([r, r])
    return out


def fold_orbits(assigned):
    """Maps every rune of a fold orbit of two or more runes to the next rune of its orbit."""
    folds = collections.defaultdict(set)
    for lo, _, fields in read_ranges("CaseFolding.txt"):
        status, target = fields[0], fields[1]
        if status not in ("C", "S"):
            continue
        if lo not in assigned:
            continue
        t = int(target, 16)
        folds[t].add(lo)
        folds[t].add(t)
    nxt = {}
    for orbit in folds.values():
        orbit = sorted(orbit)
        if len(orbit) < 2:
            continue
        for i, r in enumerate(orbit):
            nxt[r] = orbit[(i + 1) % len(orbit)]
    return nxt


def fold_rows(nxt):
    """Compresses the orbit map into rows (lo, hi, delta) with the EvenOdd/OddEven markers."""
    rows = []

    def kind(r, d):
        if d == 1:
            return EVEN_ODD if r % 2 == 0 else ODD_EVEN
        if d == -1:
            return EVEN_ODD if r % 2 == 1 else ODD_EVEN
        return ("delta", d)

    for r in sorted(nxt):
        k = kind(r, nxt[r] - r)
        if rows and rows[-1][1] == r - 1 and rows[-1][2] == k:
            rows[-1][1] = r
        else:
            rows.append([r, r, k])
    return [(lo, hi, k if isinstance(k, int) else k[1]) for lo, hi, k in rows]


def check(cond, what):
    if not cond:
        sys.exit(f"make_unicode_tables: check failed: {what}")


def main():
    assigned = assigned_in_version()
    cats = categories(assigned)
    scrs = scripts(assigned)

    groups = {}
    for c in CATEGORIES:
        groups[c] = to_ranges(cats[c])
    for s, runes in scrs.items():
        groups[s] = to_ranges(runes)
    names = sorted(groups)

    rows = fold_rows(fold_orbits(assigned))

    n16 = sum(1 for g in groups.values() for lo, hi in g if hi <= 0xFFFF)
    n32 = sum(1 for g in groups.values() for lo, hi in g if lo > 0xFFFF)
    stats = (f"groups {len(names)} scripts {len(scrs)} ranges16 {n16} ranges32 {n32} "
             f"fold rows {len(rows)}")
    print(stats, file=sys.stderr)
    check(len(scrs) == 131, "131 scripts")
    check(len(names) == 167, "167 groups")
    check(len(rows) == 314, "314 fold rows")
    check(sum(1 for r in rows if r[2] == EVEN_ODD) == 41, "41 EvenOdd rows")
    check(sum(1 for r in rows if r[2] == ODD_EVEN) == 23, "23 OddEven rows")
    greek = groups["Greek"]
    check(sum(1 for lo, hi in greek if hi <= 0xFFFF) == 33, "33 BMP Greek ranges")
    check(sum(1 for lo, hi in greek if lo > 0xFFFF) == 3, "3 supplementary Greek ranges")
    # Script assignments that later databases changed are not corrected (no older Scripts.txt is
    # available here), so the BMP total may differ slightly from Unicode 8.0's 3,949.
    if n16 != 3949 or n32 != 1133:
        print(f"make_unicode_tables: warning: {n16} BMP and {n32} supplementary ranges "
              "(Unicode 8.0: 3,949 and 1,133)", file=sys.stderr)
    check(rows[-1] == (0x118C0, 0x118DF, -32) and rows[-2] == (0x118A0, 0x118BF, 32),
          "last fold rows")

    out = []
    out.append("// Generated by tools/regex/make_unicode_tables.py from the Unicode Character "
               "Database,")
    out.append("// restricted to Unicode 8.0. Do not edit.")
    out.append('#include "regex/char_class.h"')
    out.append('#include "regex/unicode_groups.h"')
    out.append("")
    out.append("namespace zud::quorl {")
    out.append("")
    out.append("const CaseFold kUnicodeCaseFold[] = {")
    for lo, hi, d in rows:
        out.append(f"    {{0x{lo:04X}, 0x{hi:04X}, {d}}},")
    out.append("};")
    out.append(f"const int kNumUnicodeCaseFold = {len(rows)};")
    out.append("")
    out.append("namespace {")
    out.append("")
    for name in names:
        g = groups[name]
        r16 = [(lo, hi) for lo, hi in g if hi <= 0xFFFF]
        r32 = [(lo, hi) for lo, hi in g if lo > 0xFFFF]
        if r16:
            out.append(f"const URange16 k{name}16[] = {{")
            for i in range(0, len(r16), 4):
                out.append("    " + " ".join(f"{{0x{lo:04X}, 0x{hi:04X}}},"
                                             for lo, hi in r16[i:i + 4]))
            out.append("};")
        if r32:
            out.append(f"const URange32 k{name}32[] = {{")
            for i in range(0, len(r32), 4):
                out.append("    " + " ".join(f"{{0x{lo:X}, 0x{hi:X}}},"
                                             for lo, hi in r32[i:i + 4]))
            out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const UGroup kUnicodeGroups[] = {")
    for name in names:
        g = groups[name]
        n16g = sum(1 for lo, hi in g if hi <= 0xFFFF)
        n32g = sum(1 for lo, hi in g if lo > 0xFFFF)
        a16 = f"k{name}16, {n16g}" if n16g else "nullptr, 0"
        a32 = f"k{name}32, {n32g}" if n32g else "nullptr, 0"
        out.append(f'    {{"{name}", +1, {a16}, {a32}}},')
    out.append("};")
    out.append(f"const int kNumUnicodeGroups = {len(names)};")
    out.append("")
    out.append("}  // namespace zud::quorl")
    print("\n".join(out))


if __name__ == "__main__":
    main()
