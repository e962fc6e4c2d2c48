"""Writings into a folder whose path is longer than the system takes (over 4,096 bytes), as a user
makes them: every writer refuses in one alert that gives the native document's Save As sentence,
naming the file once, then its folder (by the end of its path) and why, never a code glued on;
and none leaves a file there or beside the document.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import shutil
import subprocess

from writing_runs import alerts, check, finish, start

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()

# The folder: 21 levels of 200 characters, made one within the other (no single call takes its
# whole path); its end is what the alerts show of it.
LEVELS = [f'{i:02d}' + 'f' * 198 for i in range(21)]
DEEP = '/'.join(LEVELS)
# A save dialog's answer in that folder.


def put(name):
    return f'answer putfile {DEEP}/{name}\n'


OPENED = 'expect front "model.vl - Walls"\n'
SCENE = 'command 10003\nexpect front "model.vl - 3D"\n'
# The writers, each as its script lines, with the alert it ends in and the file it names. The
# native document's Save As comes first: its sentence is the one every writer must give.
DOCUMENT = [
    ('the native document', put('plan.vl') + 'menu "File" "Save As…"\n', 4020, 'plan.vl'),
    ('the Radiance export', put('house.rad') + 'command 2204\n', 4020, 'house.rad'),
    ('the Radiance project', put('walk.rif') + 'command 2208\n', 4020, 'walk.rif'),
    ('the drawing export', put('plan.dxf') + 'menu "File" "Export DWG/DXF…"\n', 4020, 'plan.dxf'),
    ('the view as a drawing', put('view.dwg') + 'menu "File" "Export View as DWG/DXF…"\n', 4020, 'view.dwg'),
    ('the view as a picture', put('view.pict') + 'command 2203\n', 6021, 'view.pict'),
    ('the Claris CAD export', 'menu "Views" "Plan"\n' + put('plan.cad') + 'command 2201\n', 4020, 'plan.cad'),
    ('the sun study pictures', 'command 6012\nexpect dialog 1027\nclick item 12\n' + put('sun.bmp') + 'click item 1\n',
     4020, 'sun.bmp.1'),
    ('the published view', put('corner.pict') + 'command 3100\nexpect dialog 1021\ntype Corner\nclick item 1\n', 4020,
     'corner.pict'),
    ('the walk-through movie', put('walk.mov') + 'command 6015\nexpect dialog 1028\nclick item 1\n', 132, 'walk.mov'),
    ('the printed document', put('plan.pdf') + 'command 9\nexpect dialog 8201\nkey return\n', 4020, 'plan.pdf'),
    ('the scene', SCENE + put('house.3dmf') + 'command 6\n', 4020, 'house.3dmf'),
    ('the printed scene', put('scene.pdf') + 'command 9\nexpect dialog 8201\nkey return\n', 4020, 'scene.pdf'),
    ('the scene as an image', put('view.png') + 'command 2206\nexpect dialog 102\nkey return\n', 6020, 'view.png'),
    ('the VRML export', put('scene.wrl') + 'menu "File" "3D Export" "Export VRML 2.0…"\n', 4020, 'scene.wrl'),
    ('the walk-through', 'menu "Views" "Perspective"\ncommand 5016\nexpect window "QuickTime Movie Walk Through"\nclick 135 322\nkey right\n'
     'click 135 322\n' + put('walk.3dmf') + 'click 190 345\n', 4020, 'walk.3dmf'),
]
SITE = [
    ('the shadow text file', put('shadows.txt') + 'command 100002\n', 4020, 'shadows.txt'),
    ('the ADX file', put('output.adx') + 'command 100003\n', 4020, 'output.adx'),
    ('the ratio report', put('bairitsu.txt') + 'command 100004\n', 4020, 'bairitsu.txt'),
    ('the settings file', put('umb_prefs.txt') + 'command 100005\nexpect dialog 7000\nclick item 26\n', 4020,
     'umb_prefs.txt'),
]
# What follows a writing's alert: the settings dialog is closed.
AFTER = {'the settings file': 'click item 2\n'}


def make_deep(folder):
    """Makes the deep folder in the run's folder; its absolute path."""
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    for level in LEVELS:
        os.mkdir(level, dir_fd=fd)
        inner = os.open(level, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    os.close(fd)
    return os.path.join(folder, DEEP)


def deep_entries(folder):
    """What the deepest folder holds."""
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    for level in LEVELS:
        inner = os.open(level, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    try:
        return sorted(os.listdir(fd))
    finally:
        os.close(fd)


def run(name, opened, writings, given):
    """Runs the writings; answers the alerts shown, in order: (number, their texts joined)."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(given, folder)
    deep = make_deep(folder)
    check(len(os.path.dirname(os.path.join(deep, 'x'))) > 4096, f'{name}: the folder path is not over 4,096 bytes')
    script = opened + ''.join(lines + f'expect alert {alert}\n' + AFTER.get(what, '') for what, lines, alert, _ in writings)
    script += 'answer alert 151 2\n' * 3
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    ran = subprocess.run([program, '--headless', 'run.vls', os.path.basename(given)], cwd=folder, env=env,
                         capture_output=True, text=True, timeout=900)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- {name}\n' + log.replace(DEEP, '<the folder>'))
    check(ran.returncode == 0, f'{name}: the program ended with {ran.returncode}')
    check(deep_entries(folder) == [], f'{name}: the writings left {deep_entries(folder)} in the folder')
    beside = sorted(set(os.listdir(folder)) - {'config', 'run.vls', os.path.basename(given), LEVELS[0]})
    check(beside == [], f'{name}: the writings left {beside} beside the document')
    return alerts(log), deep


# The reason the native save gives, after the file's name: the folder by its end, and why.
reason = None
for name, opened, writings, given in (('document', OPENED, DOCUMENT, os.path.join(here, '..', 'exchange', 'model.vl')),
                                      ('site', 'expect front "shadow-site.3dmf - 3D"\n', SITE,
                                       os.path.join(here, '..', 'plugins', 'shadow-site.3dmf'))):
    shown, deep = run(name, opened, writings, given)
    check(len(shown) == len(writings), f'{name}: {len(shown)} alerts for {len(writings)} writings')
    folder_shown = '…' + deep[-119:]
    for (what, _, number, file), (alert, text) in zip(writings, shown):
        print(f'{what}: alert {alert} {text}')
        check(alert == number, f'{what}: alert {alert}, not {number}')
        check(text.count(f'“{file}”') == 1, f'{what}: the alert does not name {file} once: {text}')
        check('(' not in text and 'error' not in text.replace('Error', ''),
              f'{what}: the alert gives the reason as a code or glued on: {text}')
        said = text[text.find(f'“{file}”: ') + len(f'“{file}”: '):].rstrip('"')
        if reason is None:
            reason = said
            check(folder_shown in said and 'longer than the system takes' in said,
                  f'{what}: the reason does not name the folder and why: {said}')
        check(said == reason, f'{what}: the reason is not the native save\'s ({reason}): {said}')

finish()
