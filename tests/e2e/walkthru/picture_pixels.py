"""A picture's pixels as the scripts here and in ../document read them, through GraphicsMagick."""
import subprocess


def pixels(path):
    """The picture as (width, height, rows of RGB triples), read through GraphicsMagick."""
    data = subprocess.run(['gm', 'convert', path, '-depth', '8', 'ppm:-'], capture_output=True, timeout=120,
                          check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    body = data[at + 1:]
    return width, height, [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]
