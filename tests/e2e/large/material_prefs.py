"""A material preference file of 5 MB (60,000 materials of every kind, written here, not kept) is
read as the program starts, in seconds: a new document is saved and holds every material, and
nothing is said. A run that takes more than a minute (a reading that grows with the square of the
file's materials took minutes) is ended and fails.

Arguments: the program, a working folder (made afresh)."""
import os
import re
import shutil
import subprocess
import sys

MATERIALS = 60000
SECONDS = 60


def prefs_text():
    """The file as the program writes it: its header, then one line per material."""
    lines = ['# Velmora Material Preference File\n# Version 1.0 (1.0)\n# Created at 125/1/2, 3:4\n']
    for i in range(MATERIALS):
        kind = i % 4
        if kind == 0:
            lines.append(f'"Brick {i}"\tTiled_Texture\tbrick{i}.pict\t2.250000\t1.000000\t2.000000\t1.000000\tfeet\n')
        elif kind == 1:
            lines.append(f'Paint{i}\tProperties\t2.250000\t1.000000\t0.500000\t0.250000\t0.125000\t\n')
        elif kind == 2:
            lines.append(f'Spot{i}\tSpot_Light\t1.000000\t1.000000\t1.000000\t1.000000\tkQ3AttenuationTypeNone\t'
                         'kQ3FallOffTypeNone\t0.500000\t1.000000\n')
        else:
            lines.append(f'Bulb{i}\tPoint_Light\t1.000000\t1.000000\t1.000000\t1.000000\tkQ3AttenuationTypeNone\t\n')
    return ''.join(lines)


def main(argv):
    if len(argv) != 3:
        return 'usage: material_prefs.py PROGRAM WORK'
    program, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(work, ignore_errors=True)
    config = os.path.join(work, 'config')
    textures = os.path.join(config, 'velmora', 'Textures')
    os.makedirs(textures)
    text = prefs_text()
    with open(os.path.join(textures, 'VL Material Prefs'), 'w') as out:
        out.write(text)
    with open(os.path.join(work, 'run.vls'), 'w') as out:
        out.write('expect front "Untitled - Existing"\nanswer putfile saved.vl\ncommand 6\n'
                  'expect front "saved.vl - Existing"\n')
    try:
        run = subprocess.run([program, '--headless', 'run.vls'], cwd=work, env=dict(os.environ, XDG_CONFIG_HOME=config),
                             capture_output=True, text=True, timeout=SECONDS)
    except subprocess.TimeoutExpired:
        return f'the program had not started and saved after {SECONDS} seconds with a file of {len(text) >> 20} MB'
    if run.returncode != 0:
        return f'the program ended with {run.returncode}\n{run.stderr}'
    said = [line for line in run.stderr.splitlines() if line.startswith('alert ')]
    if said:
        return 'the program said:\n' + '\n'.join(said)
    with open(os.path.join(work, 'saved.vl'), encoding='mac_roman') as saved:
        count = re.search(r'^numMaterials: (\d+)$', saved.read(), re.M)
    # The "none" entry counts too.
    if not count or int(count.group(1)) != MATERIALS + 1:
        return f'the document holds {count.group(1) if count else "no"} materials, not {MATERIALS} and "none"'
    print(f'{MATERIALS} materials ({len(text) / 2**20:.1f} MB) read as the program started')
    return 0


sys.exit(main(sys.argv))
