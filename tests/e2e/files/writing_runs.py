"""What the writing scripts of this folder share: their arguments (the program and a working
folder, made afresh), the faults a script finds, the alerts a run's log shows, and a run with the
writing-steps tool loaded."""
import os
import pwd
import re
import shutil
import subprocess
import sys

faults = []


def start():
    """The program and the working folder of the arguments (PROGRAM WORK), the folder made afresh."""
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return program, work


def check(condition, fault):
    if not condition:
        faults.append(fault)


def read(path):
    """The file's bytes; None when it is gone."""
    try:
        with open(path, 'rb') as f:
            return f.read()
    except FileNotFoundError:
        return None


def alerts(log):
    """The alerts in the log but the question of saving before quitting, in order: (number, their
    texts joined)."""
    return [(int(number), texts) for number, texts in re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
            if number != '151']


OPENED = 'expect front "model.vl - Walls"\n'
SITE_OPENED = 'expect front "shadow-site.3dmf - 3D"\n'


def writers(put):
    """Every writer a user reaches, as (DOCUMENT, SITE, AFTER): the writings of a document
    (model.vl, opened) and of the shadow site (shadow-site.3dmf, opened), each as (what, its script
    lines, the alert it ends in when refused, the names it writes, the one its alert names first),
    and what follows a writing's alert. put(name) is the save dialog's answer of a name; the
    native document's Save As comes first."""
    scene = 'command 10003\nexpect front "model.vl - 3D"\n'
    document = [
        ('the native document', put('plan.vl') + 'menu "File" "Save As…"\n', 4020, ['plan.vl']),
        ('the Radiance export', put('house.rad') + 'command 2204\n', 4020, ['house.rad', 'house.mat', 'house.rif']),
        ('the Radiance project', put('walk.rif') + 'command 2208\n', 4020, ['walk.rif']),
        ('the drawing export', put('plan.dxf') + 'menu "File" "Export DWG/DXF…"\n', 4020, ['plan.dxf']),
        ('the view as a drawing', put('view.dwg') + 'menu "File" "Export View as DWG/DXF…"\n', 4020, ['view.dwg']),
        ('the view as a picture', put('view.pict') + 'command 2203\n', 6021, ['view.pict']),
        ('the Claris CAD export', 'menu "Views" "Plan"\n' + put('plan.cad') + 'command 2201\n', 4020, ['plan.cad']),
        ('the sun study pictures',
         'command 6012\nexpect dialog 1027\nclick item 12\n' + put('sun.bmp') + 'click item 1\n', 4020, ['sun.bmp.1']),
        ('the published view', put('corner.pict') + 'command 3100\nexpect dialog 1021\ntype Corner\nclick item 1\n',
         4020, ['corner.pict']),
        ('the walk-through movie', put('walk.mov') + 'command 6015\nexpect dialog 1028\nclick item 1\n', 132,
         ['walk.mov']),
        ('the printed document', put('plan.pdf') + 'command 9\nexpect dialog 8201\nkey return\n', 4020, ['plan.pdf']),
        ('the scene', scene + put('house.3dmf') + 'command 6\n', 4020, ['house.3dmf']),
        ('the printed scene', put('scene.pdf') + 'command 9\nexpect dialog 8201\nkey return\n', 4020, ['scene.pdf']),
        ('the scene as an image', put('view.png') + 'command 2206\nexpect dialog 102\nkey return\n', 6020,
         ['view.png']),
        ('the VRML export', put('scene.wrl') + 'menu "File" "3D Export" "Export VRML 2.0…"\n', 4020, ['scene.wrl']),
        ('the walk-through', 'menu "Views" "Perspective"\ncommand 5016\nexpect window "QuickTime Movie Walk Through"\n'
         'click 135 322\nkey right\nclick 135 322\n' + put('walk.3dmf') + 'click 190 345\n', 4020, ['walk.3dmf']),
    ]
    site = [
        ('the shadow text file', put('shadows.txt') + 'command 100002\n', 4020, ['shadows.txt']),
        ('the ADX file', put('output.adx') + 'command 100003\n', 4020, ['output.adx']),
        ('the ratio report', put('bairitsu.txt') + 'command 100004\n', 4020, ['bairitsu.txt']),
        ('the settings file', put('umb_prefs.txt') + 'command 100005\nexpect dialog 7000\nclick item 26\n', 4020,
         ['umb_prefs.txt']),
    ]
    # The settings dialog is closed after its writing's alert.
    return document, site, {'the settings file': 'click item 2\n'}


def script(opened, writings, after):
    """The script of the writings after the opening, each followed by its alert."""
    return opened + ''.join(lines + f'expect alert {alert}\n' + after.get(what, '') for what, lines, alert, _ in writings)


def finish(skipped=None):
    """Prints the faults found and ends the script: 1 with faults, else 77 when some writings were
    not tried (saying why), else 0."""
    for fault in faults:
        print(fault)
    if not faults and skipped:
        print(f'skipped after the rest: {skipped}')
        sys.exit(77)
    sys.exit(1 if faults else 0)


def run_with_steps(program, folder, text, given, steps, step_env):
    """Runs the program headless in the folder on the script text (then the question of saving
    answered) and the file given, with the writing-steps library loaded and its variables; the
    log less the progress lines. A run that fails, hangs or leaves a step not run is a fault."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(text + 'answer alert 151 2\n' * 3)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'),
               ASAN_OPTIONS='detect_leaks=0:verify_asan_link_order=0', LD_PRELOAD=steps, **step_env)
    try:
        ran = subprocess.run([program, '--headless', 'run.vls', given], cwd=folder, env=env, capture_output=True,
                             text=True, timeout=300)
    except subprocess.TimeoutExpired:
        check(False, f'{folder}: the program did not end')
        return ''
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    check(ran.returncode == 0, f'{folder}: the program ended with {ran.returncode}:\n{log[-2000:]}')
    check('writing steps:' not in log, f'{folder}: a step was not run:\n{log[-2000:]}')
    return log


def nobody():
    """The user id of "nobody": another user for what a test makes someone else's."""
    try:
        return pwd.getpwnam('nobody').pw_uid
    except KeyError:
        return 65534
