"""Checks one drawn frame of the renderer against numpy, pixel by pixel.

Usage: renderer_oracle_test.py <renderer_oracle binary>

The photo's tiles are painted by image quadrant at every zoom (red, green / blue, yellow for
the left and right halves of the top and bottom). For each pixel numpy follows the ray from
the camera message (pose and perspective) into the photo's frame, through the equirectangular
panorama mapping, to its image position and so its quadrant; pixels within a margin of a
quadrant border are not compared.
"""
import math
import os
import subprocess
import sys

import numpy as np

# The observer pose matrix and the angle constants of the viewer math's own numpy check.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gl", "math"))
from viewer_math_oracle_test import DEG, DEG_F, pose  # noqa: E402
# Linear filtering of the root tile mixes colours up to about 0.02 from a border.
MARGIN = 0.04
COLOURS = {(False, False): (255, 0, 0), (True, False): (0, 255, 0),
           (False, True): (0, 0, 255), (True, True): (255, 255, 0)}


def main():
    run = subprocess.run([sys.argv[1]], capture_output=True, text=True)
    if run.returncode != 0:
        print("oracle program failed:", run.stderr)
        return 1
    pixels = []
    for line in run.stdout.splitlines():
        kind, *rest = line.split()
        v = [float(a) for a in rest]
        if kind == "camera":
            lng, lat, alt, heading, tilt, roll, width, height, fov = v
        elif kind == "pose":
            plng, plat, palt, pheading, ptilt, proll = v
        elif kind == "projection":
            sx, sy, ox, oy = v
        elif kind == "pixel":
            pixels.append(v)
    f32 = np.float32
    view = pose(lng * DEG, lat * DEG, alt, float(f32(heading) * DEG_F),
                float(f32(tilt) * DEG_F), float(f32(roll) * DEG_F))
    world_to_photo = pose(plng * DEG, plat * DEG, palt, pheading * DEG, (ptilt - 90) * DEG,
                          proll * DEG)
    f = 1 / math.tan(float(f32(fov) * DEG_F) / 2)
    aspect = width / height
    eye_to_photo = world_to_photo[:3, :3] @ np.linalg.inv(view)[:3, :3]
    checked, wrong, quadrants = 0, [], set()
    for x, y, r, g, b, a in pixels:
        nx, ny = (x + 0.5) / width * 2 - 1, (y + 0.5) / height * 2 - 1
        d = eye_to_photo @ np.array([nx * aspect / f, ny / f, -1.0])
        yaw = math.atan2(d[0], d[1])
        pitch = math.atan2(d[2], math.hypot(d[0], d[1]))
        u = ((yaw / (2 * math.pi) + 0.5) - ox) / sx % 1.0
        vv = ((-pitch / math.pi + 0.5) - oy) / sy
        near_border = (min(abs(u - 0.5), u, 1 - u) < MARGIN or abs(vv - 0.5) < MARGIN)
        if near_border:
            continue
        key = (u >= 0.5, vv >= 0.5)
        quadrants.add(key)
        checked += 1
        if max(abs(c - e) for c, e in zip((r, g, b), COLOURS[key])) > 8:
            wrong.append((x, y, (r, g, b), COLOURS[key], round(u, 3), round(vv, 3)))
    if checked < len(pixels) // 2 or len(quadrants) < 3:
        print("too few pixels compared:", checked, "quadrants", quadrants)
        return 1
    if wrong:
        print("%d of %d pixels differ, e.g." % (len(wrong), checked), wrong[:5])
        return 1
    print("%d pixels match numpy's prediction over %d quadrants" % (checked, len(quadrants)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
