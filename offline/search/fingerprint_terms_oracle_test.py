#!/usr/bin/python3
"""FingerprintBucketTerms against a transcription of the bucket rule in unsigned 64-bit
arithmetic: random fingerprints, the edges of the bucket count and of 64 bits, and 2^63,
which every odd multiple leaves unchanged so that all nine tries give the first bucket.

Usage: fingerprint_terms_oracle_test.py <fingerprint_terms_tool>
"""
import random
import subprocess
import sys

MASK = (1 << 64) - 1
BUCKETS = 2251
XOR = 0x1f78a4f3d9b2a95c


def bucket(v):
    return (v ^ XOR) % BUCKETS


def terms(f):
    first = bucket(f)
    for k in range(3, 20, 2):
        second = bucket((k * f) & MASK)
        if second != first:
            return ['%x' % first, '%x' % second]
    return ['%x' % f]


def main():
    rng = random.Random(79)
    values = [0, 1, 2, 2250, 2251, 2252, 1 << 32, 1 << 63, MASK, MASK - 1]
    values += [rng.getrandbits(64) for _ in range(3000)]
    values += [rng.getrandbits(16) for _ in range(500)]
    out = subprocess.run([sys.argv[1]], input=''.join('%d\n' % v for v in values),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    if len(out) != len(values):
        print('expected %d lines, got %d' % (len(values), len(out)))
        return 1
    if terms(1 << 63) != ['%x' % (1 << 63)]:
        print('2^63 should keep its first bucket under every odd multiple')
        return 1
    failures = 0
    for value, line in zip(values, out):
        want = ' '.join(terms(value))
        if line != want:
            failures += 1
            if failures <= 10:
                print('fingerprint %d: got "%s", want "%s"' % (value, line, want))
    print('%d fingerprints, %d mismatches' % (len(values), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
