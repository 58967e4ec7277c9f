#!/usr/bin/python3
"""Checks the base64 and base32 coders against Python's base64 module on random inputs.

Usage: escaping_oracle_test.py <escaping_oracle_tool>
"""
import base64
import random
import subprocess
import sys


def main():
    rng = random.Random(20261227)
    inputs = [bytes(rng.randrange(256) for _ in range(rng.randrange(40))) for _ in range(400)]
    inputs += [b"", b"\x00", b"\xff" * 7]

    commands, expected = [], []
    for data in inputs:
        commands.append("E " + data.hex())
        standard = base64.b64encode(data).decode()
        web_safe = base64.urlsafe_b64encode(data).decode().rstrip("=")
        base32 = base64.b32encode(data).decode()
        expected.append("[%s] [%s] [%s]" % (standard, web_safe, base32))

    # Decoding: the oracle's URL-safe text, with or without padding, '.' as padding and blanks
    # anywhere, must give the bytes back; a text whose length leaves one character over fails.
    for data in inputs:
        text = base64.urlsafe_b64encode(data).decode()
        form = rng.randrange(4)
        if form == 1:
            text = text.rstrip("=")
        elif form == 2:
            text = text.replace("=", ".")
        elif form == 3:
            pos = rng.randrange(len(text) + 1)
            text = text[:pos] + rng.choice(" \t\n\r\f\v") + text[pos:]
        commands.append("D " + text.encode().hex())
        expected.append("ok " + data.hex())
        core = "".join(text.rstrip("=.").split())
        if core and len(core) % 4 == 0:
            dangling = core + "A"
            commands.append("D " + dangling.encode().hex())
            expected.append("fail")
        if data:
            standard_only = base64.b64encode(data).decode()
            if "+" in standard_only or "/" in standard_only:
                commands.append("D " + standard_only.encode().hex())
                expected.append("fail")

    result = subprocess.run([sys.argv[1]], input="\n".join(commands) + "\n",
                            capture_output=True, text=True, check=True)
    got = result.stdout.splitlines()
    failed = 0
    for command, want, have in zip(commands, expected, got):
        if want != have:
            failed += 1
            if failed <= 10:
                print("MISMATCH %s: want %s, got %s" % (command, want, have))
    if len(got) != len(expected):
        print("tool answered %d lines for %d commands" % (len(got), len(expected)))
        failed += 1
    passed = len(expected) - failed
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
