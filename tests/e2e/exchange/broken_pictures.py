"""Broken pictures chosen in Views > Load Backdrop… and in the picture import (File, command 2103),
as a user may choose them: an empty file, half a PICT, a PNG cut at 60 bytes, a BMP whose header
claims 50,000 by 50,000 pixels, 5,000 random bytes (as a PICT and as a JPEG), a named pipe nobody
writes to, a folder, and a PICT whose frame reaches from -32767 to 32767. Each is refused at once
in one alert (4020) that names the file and says why; none holds the program, and nothing is
loaded or imported.

Arguments: PROGRAM WORK."""
import os
import random
import re
import shutil
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
program, work = (os.path.abspath(a) for a in sys.argv[1:3])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []
# Far longer than a sanitized program takes to start, run the script and quit.
SECONDS = 180

with open(os.path.join(here, 'house.pict'), 'rb') as f:
    house = f.read()
with open(os.path.join(here, 'golden', 'picture-import-plan.png'), 'rb') as f:
    png = f.read()
noise = random.Random(175)
# A BMP header of 50,000 by 50,000 pixels of 24 bits, and a few bytes of them.
huge_bmp = (b'BM' + struct.pack('<IHHI', 54 + 64, 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, 50000, 50000, 1, 24, 0, 0, 2835, 2835, 0, 0) + bytes(64))
# The picture's size word, its frame from -32767 to 32767 each way, version 1 and its end.
wide_frame = bytes(512) + struct.pack('>Hhhhh', 20, -32767, -32767, 32767, 32767) + b'\x11\x01\xff'

# Each broken input: its name, how it is made (bytes, 'pipe' or 'folder'), and what each route's
# alert says of it (a part of the sentence): the backdrop's, then the picture import's.
CASES = [
    ('empty.pict', b'', "ends before the picture's frame", 'holds no picture'),
    ('empty.png', b'', 'empty', 'holds no picture'),
    ('half.pict', house[:512 + (len(house) - 512) // 2], 'damaged', 'cannot be read as a PICT picture'),
    ('cut.png', png[:60], 'could not decode', 'It is a PNG picture'),
    ('huge.bmp', huge_bmp, 'larger than a background may be', 'It is a BMP picture'),
    ('random.pict', bytes(noise.getrandbits(8) for _ in range(5000)), 'picture', 'cannot be read as a PICT picture'),
    ('random.jpg', b'\xff\xd8\xff' + bytes(noise.getrandbits(8) for _ in range(4997)), 'could not decode',
     'It is a JPEG picture'),
    ('pipe.pict', 'pipe', 'It is a named pipe, not a file.', 'It is a named pipe, not a file.'),
    ('pipe.png', 'pipe', 'It is a named pipe, not a file.', 'It is a named pipe, not a file.'),
    ('folder.pict', 'folder', 'It is a folder, not a file.', 'It is a folder, not a file.'),
    ('frame.pict', wide_frame, 'larger than a background may be', 'holds no lines'),
]


def check(condition, fault):
    if not condition:
        faults.append(fault)


def run(name, command, cases):
    """Chooses each case's file for the command in one session of the program; answers its stderr,
    or None when it had to be ended."""
    folder = os.path.join(work, name)
    home = os.path.join(folder, 'config')
    os.makedirs(home)
    for leaf, made, *_ in cases:
        path = os.path.join(folder, leaf)
        if made == 'pipe':
            os.mkfifo(path)
        elif made == 'folder':
            os.makedirs(path)
        else:
            with open(path, 'wb') as out:
                out.write(made)
    script = 'expect front "Untitled - Existing"\n'
    script += ''.join(f'answer getfile {leaf}\n{command}\nexpect alert 4020\n' for leaf, *_ in cases)
    # Refused without a beep; the quit's question (a refused import marks the document changed)
    # is answered Don't Save.
    script += 'expect beeps 0\nanswer alert 151 2\n'
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)
    env = dict(os.environ, XDG_CONFIG_HOME=home, ASAN_OPTIONS='detect_leaks=0')
    try:
        ran = subprocess.run([program, '--headless', 'run.vls'], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=SECONDS)
    except subprocess.TimeoutExpired:
        faults.append(f'{name}: the program was still running after {SECONDS} s, held by a broken picture')
        return None
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- {name}\n{log}')
    check(ran.returncode == 0, f'{name}: the program ended with {ran.returncode}')
    return log


def expect_refusals(name, log, refusals):
    """Each refusal (the file's name, what its alert says) is one alert 4020, in order, that names
    the file and says why."""
    if log is None:
        return
    shown = [(number, text) for number, text in re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
             if number != '151']
    check(len(shown) == len(refusals), f'{name}: {len(shown)} alerts for {len(refusals)} broken pictures: {shown}')
    for (leaf, why), (alert, text) in zip(refusals, shown):
        check(alert == '4020', f'{name}: {leaf}: alert {alert}, not 4020: {text}')
        check(f'\u201c{leaf}\u201d' in text, f'{name}: the alert does not name {leaf}: {text}')
        check(why in text, f'{name}: the alert about {leaf} does not say "{why}": {text}')


backdrop = [(leaf, made, why) for leaf, made, why, _ in CASES]
expect_refusals('backdrop', run('backdrop', 'command 2301', backdrop), [(leaf, why) for leaf, _, why in backdrop])
imported = [(leaf, made, why) for leaf, made, _, why in CASES]
expect_refusals('picture import', run('picture import', 'command 2103', imported),
                [(leaf, why) for leaf, _, why in imported])

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
