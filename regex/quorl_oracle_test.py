#!/usr/bin/python3
"""Checks leftmost-first matches and groups of Quorl against Python's re on generated patterns
of the syntax both share (bytes patterns, so classes and case folding are ASCII).

Repetitions apply only to patterns that cannot match the empty string, texts hold no newline,
and \B is not tried on the empty text: there the two engines legitimately differ (empty loops,
'$' before a final newline, Python's \B never matching an empty string).

Usage: quorl_oracle_test.py <quorl_oracle_tool>
"""
import random
import re
import subprocess
import sys

ATOMS = ["a", "b", "c", "[ab]", "[^a]", ".", "\\d", "\\w", "[a-c]", "x", "ab", "(?:ba)"]
EMPTY = ["\\b", "\\B", "^", "$", ""]


def solid(rng, depth):
    k = 0 if depth > 3 else rng.randrange(8)
    if k <= 2:
        return rng.choice(ATOMS)
    if k == 3:
        return "(" + solid(rng, depth + 1) + "|" + solid(rng, depth + 1) + ")"
    if k == 4:
        return "(" + solid(rng, depth + 1) + ")" + rng.choice(["+", "+?", "{1,2}", "{2}"])
    if k == 5:
        return "(?:" + solid(rng, depth + 1) + ")+"
    return solid(rng, depth + 1) + pattern(rng, depth + 1)


def pattern(rng, depth):
    k = 0 if depth > 3 else rng.randrange(8)
    if k <= 1:
        return solid(rng, depth + 1)
    if k == 2:
        return rng.choice(EMPTY)
    if k == 3:
        return pattern(rng, depth + 1) + pattern(rng, depth + 1)
    if k == 4:
        return "(" + pattern(rng, depth + 1) + "|" + pattern(rng, depth + 1) + ")"
    if k == 5:
        return "(" + solid(rng, depth + 1) + ")" + rng.choice(["*", "*?", "?", "??", "{0,2}"])
    if k == 6:
        return "(?i:" + pattern(rng, depth + 1) + ")"
    return "(?:" + solid(rng, depth + 1) + ")*"


def expect(pat, text):
    m = re.search(pat.encode(), text.encode())
    if m is None:
        return "-"
    spans = []
    for i in range(len(m.regs)):
        s, e = m.span(i)
        spans.append("~" if s < 0 else "%d,%d" % (s, e))
    return " ".join(spans)


def main():
    rng = random.Random(20261227)
    cases = []
    for _ in range(1500):
        pat = pattern(rng, 0)
        for _ in range(4):
            text = "".join(rng.choice("abcxAB1 -") for _ in range(rng.randrange(9)))
            if text or "\\B" not in pat:
                cases.append((pat, text))
    cases += [("a(b|bc)c", "abcc"), ("(a|ab)(c|bcd)(d*)", "abcd"), ("x*", "aaa"), ("", "")]

    lines = "".join("%s %s\n" % (p.encode().hex() or ".", t.encode().hex() or ".")
                    for p, t in cases)
    out = subprocess.run([sys.argv[1]], input=lines.encode(), stdout=subprocess.PIPE,
                         check=True).stdout.decode().splitlines()
    failures = 0
    for (pat, text), got in zip(cases, out):
        want = expect(pat, text)
        if got != want:
            failures += 1
            if failures <= 20:
                print("MISMATCH /%s/ on %r: got %s want %s" % (pat, text, got, want))
    if len(out) != len(cases):
        print("tool answered %d of %d cases" % (len(out), len(cases)))
        failures += 1
    print("%d cases, %d mismatches" % (len(cases), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
