"""The type and creator a writing gives its file are the file's own: set through the file written,
never by its name. Right after each writing has put its file in place, the file is moved aside and
a link to a private file of the user's put at its name (the writing-steps tool loaded into the
program). The file moved aside carries its type, the private file gains none, and no alert shows.

Arguments: PROGRAM WORK STEPS (a working folder, made afresh; the writing-steps library)."""
import os
import shutil
import subprocess
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, start

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
steps = os.path.abspath(sys.argv[3])
MODEL = os.path.join(here, '..', 'exchange', 'model.vl')
SITE = os.path.join(here, '..', 'plugins', 'shadow-site.3dmf')
TYPE = 'user.velmora.type'
# The reading's progress dialog, past for the scripts that expect dialogs.
READ = 'expect dialog 1072\n'


def put(name):
    return f'answer putfile proj/{name}\n'


PREFS = 'config/velmora/Textures/VL Material Prefs'

# (what, the file opened, the script, the file written (in the working folder), its type)
CASES = [
    ('the native document', MODEL, OPENED + put('plan.vl') + 'menu "File" "Save As…"\n', 'proj/plan.vl', b'TEXT'),
    ('the material preference file made at start', MODEL, OPENED, PREFS, b'TEXT'),
    ('the published view', MODEL,
     OPENED + READ + put('corner.pict') + 'command 3100\nexpect dialog 1021\ntype Corner\nclick item 1\n',
     'proj/corner.pict', b'PICT'),
    ('the shadow text file', SITE, SITE_OPENED + put('shadows.txt') + 'command 100002\n', 'proj/shadows.txt', b'TEXT'),
    ('the settings file', SITE, SITE_OPENED + READ + put('umb_prefs.txt') + 'command 100005\nexpect dialog 7000\n'
     'click item 26\nclick item 2\n', 'proj/umb_prefs.txt', b'TEXT'),
]


def type_of(path):
    try:
        return os.getxattr(path, TYPE, follow_symlinks=False)
    except OSError:
        return None


for what, given, text, written, kind in CASES:
    name = os.path.basename(written)
    folder = os.path.join(work, what.replace(' ', '-'))
    os.makedirs(os.path.join(folder, 'proj'))
    shutil.copy(given, folder)
    with open(os.path.join(folder, 'private.txt'), 'wb') as out:
        out.write(b'private\n')
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(text + 'answer alert 151 2\n' * 3)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'),
               ASAN_OPTIONS='detect_leaks=0:verify_asan_link_order=0', LD_PRELOAD=steps,
               VL_STEP_PREFIX=f'.{name}.tmp-',
               VL_STEP_AFTER_RENAME=f'mv "{written}" saved && ln -s "$PWD/private.txt" "{written}"')
    try:
        ran = subprocess.run([program, '--headless', 'run.vls', os.path.basename(given)], cwd=folder, env=env,
                             capture_output=True, text=True, timeout=180)
    except subprocess.TimeoutExpired:
        check(False, f'{what}: the program did not end')
        continue
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    check(ran.returncode == 0, f'{what}: the program ended with {ran.returncode}:\n{log[-2000:]}')
    check('writing steps:' not in log, f'{what}: a step was not run:\n{log[-2000:]}')
    shown = alerts(log)
    saved, private = type_of(os.path.join(folder, 'saved')), type_of(os.path.join(folder, 'private.txt'))
    print(f'{what}: alerts {shown}, the file written {saved}, the private file {private}')
    check(not shown, f'{what}: alerts {shown}')
    check(saved == kind, f'{what}: the file written has type {saved}, not {kind}')
    check(private is None, f'{what}: the private file behind the link was given type {private}')

finish()
