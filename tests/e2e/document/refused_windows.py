"""Windows made and dropped in front of a document leave it as it was, as a user meets them: after
File > Open… of a file that is refused (a zero byte, a folder, a name that does not exist, a scene
file that cannot be read, a document past the largest file read), a refused import and a cancelled
dialog, Edit > Select All and Clear empty the document in front, and Select All and Duplicate
double it, as they do with no refusal before. model.vl holds 12 objects, two of them not
selectable; Select All and Duplicate make 24 before each case. An import refused having added
nothing leaves the document unchanged: the quit asks nothing.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, '..')
MODEL = os.path.join(E2E, 'exchange', 'model.vl')
TITLE = 'model.vl - Walls'
# Past the largest document a file opening reads (256 MB), refused before it is read.
PAST_THE_BOUND = (256 << 20) + 1

program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []


def zero_byte(folder):
    with open(os.path.join(folder, 'zero.vl'), 'wb') as f:
        f.write(b'//\tzero.vl\n\0\n')


def folder_named(folder):
    os.makedirs(os.path.join(folder, 'folder.vl'))


def past_the_bound(folder):
    shutil.copy(MODEL, os.path.join(folder, 'large.vl'))
    with open(os.path.join(folder, 'large.vl'), 'r+b') as f:
        f.truncate(PAST_THE_BOUND)


def scene_text(folder):
    with open(os.path.join(folder, 'scene.3dmf'), 'w') as f:
        f.write('not a scene\n')


def nothing(folder):
    pass


def no_picture(folder):
    with open(os.path.join(folder, 'empty.pict'), 'wb') as f:
        f.write(b'not a picture')


def opened(name, alert):
    return f'answer getfile {name}\nmenu "File" "Open…"\nexpect alert {alert}\n'


def fixture(path):
    return os.path.relpath(os.path.join(E2E, path), 'WORK')


# name: (what the working folder gets, the lines of the refused window and its alert)
CASES = {
    'zero_byte': (zero_byte, opened('zero.vl', 4010)),
    'folder': (folder_named, opened('folder.vl', 4010)),
    'drawing_file': (nothing, opened('EXCHANGE/plan-ac1009.dxf', 4010)),
    'no_such_name': (nothing, opened('gone.vl', 4020)),
    'scene_file': (nothing, opened('SCENES/shared-group-levels.3dmf', 4020)),
    'scene_text': (scene_text, opened('scene.3dmf', 4020)),
    'past_the_bound': (past_the_bound, opened('large.vl', 4010)),
    'import': (nothing, 'answer getfile EXCHANGE/later-ac1015.dwg\nmenu "File" "Import DWG/DXF…"\nexpect alert 4020\n'),
    'picture_import': (nothing, 'answer getfile EXCHANGE/golden/picture-import-plan.png\ncommand 2103\nexpect alert 4020\n'),
    # Edit > Scale…, cancelled.
    'dialog': (nothing, 'command 3003\nclick item 2\n'),
}

# Imports refused having added nothing: the document is as it was, and the quit asks nothing.
UNCHANGED = {
    'drawing_import': (nothing, CASES['import'][1]),
    'png_picture_import': (nothing, CASES['picture_import'][1]),
    'empty_picture_import': (no_picture, 'answer getfile empty.pict\ncommand 2103\nexpect alert 4020\n'),
}

# After the refused window: what the edit is, and how many objects the saved document holds.
EDITS = {
    'clear': ('menu "Edit" "Select All"\nmenu "Edit" "Clear"\n', 2),
    'duplicate': ('menu "Edit" "Select All"\nmenu "Edit" "Duplicate"\n', 46),
}


def saved_objects(path):
    with open(path, errors='replace') as f:
        head = f.read(200)
    found = re.search(r'Number of Objects: (\d+)', head)
    return int(found.group(1)) if found else None


def session(name, prepare, lines):
    """Runs the program on model.vl in a folder of its own with the lines (fixture paths put in);
    (folder, status, log)."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(MODEL, folder)
    prepare(folder)
    lines = (lines.replace('SCENES/', os.path.join(E2E, '..', 'fuzz', 'regressions', 'scene_text') + '/')
             .replace('EXCHANGE/', os.path.join(E2E, 'exchange') + '/'))
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(f'expect front "{TITLE}"\n{lines}')
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'))
    ran = subprocess.run([program, '--headless', 'run.vls', 'model.vl'], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=600)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    return folder, ran.returncode, log


def run(name, prepare, refused, edit, expected):
    folder, status, log = session(name, prepare,
                                  'menu "Edit" "Select All"\nmenu "Edit" "Duplicate"\n'
                                  f'{refused}'
                                  f'expect front "{TITLE}"\n'
                                  f'{edit}'
                                  'answer putfile out.vl\nmenu "File" "Save As…"\n'
                                  'expect front "out.vl - Walls"\n')
    out = os.path.join(folder, 'out.vl')
    count = saved_objects(out) if os.path.exists(out) else None
    print(f'--- {name}: {count} objects saved\n{log}')
    if status != 0:
        faults.append(f'{name}: the program ended with {status}')
    if count != expected:
        faults.append(f'{name}: {count} objects saved, not {expected}')


for edit_name, (edit, expected) in EDITS.items():
    for case, (prepare, refused) in CASES.items():
        run(f'{case}_{edit_name}', prepare, refused, edit, expected)
    run(f'none_{edit_name}', nothing, '', edit, expected)

for case, (prepare, refused) in UNCHANGED.items():
    # The quit's question would be answered Cancel: the program would not end.
    folder, status, log = session(f'{case}_unchanged', prepare, f'answer alert 151 3\n{refused}')
    print(f'--- {case}_unchanged\n{log}')
    if status != 0 or re.search(r'^alert 151 ', log, re.M):
        faults.append(f'{case}: the untouched document is taken as changed (the program ended with {status})')

for fault in faults:
    print('FAULT:', fault)
sys.exit(1 if faults else 0)
