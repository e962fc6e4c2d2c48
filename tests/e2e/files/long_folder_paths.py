"""Writings into a folder whose path is longer than the system takes (over 4,096 bytes), as a user
makes them: every writer refuses in one alert that gives the native document's Save As sentence,
naming the file once, then its folder (by the end of its path) and why, never a code glued on;
and none leaves a file there or beside the document.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import shutil
import subprocess

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, script, start, writers

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()

# The folder: 21 levels of 200 characters, made one within the other (no single call takes its
# whole path); its end is what the alerts show of it.
LEVELS = [f'{i:02d}' + 'f' * 198 for i in range(21)]
DEEP = '/'.join(LEVELS)
# A save dialog's answer in that folder.


def put(name):
    return f'answer putfile {DEEP}/{name}\n'


DOCUMENT, SITE, AFTER = writers(put)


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
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script(opened, writings, AFTER) + 'answer alert 151 2\n' * 3)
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
                                      ('site', SITE_OPENED, SITE,
                                       os.path.join(here, '..', 'plugins', 'shadow-site.3dmf'))):
    shown, deep = run(name, opened, writings, given)
    check(len(shown) == len(writings), f'{name}: {len(shown)} alerts for {len(writings)} writings')
    folder_shown = '…' + deep[-119:]
    for (what, _, number, (file, *_)), (alert, text) in zip(writings, shown):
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
