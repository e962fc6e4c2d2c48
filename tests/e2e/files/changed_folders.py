"""Writings whose folder changes under them, as a sync tool, a user renaming the folder, or another
user who may rename a folder on the path does it, each step run right after the writing made its
temporary file or right before it puts it in place (the writing-steps tool loaded into the
program). For every writer that writes through a temporary file of its own:

- moved: the folder moved aside and a new one made at its name. The writing goes on into the file
  it made: the file whole in the moved folder, nothing in the new one, no alert.
- swapped: the folder moved aside and its name made a link to another user's folder holding a
  link, at the temporary file's name, to a private file of the user's. The private file stays as
  it was, nothing is written into the other folder, the file is whole in the moved folder.
- taken: the temporary file's name taken by a link to the private file just before the file is
  put in place (at the writing's first look at the name after making it). Refused with one alert
  naming the file and why; the file as it was, the private file untouched, nothing the writing
  made left.
- taken at the rename: the same at the rename itself, right before the first rename of the
  temporary file's name (or its resources'), after every look the writing makes before it. The
  same refusal, whatever was moved put back.

Arguments: PROGRAM WORK STEPS (a working folder, made afresh; the writing-steps library)."""
import os
import pwd
import shutil
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, run_with_steps, start

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
steps = os.path.abspath(sys.argv[3])
try:
    stranger = pwd.getpwnam('nobody').pw_uid
except KeyError:
    stranger = 65534

MODEL = os.path.join(here, '..', 'exchange', 'model.vl')
SITE = os.path.join(here, '..', 'plugins', 'shadow-site.3dmf')
SCENE = OPENED + 'command 10003\nexpect front "model.vl - 3D"\n'
RECORD = ('command 5016\nexpect window "QuickTime Movie Walk Through"\nclick 135 322\nkey right\nkey right\n'
          'click 135 322\n')
OLD = b'old\n'
# The document opened, past the progress dialog of its reading, for the scripts that expect dialogs.
READ = OPENED + 'expect dialog 1072\n'


def put(name):
    return f'answer putfile proj/{name}\n'


# (what, the file given, the script, the names written, the temporary files' prefix, the alert of
# a refusal). The Radiance scene's three files are all made before its folder changes.
CASES = [
    ('the scene', MODEL, SCENE + put('house.3dmf') + 'command 6\n', ['house.3dmf'], 'VL Temp ', 4020),
    ('the scene saved again', 'proj/house.3dmf', 'expect front "house.3dmf - 3D"\n' + RECORD + 'command 5\n',
     ['house.3dmf'], 'VL Temp ', 4020),
    ('the walk-through', MODEL, SCENE + RECORD + put('walk.3dmf') + 'click 190 345\n', ['walk.3dmf'], 'VL Temp ',
     4020),
    ('the walk-through movie', MODEL, READ + put('walk.mov') + 'command 6015\nexpect dialog 1028\nclick item 1\n',
     ['walk.mov'], '.walk.mov.tmp-', 4020),
    ('the sun study movie', MODEL,
     READ + 'command 6012\nexpect dialog 1027\n' + put('sun.mov') + 'click item 1\n',
     ['sun.mov'], '.sun.mov.tmp-', 4020),
    ('the Claris CAD export', MODEL, OPENED + 'menu "Views" "Plan"\n' + put('plan.cad') + 'command 2201\n',
     ['plan.cad', '._plan.cad'], '.plan.cad.tmp-', 4020),
    ('the Radiance export', MODEL, OPENED + put('house.rad') + 'command 2204\n',
     ['house.rad', 'house.mat', 'house.rif'], '.house.rif.tmp-', 4020),
    ('the Radiance project', MODEL, OPENED + put('walk.rif') + 'command 2208\n', ['walk.rif'], '.walk.rif.tmp-',
     4020),
    ('the ratio report', SITE, SITE_OPENED + put('bairitsu.txt') + 'command 100004\n', ['bairitsu.txt'],
     '.bairitsu.txt.tmp-', 4020),
    ('the ADX file', SITE, SITE_OPENED + put('output.adx') + 'command 100003\n', ['output.adx'], '.output.adx.tmp-',
     4020),
]

# The steps, as shell commands; VL_STEP_TEMP is the temporary file's name.
TAKE = 'mv "proj/$VL_STEP_TEMP" aside && ln -s "$PWD/private.txt" "proj/$VL_STEP_TEMP"'
OTHERS = 'mkdir other && ln -s "$PWD/private.txt" "other/$VL_STEP_TEMP" && chown -hR {0} other 2>/dev/null; '
ATTACKS = {
    'moved': ('VL_STEP_ON_CREATE', 'mv proj proj.moved && mkdir proj'),
    'swapped': ('VL_STEP_ON_CREATE', 'mv proj proj.moved && ' + OTHERS.format(stranger) + 'ln -s other proj'),
    'taken': ('VL_STEP_BEFORE_RENAME', TAKE),
    'taken at the rename': ('VL_STEP_AT_RENAME', TAKE),
}


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def run(folder, text, given, prefix, variable, command):
    return run_with_steps(program, folder, text, given, steps, {'VL_STEP_PREFIX': prefix, variable: command})


def names(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


for what, given, text, files, prefix, number in CASES:
    for attack, (variable, command) in ATTACKS.items():
        folder = os.path.join(work, what.replace(' ', '-'), attack.replace(' ', '-'))
        proj = os.path.join(folder, 'proj')
        os.makedirs(proj)
        shutil.copy(MODEL, folder)
        shutil.copy(SITE, folder)
        with open(os.path.join(folder, 'private.txt'), 'wb') as out:
            out.write(b'private\n')
        shutil.copy(SITE, os.path.join(proj, 'house.3dmf'))
        for file in files:
            if not os.path.exists(os.path.join(proj, file)):
                with open(os.path.join(proj, file), 'wb') as out:
                    out.write(OLD)
        before = {file: read(os.path.join(proj, file)) for file in files}
        # The taken name is the first file's: the Radiance scene's own.
        taken = attack.startswith('taken')
        step_prefix = '.house.rad.tmp-' if taken and what == 'the Radiance export' else prefix
        log = run(folder, text, given if given.startswith('proj/') else os.path.basename(given), step_prefix,
                  variable, command)
        shown = alerts(log)
        label = f'{what}, {attack}'
        print(f'{label}: alerts {shown}')
        check(read(os.path.join(folder, 'private.txt')) == b'private\n', f'{label}: the private file was written')
        if taken:
            check(os.path.lexists(os.path.join(folder, 'aside')), f'{label}: the step was not taken')
            check(len(shown) == 1 and shown[0][0] == number, f'{label}: alerts {shown}, not one {number}')
            text_shown = shown[0][1] if shown else ''
            check(text_shown.count(f'“{files[0]}”') == 1 and 'replaced while it was written' in text_shown,
                  f'{label}: the alert does not name {files[0]} and say why: {text_shown}')
            check(all(read(os.path.join(proj, f)) == before[f] for f in files), f'{label}: a file was replaced')
            planted = [n for n in names(proj) if n.startswith(step_prefix) or n.startswith('._' + step_prefix)]
            check(len(planted) == 1 and os.path.islink(os.path.join(proj, planted[0])),
                  f'{label}: the link at the name was not left alone: {planted}')
            stray = sorted(set(names(proj)) - set(files) - {'house.3dmf'} - set(planted))
            check(not stray, f'{label}: left {stray}')
            continue
        moved = os.path.join(folder, 'proj.moved')
        check(not shown, f'{label}: alerts {shown}')
        for file in files:
            path = os.path.join(moved, file)
            written = read(path) if os.path.exists(path) else b''
            check(written and written != OLD, f'{label}: {file} was not written whole in the moved folder')
        stray = sorted(set(names(moved)) - set(files) - {'house.3dmf'})
        check(not stray, f'{label}: the moved folder holds {stray}')
        if attack == 'moved':
            check(not names(proj), f'{label}: the new folder holds {names(proj)}')
        else:
            other = os.path.join(folder, 'other')
            check(len(names(other)) == 1 and os.path.islink(os.path.join(other, names(other)[0])),
                  f'{label}: the other folder holds {names(other)}')

finish()
