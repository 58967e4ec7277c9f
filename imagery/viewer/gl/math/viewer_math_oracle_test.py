"""Checks the viewer math against numpy: runs the case printer given as argv[1] and recomputes
every line (inverses, pose matrices from their seven factors, camera projections and rays,
panorama projections, tile texture transforms). Run with Debian's /usr/bin/python3."""
import math
import subprocess
import sys

import numpy as np

R = 6371010.0
DEG = 0.017453292519943295
DEG_F = np.float32(0.017453292)
TOL = 1e-9
ERRORS = []


def col_major(values):
    return np.array(values, dtype=np.float64).reshape(4, 4).T


def close(actual, expected, what):
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    scale = max(np.max(np.abs(expected)), 1e-300)
    error = np.max(np.abs(actual - expected)) / scale
    if not error <= TOL:
        raise AssertionError('%s: relative error %g\n actual %s\n expected %s'
                             % (what, error, actual, expected))


def rx(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0, 0], [0, c, -s, 0], [0, s, c, 0], [0, 0, 0, 1]], dtype=np.float64)


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s, 0], [0, 1, 0, 0], [-s, 0, c, 0], [0, 0, 0, 1]], dtype=np.float64)


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0, 0], [s, c, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]], dtype=np.float64)


def translation(x, y, z):
    m = np.eye(4)
    m[:3, 3] = (x, y, z)
    return m


def pose(lng, lat, alt, heading, tilt, roll):
    return (rx(-tilt) @ ry(-roll) @ translation(0, 0, -(alt + R)) @ rx(-math.pi / 2)
            @ ry(-heading) @ rx(lat) @ rz(-lng - math.pi / 2))


def check_camera(v):
    lng, lat, alt, heading, tilt, roll, width, height, fov, near, far, nx, ny = v[:13]
    vp_actual = col_major(v[13:29])
    origin, direction = v[29:32], v[32:35]
    f32 = np.float32
    h = float(f32(heading) * DEG_F)
    t = float(f32(min(max(f32(tilt), f32(0)), f32(180))) * DEG_F)
    r = float(f32(roll) * DEG_F)
    view = pose(lng * DEG, lat * DEG, alt, h, t, r)
    fov = min(max(f32(fov), f32(1)), f32(179))
    x = float(fov * DEG_F) / 2
    aspect = width / height
    f = math.cos(x) / math.sin(x)
    projection = np.zeros((4, 4))
    projection[0, 0] = f / aspect
    projection[1, 1] = f
    projection[2, 2] = -(far + near) / (far - near)
    projection[3, 2] = -1
    projection[2, 3] = -(2 * near * far) / (far - near)
    vp = projection @ view
    close(vp_actual, vp, 'viewProjection')
    inverse_view = np.linalg.inv(view)
    close(origin, inverse_view[:3, 3], 'ray origin')
    # The far point of the ray in eye coordinates, rotated into the world without the
    # cancellation of subtracting two earth-sized points.
    far_point = np.array([nx * far * aspect / f, ny * far / f, -far])
    d = inverse_view[:3, :3] @ far_point
    expected = d / np.linalg.norm(d)
    error = np.linalg.norm(np.asarray(direction) - expected)
    ERRORS.append((error, near))
    # With the default planes the far point comes through an inverse of condition far / near
    # = 10^6 at earth-sized coordinates: the formula itself then holds the direction to 1e-6.
    if not error <= (TOL if near > 0.01 else 1e-6):
        raise AssertionError('ray direction off by %g: %s vs %s' % (error, direction, expected))


def check_texture(v):
    width, height, tw, th, max_zoom, x, y, z, crop, columns, rows = (int(a) for a in v[:11])
    actual = v[11:15]
    s = float(np.int32(np.uint32(1) << np.uint32((max_zoom - z) & 31)))
    assert columns == math.ceil(width / (tw * s)) and rows == math.ceil(height / (th * s))
    wp, hp = width / s, height / s
    ox, oy = x * tw / wp, y * th / hp
    sx, sy = s * tw / width, s * th / height
    if crop and x == columns - 1:
        qx = (wp - 1.5) / wp
        sx *= (1 - ox) / (qx - ox)
    close(actual, [1 / sx, 1 / sy, -ox / sx, -oy / sy], 'texture transform')


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    counts = {}
    for line in output.splitlines():
        kind, *rest = line.split()
        v = [float(a) for a in rest]
        counts[kind] = counts.get(kind, 0) + 1
        if kind == 'invert':
            m = col_major(v[1:17])
            assert v[0] == 1, 'a random matrix was refused'
            close(col_major(v[17:33]), np.linalg.inv(m), 'inverse')
        elif kind == 'singular':
            assert v[0] == 0, 'a singular matrix was inverted'
            close(col_major(v[17:33]), translation(7, 8, 9), 'untouched output')
        elif kind == 'pose':
            close(col_major(v[6:22]), pose(*v[:6]), 'ViewMatrixFromPose')
        elif kind == 'camera':
            check_camera(v)
        elif kind == 'panorama':
            sx, sy, ox, oy, u, vv, w = v[:7]
            yaw = (u * sx + ox - 0.5) * 2 * math.pi
            pitch = (vv * sy + oy - 0.5) * -math.pi
            point = w * np.array([math.sin(yaw) * math.cos(pitch),
                                  math.cos(yaw) * math.cos(pitch), math.sin(pitch)])
            close(v[7:10], point, 'ToPoint')
            close(v[10:13], [u, vv, w], 'FromPoint')
        elif kind == 'texture':
            check_texture(v)
        else:
            raise AssertionError('unknown line ' + kind)
    for kind in ('invert', 'singular', 'pose', 'camera', 'panorama', 'texture'):
        assert counts.get(kind), 'no %s cases' % kind
    print('checked', counts)
    print('largest ray direction error: %g with near 0.001, %g otherwise'
          % (max(e for e, n in ERRORS if n < 0.01), max(e for e, n in ERRORS if n > 0.01)))


if __name__ == '__main__':
    main()
