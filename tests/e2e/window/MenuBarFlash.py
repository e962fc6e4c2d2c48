"""Watches the X screen a virtual X server keeps in a file (Xvfb -fbdir) for the flash of the
menu bar by which the program shows a beep it cannot sound: the start of the bar (its first
80 pixels of 20 rows, the "Velmora" title) turning to the inverse of what it showed when the watch
began, and then back. The flash lasts a tenth of a second, far less than a picture of the screen
takes to make, so the watch reads the file itself every few milliseconds.

  python3 MenuBarFlash.py SCREEN.xwd READY SECONDS PICTURE.ppm

READY is made once the bar's first look is taken (start the action after it); the run ends 0
when the bar flashed within SECONDS, writing the inverted bar as it was seen into PICTURE.ppm,
and 1 otherwise, saying what it saw."""
import struct
import sys
import time

WIDTH, ROWS = 80, 20


def band(path):
    """The colours of the bar's start, one (r, g, b) a pixel, read from the X screen dump."""
    with open(path, 'rb') as screen:
        head = screen.read(100)
        fields = struct.unpack('>25I', head)
        header_size, byte_order, bits_per_pixel, bytes_per_line, ncolors = (fields[0], fields[7], fields[11],
                                                                              fields[12], fields[19])
        if bits_per_pixel != 32:
            sys.exit(f'{path}: {bits_per_pixel} bits a pixel, not 32')
        start = header_size + ncolors * 12
        pixels = []
        for y in range(ROWS):
            screen.seek(start + y * bytes_per_line)
            row = screen.read(WIDTH * 4)
            for x in range(WIDTH):
                b = row[4 * x:4 * x + 4]
                # The least significant byte first (blue, green, red, pad), or the other way round.
                pixels.append((b[2], b[1], b[0]) if byte_order == 0 else (b[1], b[2], b[3]))
        return pixels


def main(argv):
    if len(argv) != 5:
        return __doc__
    path, ready, seconds, picture = argv[1], argv[2], float(argv[3]), argv[4]
    first = band(path)
    inverse = [(255 - r, 255 - g, 255 - b) for r, g, b in first]
    open(ready, 'w').close()
    until = time.monotonic() + seconds
    flashed = None
    while time.monotonic() < until:
        now = band(path)
        if flashed is None and now == inverse:
            flashed = now
            with open(picture, 'wb') as out:
                out.write(b'P6\n%d %d\n255\n' % (WIDTH, ROWS) + bytes(c for p in now for c in p))
        elif flashed is not None and now == first:
            return 0
        time.sleep(0.002)
    if flashed is None:
        return f'the menu bar did not flash within {seconds:g} s'
    return f'the menu bar flashed and stayed inverted (see {picture})'


sys.exit(main(sys.argv))
