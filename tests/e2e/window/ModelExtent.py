#!/usr/bin/env python3
"""A double click on the eye in perspective, as two pictures of the view pane show it: before and
after. The model is the largest patch of pixels that are neither of the pane's backgrounds (the
colours of its top left and bottom left corners: sky and ground, or one colour in a parallel
view), so the north arrow beside it is left out.

    python3 ModelExtent.py BEFORE.png AFTER.png

The eye moves along its line of sight until a box holding the model and the background grid (its
square and its two walls) fits the pane: a model smaller than the grid shrinks toward the pane's
centre where it stands, not re-centred. So the model's box after lies within its box before,
narrower and lower, and its centre stays on the same side of the pane's centre, well away from it.
Prints each box; ends 1 saying what does not hold.

    python3 ModelExtent.py --grid WIREFRAME.png

The same view in wireframe with the grid shown: the grid and the model (the grid's light grey, the
objects' grey and the black of the selected ones and of the north arrow; the horizon line and the
crosshair are left out) fill about three fifths of the pane's width and seven tenths of its height,
with room on every side (the box's near corners, which no grid line reaches, leave it). Prints the box, its share of the pane and its margins; ends 1 saying what does not hold."""
import struct
import sys
import zlib


def read_png(path):
    """Width, height, channels and rows of bytes of an 8-bit RGB or RGBA PNG without interlace."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: not a PNG')
    pos, idat, header = 8, b'', None
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
        pos += 12 + length
    if header is None:
        sys.exit(f'{path}: no header')
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        sys.exit(f'{path}: not 8-bit RGB or RGBA without interlace')
    raw = zlib.decompress(idat)
    stride = width * channels
    if len(raw) != height * (stride + 1):
        sys.exit(f'{path}: {len(raw)} bytes of pixels where {height * (stride + 1)} belong')
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                sys.exit(f'{path}: filter {kind} in row {y}')
        rows.append(line)
        previous = line
    return width, height, channels, rows


def model_box(path):
    """LEFT TOP RIGHT BOTTOM (inclusive) of the model in the picture, and the picture's size."""
    width, height, channels, rows = read_png(path)
    background = {bytes(rows[0][:3]), bytes(rows[-1][:3])}
    model = [[bytes(row[x * channels:x * channels + 3]) not in background for x in range(width)] for row in rows]
    best, seen = None, [[False] * width for _ in range(height)]
    for y0 in range(height):
        for x0 in range(width):
            if not model[y0][x0] or seen[y0][x0]:
                continue
            seen[y0][x0] = True
            stack, box, count = [(x0, y0)], [x0, y0, x0, y0], 0
            while stack:
                x, y = stack.pop()
                count += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                for nx in (x - 1, x, x + 1):
                    for ny in (y - 1, y, y + 1):
                        if 0 <= nx < width and 0 <= ny < height and model[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = True
                            stack.append((nx, ny))
            if best is None or count > best[0]:
                best = (count, box)
    if best is None:
        sys.exit(f'{path}: no model in the pane')
    return best[1], width, height


# The grid's light grey (55000 of 65535), the grey of objects not selected and black.
GRID_AND_MODEL = {bytes((214, 214, 214)), bytes((127, 127, 127)), bytes((0, 0, 0))}


def grid_fill(path):
    """The box of the grid and the model in a wireframe pane, its share of the pane and margins."""
    width, height, channels, rows = read_png(path)
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x in range(width):
            if bytes(row[x * channels:x * channels + 3]) in GRID_AND_MODEL:
                xs.append(x)
                ys.append(y)
    if not xs:
        sys.exit(f'{path}: nothing drawn in the pane')
    box = (min(xs), min(ys), max(xs), max(ys))
    share = ((box[2] - box[0] + 1) / width, (box[3] - box[1] + 1) / height)
    margins = (box[0], box[1], width - 1 - box[2], height - 1 - box[3])
    print(f'pane {width}x{height}; grid and model x {box[0]}-{box[2]} y {box[1]}-{box[3]}: '
          f'{share[0]:.0%} of the width, {share[1]:.0%} of the height; margins left {margins[0]}, '
          f'top {margins[1]}, right {margins[2]}, bottom {margins[3]}')
    faults = []
    if not 0.55 <= share[0] <= 0.65:
        faults.append(f'they fill {share[0]:.0%} of the width, not about three fifths')
    if not 0.65 <= share[1] <= 0.75:
        faults.append(f'they fill {share[1]:.0%} of the height, not about seven tenths')
    if min(margins) < 10:
        faults.append(f'they reach within {min(margins)} pixels of the pane\'s edge')
    if faults:
        sys.exit('; '.join(faults))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--grid':
        grid_fill(sys.argv[2])
        return
    if len(sys.argv) != 3:
        sys.exit('usage: ModelExtent.py BEFORE.png AFTER.png | ModelExtent.py --grid WIREFRAME.png')
    (before, width, height), (after, _, _) = model_box(sys.argv[1]), model_box(sys.argv[2])
    print(f'pane {width}x{height}; model before x {before[0]}-{before[2]} y {before[1]}-{before[3]}, '
          f'after x {after[0]}-{after[2]} y {after[1]}-{after[3]}')
    faults = []
    for axis, size in ((0, width), (1, height)):
        name = 'xy'[axis]
        extent = (before[axis + 2] - before[axis], after[axis + 2] - after[axis])
        if extent[1] > 0.9 * extent[0]:
            faults.append(f'the model did not shrink along {name} ({extent[0]} -> {extent[1]} pixels)')
        if after[axis] < before[axis] or after[axis + 2] > before[axis + 2]:
            faults.append(f'the model left the place it stood along {name}')
        offset = [(box[axis] + box[axis + 2]) / 2 - (size - 1) / 2 for box in (before, after)]
        if abs(offset[1]) < 8 or offset[0] * offset[1] <= 0:
            faults.append(f'the model was centred along {name} (its centre {offset[0]:+.0f} -> '
                          f'{offset[1]:+.0f} pixels from the pane\'s)')
    if faults:
        sys.exit('; '.join(faults))


if __name__ == '__main__':
    main()
