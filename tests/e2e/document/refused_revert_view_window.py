"""A Revert to Saved refused with a view window in front leaves the view window's commands on it:
model.vl in plan, Select All, Duplicate, Save, Duplicate; Windows > New View Window, South
Elevation there; the file cut short on disk and File > Revert to Saved refused (alert 4020); then
the block tool dragged in the view window, Save As (36 objects), Views > Plan there and a second
block dragged in it, Save As; the view window closed and a third block dragged in the document's
window, Save As. Each file is the one the same session without the refused Revert
saves: the blocks stand where the view window showed them, and the document's window keeps its
own view.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, '..', 'exchange', 'model.vl')

program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []

BEFORE = '''expect front "model.vl - Walls"
command 6000
menu "Edit" "Select All"
menu "Edit" "Duplicate"
command 5
menu "Edit" "Duplicate"
menu "Windows" "New View Window"
expect front "model.vl - Working View - 2"
command 6101
'''
REFUSED = '''cut model.vl after "Number of Obj"
menu "File" "Revert to Saved"
expect alert 4020
expect front "model.vl - Working View - 2"
'''
AFTER = '''drag 300 47 to 700 420 steps 5
click 18 138
drag 780 620 to 860 660 steps 8
answer putfile block.vl
command 6
command 6000
drag 780 560 to 860 600 steps 8
answer putfile plan.vl
command 6
key w cmd
expect front "plan.vl - Walls"
drag 300 400 to 360 440 steps 8
answer putfile behind.vl
command 6
'''


def saved_objects(path):
    with open(path, errors='replace') as f:
        found = re.search(r'Number of Objects: (\d+)', f.read(300))
    return int(found.group(1)) if found else None


def session(name, lines):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(MODEL, folder)
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(lines)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'))
    ran = subprocess.run([program, '--headless', 'run.vls', 'model.vl'], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=600)
    print(f'--- {name}: status {ran.returncode}\n' + '\n'.join(l for l in ran.stderr.splitlines() if 'Progress' not in l))
    if ran.returncode != 0:
        faults.append(f'{name}: the program ended with {ran.returncode}')
    return folder


def lines_of(path):
    if not os.path.exists(path):
        return None
    with open(path, errors='replace') as f:
        kept = f.read().splitlines()
    return kept[:1] + kept[2:]  # line 2 names the file


refused = session('refused', BEFORE + REFUSED + AFTER)
control = session('control', BEFORE + AFTER)
blocks = saved_objects(os.path.join(refused, 'block.vl')) if os.path.exists(os.path.join(refused, 'block.vl')) else None
if blocks != 36:
    faults.append(f'block.vl after the refused Revert holds {blocks} objects, not 36')
for name in ('block.vl', 'plan.vl', 'behind.vl'):
    mine, theirs = lines_of(os.path.join(refused, name)), lines_of(os.path.join(control, name))
    if mine is None or mine != theirs:
        faults.append(f'{name} after the refused Revert is not the one saved without it')

for fault in faults:
    print('FAULT:', fault)
sys.exit(1 if faults else 0)
