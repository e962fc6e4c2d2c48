#!/usr/bin/python3
# Checks the lit areas that bench_shadows writes (VL_SHADOW_LIT_AREAS=folder) against the
# independent polygon library: every face turned toward the sun, less, for every other face that it
# overlaps as seen from the sun, the part of the overlap where that face lies nearer the sun. Faces
# in one plane cover each other in the pass's order (descending height toward the sun, then the
# order the faces were handed over). The site is built as in shadows.cpp.
#
#   VL_SHADOW_LIT_AREAS=/tmp/lit build/release/bench/bench_shadows
#   /usr/bin/python3 bench/shadow_lit_areas.py /tmp/lit
#
# The pass's tests ask lit_of_lines for the lit areas of their own scenes.
import math
import sys
import warnings

from shapely.geometry import Polygon
from shapely.ops import unary_union
from shapely.strtree import STRtree


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def unit(v):
    length = math.sqrt(dot(v, v))
    return (v[0] / length, v[1] / length, v[2] / length)


def site(buildings):
    """The faces of shadows.cpp's Site: (outline, window or [], outward normal)."""
    faces = []

    def box(lo, hi, window):
        c = [(lo[0], lo[1], lo[2]), (hi[0], lo[1], lo[2]), (hi[0], hi[1], lo[2]), (lo[0], hi[1], lo[2]),
             (lo[0], lo[1], hi[2]), (hi[0], lo[1], hi[2]), (hi[0], hi[1], hi[2]), (lo[0], hi[1], hi[2])]
        for loop in ((0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)):
            outline = [c[k] for k in loop]
            a, b, d = outline[0], outline[1], outline[3]
            u, v = sub(b, a), sub(d, a)
            area = math.hypot(math.hypot(u[0], u[1]), u[2]) * math.hypot(math.hypot(v[0], v[1]), v[2])
            hole = []
            if window and area > 4:
                def at(s, t):
                    return (a[0] + u[0] * s + v[0] * t, a[1] + u[1] * s + v[1] * t, a[2] + u[2] * s + v[2] * t)
                hole = [at(0.35, 0.3), at(0.35, 0.7), at(0.65, 0.7), at(0.65, 0.3)]
            faces.append((outline, hole, unit(cross(u, v))))

    rows = (buildings + 9) // 10
    box((-10, -10, -0.2), (10 * 14.0 + 10, rows * 14.0 + 10, 0), False)
    for b in range(buildings):
        bx, by = (b % 10) * 14.0, (b // 10) * 14.0
        for storey in range(2):
            for row in range(2):
                for column in range(2):
                    x, y, z = bx + column * 4.0, by + row * 4.0, storey * 3.2
                    box((x, y, z), (x + 4, y + 0.2, z + 3), True)
                    box((x, y, z), (x + 0.2, y + 4, z + 3), True)
                    box((x, y, z - 0.2), (x + 4, y + 4, z), False)
                    box((x, y, z + 3), (x + 4, y + 4, z + 3.2), False)
    return faces


def record(index, outline, hole, n):
    """A face in the sun frame (points and unit normal n with n.z > 0) as the check needs it."""
    return dict(index=index, n=n, d=-dot(n, outline[0]), nz=n[2], top=max(p[2] for p in outline + hole),
                shape=Polygon([p[:2] for p in outline], [[p[:2] for p in hole]] if hole else []))


def lit_of(records):
    """Each record's lit area seen from the sun (in x and y of the sun frame), in the records' order,
    which for faces in one plane is the order they were handed over."""
    rank = {id(r): k for k, r in enumerate(sorted(records, key=lambda r: -r['top']))}
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')  # the tree's interface changes in a later version
        tree = STRtree([r['shape'] for r in records])
    of_shape = {id(r['shape']): r for r in records}
    areas = []
    for f in records:
        covers = []
        for g in (of_shape[id(shape)] for shape in tree.query(f['shape'])):
            if g is f:
                continue
            overlap = f['shape'].intersection(g['shape'])
            if overlap.area <= 0:
                continue
            # The height of g above f over the overlap: a x + b y + c.
            a = f['n'][0] / f['n'][2] - g['n'][0] / g['n'][2]
            b = f['n'][1] / f['n'][2] - g['n'][1] / g['n'][2]
            c = f['d'] / f['n'][2] - g['d'] / g['n'][2]
            x0, y0, x1, y1 = overlap.bounds
            corners = [(x0 - 1, y0 - 1), (x1 + 1, y0 - 1), (x1 + 1, y1 + 1), (x0 - 1, y1 + 1)]
            values = [a * px + b * py + c for px, py in corners]
            inner = [a * px + b * py + c for px, py in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]
            if all(abs(v) <= 1e-7 for v in inner):
                if rank[id(g)] < rank[id(f)]:
                    covers.append(overlap)
                continue
            if all(v >= -1e-7 for v in inner):
                covers.append(overlap)
                continue
            if all(v <= 1e-7 for v in inner):
                continue
            # The half-plane where g is higher, clipped from a box around the overlap.
            above = []
            for k in range(4):
                p, q = corners[k], corners[(k + 1) % 4]
                fp, fq = values[k], values[(k + 1) % 4]
                if fp >= 0:
                    above.append(p)
                if (fp > 0 > fq) or (fp < 0 < fq):
                    t = fp / (fp - fq)
                    above.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
            if len(above) >= 3:
                covers.append(overlap.intersection(Polygon(above)))
        lit = f['shape'].difference(unary_union(covers)) if covers else f['shape']
        areas.append(lit.area)
    return areas


def lit_areas(buildings):
    h = 40 * math.pi / 180
    s = (math.cos(h) / math.sqrt(2), math.cos(h) / math.sqrt(2), math.sin(h))
    x = unit((s[1], -s[0], 0.0))
    y = cross(s, x)

    def to_sun(p):
        return (dot(x, p), dot(y, p), dot(s, p))

    faces = site(buildings)
    records = []
    for index, (outline, hole, normal) in enumerate(faces):
        nz = dot(s, normal)
        if not nz > 0:
            continue
        records.append(record(index, [to_sun(p) for p in outline], [to_sun(p) for p in hole],
                              (dot(x, normal), dot(y, normal), nz)))
    areas = [0.0] * len(faces)
    for f, lit in zip(records, lit_of(records)):
        areas[f['index']] += lit / f['nz']
    return areas


def lit_of_lines(lines):
    """lit_of for faces given one a line in the sun frame: the normal's three values, then the
    points' (three each)."""
    records = []
    for k, line in enumerate(lines):
        v = [float(t) for t in line.split()]
        points = [tuple(v[i:i + 3]) for i in range(3, len(v), 3)]
        records.append(record(k, points, [], tuple(v[:3])))
    return lit_of(records)


def main():
    folder = sys.argv[1]
    worst = 0.0
    for buildings in (12, 50):
        written = {}
        with open('%s/lit%d.txt' % (folder, buildings)) as lines:
            for line in lines:
                face, area = line.split()
                written[int(face)] = float(area)
        expected = lit_areas(buildings)
        apart = []
        for face, area in enumerate(expected):
            error = abs(written.get(face, 0.0) - area) / max(1.0, area)
            worst = max(worst, error)
            if error > 1e-9:
                apart.append((error, face, written.get(face, 0.0), area))
        print('%d buildings: %d faces, %d apart by more than 1e-9' % (buildings, len(expected), len(apart)))
        for error, face, got, want in sorted(apart, reverse=True)[:20]:
            print('  face %d: %.17g, expected %.17g (%.3g)' % (face, got, want, error))
    print('largest difference %.3g' % worst)


if __name__ == '__main__':
    main()
