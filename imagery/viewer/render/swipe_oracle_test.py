"""Recomputes the throws of SwipeImpl::DragEnded with Python's math.

Usage: swipe_oracle_test.py <swipe_oracle binary>

The camera starts on photo c, the photo on display, and is thrown straight along the rail to
b; every throw here stops before b, so the landing point is D along the edge of length L.
"""
import math
import subprocess
import sys

# The earth-centred points of the rail order check beside this script.
from rail_set_oracle_test import world

MIN_SPEED = 0.8250000000000001
DECAY = 3.0
STOP_SPEED = 0.55


def expected_throw(speed, length):
    v = max(speed, MIN_SPEED)
    duration = -math.log(STOP_SPEED / v) / DECAY
    distance = (v / DECAY) * (1 - math.exp(-DECAY * duration))
    if speed > 1e-6:
        s = distance / length
        final = "b" if s > 0.05 else "c"  # the throw starts on the photo on display
        over = (s - 1) * length if final == "b" else s * length
    else:
        final, over = "c", 0.0  # no direction: nothing moves, nothing is left over
    landing = distance - over
    decay, eases = DECAY, True
    if landing > 0:
        decay = (v - STOP_SPEED) / landing
        retimed = -math.log(STOP_SPEED / v) / decay
        if speed > 0 and 0.5 * duration < retimed < 2 * duration:
            duration, eases = retimed, False
        else:
            duration = max(duration, 0.875)
    return v, decay, duration, eases, final


def main():
    run = subprocess.run([sys.argv[1]], capture_output=True, text=True)
    if run.returncode != 0:
        print("oracle program failed:", run.stderr)
        return 1
    failures, count = [], 0
    for line in run.stdout.splitlines():
        kind, *rest = line.split()
        if kind == "edge":
            clng, clat, blng, blat, alt = map(float, rest)
            length = math.dist(world(clng, clat, alt), world(blng, blat, alt))
            continue
        speed, v, decay, duration = map(float, rest[:4])
        eases, final = rest[4] == "1", rest[5]
        want = expected_throw(speed, length)
        got = (v, decay, duration, eases, final)
        count += 1
        ok = (all(math.isclose(g, w, rel_tol=1e-6) for g, w in zip(got[:3], want[:3]))
              and got[3:] == want[3:])
        if not ok:
            failures.append((speed, got, want))
    if failures or count == 0:
        for speed, got, want in failures:
            print("speed", speed, "got", got, "want", want)
        return 1
    print("%d throws match Python's math" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
