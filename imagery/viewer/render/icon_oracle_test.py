"""Checks where the icon renderer drew each icon: runs the case printer given as argv[1],
projects every icon's anchor through its camera with numpy (the pose and projection of the
viewer math oracle) and expects the covered pixels to be the scaled image centred on the
projected point. Run with Debian's /usr/bin/python3."""
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'gl', 'math'))
import viewer_math_oracle_test as vm  # noqa: E402


def world(lng, lat, alt):
    r = alt + vm.R
    lam, phi = lng * vm.DEG, lat * vm.DEG
    return np.array([r * math.cos(phi) * math.cos(lam), r * math.cos(phi) * math.sin(lam),
                     r * math.sin(phi), 1.0])


def view_projection(lng, lat, alt, heading, tilt, roll, fov, width, height):
    f32 = np.float32
    h = float(f32(heading) * vm.DEG_F)
    t = float(f32(min(max(f32(tilt), f32(0)), f32(180))) * vm.DEG_F)
    r = float(f32(roll) * vm.DEG_F)
    view = vm.pose(lng * vm.DEG, lat * vm.DEG, alt, h, t, r)
    fov = min(max(f32(fov), f32(1)), f32(179))
    x = float(fov * vm.DEG_F) / 2
    near, far = 0.001, 1000.0
    f = math.cos(x) / math.sin(x)
    projection = np.zeros((4, 4))
    projection[0, 0] = f / (width / height)
    projection[1, 1] = f
    projection[2, 2] = -(far + near) / (far - near)
    projection[3, 2] = -1
    projection[2, 3] = -(2 * near * far) / (far - near)
    return projection @ view


def check(v):
    lng, lat, alt, heading, tilt, roll, fov, width, height = v[:9]
    icon_lat, icon_lng, icon_alt, image_w, image_h, scale = v[9:15]
    box = v[15:19]
    clip = view_projection(lng, lat, alt, heading, tilt, roll, fov, width, height) @ world(
        icon_lng, icon_lat, icon_alt)
    assert clip[3] > 0, 'icon behind the camera'
    px = (clip[0] / clip[3] + 1) / 2 * width
    py = (clip[1] / clip[3] + 1) / 2 * height
    size_x, size_y = image_w * scale, image_h * scale
    # The pixels whose centres lie inside the quad centred on the projected point.
    expected = [math.ceil(px - size_x / 2 - 0.5), math.ceil(py - size_y / 2 - 0.5),
                math.floor(px + size_x / 2 - 0.5), math.floor(py + size_y / 2 - 0.5)]
    for actual, want, what in zip(box, expected, ('x0', 'y0', 'x1', 'y1')):
        # A pixel centre within rounding of an edge may fall either way.
        assert abs(actual - want) <= 1, '%s: drawn %s, expected %s (anchor at %.3f, %.3f)' % (
            what, box, expected, px, py)
    assert abs((box[2] - box[0] + 1) - size_x) <= 1 and abs((box[3] - box[1] + 1) - size_y) <= 1, \
        'size of %s is not %g x %g' % (box, size_x, size_y)
    centre = ((box[0] + box[2] + 1) / 2, (box[1] + box[3] + 1) / 2)
    assert abs(centre[0] - px) <= 0.5 and abs(centre[1] - py) <= 0.5, \
        'box %s not centred on (%.3f, %.3f)' % (box, px, py)


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    lines = [line.split() for line in output.splitlines() if line.startswith('icon ')]
    assert len(lines) >= 4, output
    for fields in lines:
        check([float(x) for x in fields[1:]])
    print('checked %d icons' % len(lines))


if __name__ == '__main__':
    main()
