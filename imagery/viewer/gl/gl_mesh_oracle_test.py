"""Predicts with numpy the pixels of a photo-sphere patch drawn by gl_mesh_oracle (argv[1]):
each vertex through the photo-sphere vertex shader's formulas, the strip's triangles
rasterised at pixel centres, the projective texture coordinates interpolated and the 4x4 tile
sampled bilinearly with edges clamped. Pixels well inside a triangle must match within 2/255.
Run with Debian's /usr/bin/python3."""
import math
import subprocess
import sys

import numpy as np

TOLERANCE = 2


def parse(output):
    items = {}
    for line in output.splitlines():
        kind, *values = line.split()
        items[kind] = [float(v) for v in values]
    return items


def sample(texture, s, t):
    height, width = texture.shape[:2]
    x, y = s * width - 0.5, t * height - 0.5
    x0, y0 = math.floor(x), math.floor(y)
    fx, fy = x - x0, y - y0

    def texel(i, j):
        return texture[min(max(j, 0), height - 1), min(max(i, 0), width - 1)]

    return ((1 - fx) * (1 - fy) * texel(x0, y0) + fx * (1 - fy) * texel(x0 + 1, y0)
            + (1 - fx) * fy * texel(x0, y0 + 1) + fx * fy * texel(x0 + 1, y0 + 1))


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    items = parse(output)
    tw, th = int(items['texture'][0]), int(items['texture'][1])
    texture = np.array(items['texture'][2:]).reshape(th, tw, 4)
    uniforms = items['uniforms']
    c, e = uniforms[0:4], uniforms[4:8]
    g = np.array(uniforms[8:24]).reshape(4, 4).T
    vertices = np.array(items['vertices']).reshape(-1, 3)
    indices = [int(i) for i in items['indices']]
    size = int(items['pixels'][0])
    pixels = np.array(items['pixels'][2:]).reshape(size, size, 4)

    screen, projective = [], []
    for u, v, w in vertices:
        up, vp = e[0] * u + e[2], e[1] * v + e[3]
        yaw, pitch = math.pi * (2 * up - 1), -math.pi * (vp - 0.5)
        point = w * np.array([math.sin(yaw) * math.cos(pitch), math.cos(yaw) * math.cos(pitch),
                              math.sin(pitch), 1 / w])
        clip = g @ point
        ndc = clip[:2] / clip[3]
        screen.append(((ndc[0] + 1) / 2 * size, (ndc[1] + 1) / 2 * size, clip[3]))
        projective.append(w * np.array([u * c[0] + c[2], v * c[1] + c[3], 1]))

    checked, worst = 0, 0
    for k in range(len(indices) - 2):
        tri = indices[k:k + 3]
        if len(set(tri)) < 3:
            continue
        (x0, y0, w0), (x1, y1, w1), (x2, y2, w2) = (screen[i] for i in tri)
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if abs(area) < 1e-9:
            continue
        for py in range(size):
            for px in range(size):
                cx, cy = px + 0.5, py + 0.5
                l1 = ((cx - x0) * (y2 - y0) - (x2 - x0) * (cy - y0)) / area
                l2 = ((x1 - x0) * (cy - y0) - (cx - x0) * (y1 - y0)) / area
                l0 = 1 - l1 - l2
                if min(l0, l1, l2) < 0.05:
                    continue
                # Perspective-correct interpolation of the varying, then texture2DProj's divide.
                weights = np.array([l0 / w0, l1 / w1, l2 / w2])
                a = sum(wt * projective[i] for wt, i in zip(weights, tri)) / weights.sum()
                expected = sample(texture, a[0] / a[2], a[1] / a[2])
                expected[3] = 255
                error = np.max(np.abs(pixels[py, px] - expected))
                worst = max(worst, error)
                if error > TOLERANCE:
                    raise AssertionError('pixel (%d, %d): %s, predicted %s'
                                         % (px, py, pixels[py, px], expected))
                checked += 1
    assert checked > 500, 'only %d pixels checked' % checked
    print('checked %d pixels, largest difference %.2f' % (checked, worst))


if __name__ == '__main__':
    main()
