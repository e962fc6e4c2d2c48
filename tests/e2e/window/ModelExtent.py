#!/usr/bin/env python3
"""A double click on the eye in perspective, as two pictures of the view pane show it: before and
after. The model is the largest patch of pixels that are neither of the pane's backgrounds (the
colours of its top left and bottom left corners: sky and ground, or one colour in a parallel
view), so the north arrow beside it is left out.

    python3 ModelExtent.py BEFORE.png AFTER.png

The eye moves back along its line of sight until the grid's square and the model just fit: a model
smaller than the grid shrinks toward the pane's centre where it stands, not re-centred. So the
model's box after lies within its box before, narrower and lower, and its centre stays on the same
side of the pane's centre, well away from it. Prints each box; ends 1 saying what does not hold."""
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


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: ModelExtent.py BEFORE.png AFTER.png')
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
