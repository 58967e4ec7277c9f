#!/usr/bin/python3
"""Writes numpy's float16 to float32 conversion of every 16-bit pattern, in order, as 65,536
little-endian float32 values: the oracle of the engine's HALF_FLOAT loading.

  half_table.py OUT
"""

import sys

import numpy as np


def main(argv):
    halves = np.arange(65536, dtype="<u2").view("<f2")
    with open(argv[1], "wb") as f:
        f.write(halves.astype("<f4").tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
