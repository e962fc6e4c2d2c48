"""An opened document keeps its own materials as its file holds them, with the default preference
file in place (a fresh settings folder, where the program writes the default set, whose "Brick"
and "Wood" are not the documents'): brick_block.vl given on the command line, model.vl opened by
File > Open, brick_block.vl opened, changed and reverted to saved, each saved by Save As. Each
saved material block holds the file's own records first, in its order, under its ids, with every
value the file gave (colour, opacity, specular reflectivity, smoothness, texture file and size,
light fields); after them come the preference file's materials of a name the document lacks. A
document just opened closes without a question. A new document gets the preference file's set.
The 3D scene window of brick_block.vl, saved, colours the block with the document's brick.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BRICK = os.path.join(HERE, '..', 'scenes', 'brick_block.vl')
MODEL = os.path.join(HERE, '..', 'exchange', 'model.vl')
DEFAULTS = ['White', 'Concrete', 'Brick', 'Wood', 'Glass', 'Roof Tiles', 'Grass']

program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []


def check(condition, fault):
    if not condition:
        faults.append(fault)


def materials(path):
    """The material block: [(name, id, {key: value words})] in file order, "none" left out."""
    with open(path, encoding='mac_roman') as f:
        text = f.read()
    block = text[text.index('\nnumMaterials:'):]
    block = re.split(r'^(?:View|Cube|Polyline|Extrusion|Polyhedron|Group|Walkthrough\w*):', block, flags=re.M)[0]
    found = []
    for record in re.split(r'^Material: ', block, flags=re.M)[1:]:
        lines = record.rstrip('\n').split('\n')
        if lines[0] == 'none':
            continue
        fields = {}
        for line in lines[2:]:
            key, _, value = line.partition(' ')
            fields[key] = value.replace(',', ' ').split()
        found.append((lines[0], int(lines[1]), fields))
    return found


def same_value(a, b):
    try:
        return abs(float(a) - float(b)) <= 1e-6 * max(1.0, abs(float(a)))
    except ValueError:
        return a == b


def kept(name, original, saved, lacking):
    """The saved block holds the original's records as they were, then the lacking defaults."""
    own = materials(original)
    block = materials(saved)
    check([(n, i) for n, i, _ in block[:len(own)]] == [(n, i) for n, i, _ in own],
          f'{name}: the block does not begin with the file\'s own materials and ids: {[(n, i) for n, i, _ in block]}')
    for (n, _, fields), (_, _, written) in zip(own, block):
        for key, value in fields.items():
            check(key in written and len(written[key]) == len(value) and all(map(same_value, value, written[key])),
                  f'{name}: "{n}" holds {key} {written.get(key)}, its file {value}')
    check([n for n, _, _ in block[len(own):]] == lacking,
          f'{name}: the preferences added {[n for n, _, _ in block[len(own):]]}, not {lacking}')


def lacking(path):
    own = {n.lower() for n, _, _ in materials(path)}
    return [n for n in DEFAULTS if n.lower() not in own]


for fixture in (BRICK, MODEL):
    shutil.copy(fixture, work)

# The only alert allowed is 4011, which a scene window shows where its renderer stands in; a close
# that asked about saving would show alert 151.
SCRIPT = '''expect front "brick_block.vl - Walls"
answer putfile command_line.vl
command 6
expect front "command_line.vl - Walls"
command 4
answer getfile model.vl
command 3
expect front "model.vl - Walls"
command 4
expect no window "model.vl - Walls"
answer getfile model.vl
command 3
expect front "model.vl - Walls"
answer putfile opened.vl
command 6
expect front "opened.vl - Walls"
command 4
answer getfile brick_block.vl
command 3
expect front "brick_block.vl - Walls"
command 23
command 3000
command 7
expect command 7
expect front "brick_block.vl - Walls"
answer putfile reverted.vl
command 6
expect front "reverted.vl - Walls"
command 4
answer getfile brick_block.vl
command 3
expect front "brick_block.vl - Walls"
command 10003
expect front "brick_block.vl - 3D"
answer putfile brick.3dmf
command 6
expect front "brick.3dmf - 3D"
command 4
expect front "brick_block.vl - Walls"
command 4
command 2
answer putfile new.vl
command 6
command 4
'''
with open(os.path.join(work, 'run.vls'), 'w') as out:
    out.write(SCRIPT)
ran = subprocess.run([program, '--headless', 'run.vls', 'brick_block.vl'], cwd=work,
                     env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, 'config')), capture_output=True,
                     text=True, timeout=600)
log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
print(log)
check(ran.returncode == 0, f'the run ended with {ran.returncode}')
alerts = re.findall(r'^alert (\d+)', log, re.M)
check([a for a in alerts if a != '4011'] == [], f'alerts {alerts}: a document just opened was asked about')

for name, original, saved in (('command line', BRICK, 'command_line.vl'), ('File > Open', MODEL, 'opened.vl'),
                              ('Revert to Saved', BRICK, 'reverted.vl')):
    path = os.path.join(work, saved)
    if not os.path.exists(path):
        check(False, f'{name}: {saved} was not saved')
        continue
    kept(name, original, path, lacking(original))
    with open(original) as a, open(path) as b:
        counts = [len(re.findall(r'^Cube:$', f.read(), re.M)) for f in (a, b)]
    check(counts[0] == counts[1], f'{name}: {saved} holds {counts[1]} blocks, its file {counts[0]}')

# The preference file the program wrote at its start is the default set, and a new document gets it.
prefs = os.path.join(work, 'config', 'velmora', 'Textures', 'VL Material Prefs')
with open(prefs, encoding='mac_roman') as f:
    lines = [line for line in f.read().split('\n') if line and not line.startswith(('#', '//'))]
check([line.split('\t')[0].strip('"') for line in lines] == DEFAULTS, f'the preference file holds {lines}')
if os.path.exists(os.path.join(work, 'new.vl')):
    check([n for n, _, _ in materials(os.path.join(work, 'new.vl'))] == DEFAULTS,
          f'a new document holds {[n for n, _, _ in materials(os.path.join(work, "new.vl"))]}')
else:
    check(False, 'new.vl was not saved')

# The scene colours the block with the document's brick (0.5 0.25 0.125), not the default one.
scene = os.path.join(work, 'brick.3dmf')
if os.path.exists(scene):
    with open(scene, 'rb') as f:
        data = f.read()
    # A diffuse colour element of the binary file: its type, size 12 and three big-endian floats.
    colours = [struct.unpack('>3f', data[i + 8:i + 20]) for i in range(len(data)) if data.startswith(b'kdif', i)]
    check((0.5, 0.25, 0.125) in colours, f'the scene colours the block with {colours}, not the document\'s brick')
else:
    check(False, 'brick.3dmf was not saved')

for fault in faults:
    print(f'FAULT: {fault}')
if faults:
    sys.exit(1)
print('ok')
