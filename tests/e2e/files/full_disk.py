"""Writings onto a full disk, as a user makes them: a small file system of its own (a tmpfs mounted
in a mount namespace of the run's own) filled to its last byte, into which the program writes.
Every writing that fails says so in one alert that names the file once and gives the reason once,
in words ("The disk is full."), and leaves nothing behind. Skipped (77) where no file system can
be mounted.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import shutil
import subprocess
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, script, start, writers

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()

# Every writer, each answered a name on the full disk.
DOCUMENT, SITE, AFTER = writers(lambda name: f'answer putfile full/{name}\n')


def run(name, opened, writings, given):
    """Runs the writings on a full disk mounted at full/ of the run's folder; answers the log."""
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, 'full'))
    shutil.copy(given, folder)
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script(opened, writings, AFTER) + 'answer alert 151 2\n' * 3)
    # The file system filled to its last block: a file made there takes no byte.
    # What the writings left there is listed before the file system goes with the namespace.
    setup = ('mount -t tmpfs -o size=64k,nr_inodes=64 full full || exit 77; '
             'head -c 1M /dev/zero > full/filler 2>/dev/null; '
             '"$0" --headless run.vls "$1"; status=$?; ls -A full > left.txt; exit $status')
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    namespace = ['unshare', '--mount'] if os.geteuid() == 0 else ['unshare', '--mount', '--map-root-user']
    ran = subprocess.run(namespace + ['sh', '-c', setup, program, os.path.basename(given)], cwd=folder, env=env,
                         capture_output=True, text=True, timeout=900)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- {name}\n{log}')
    if ran.returncode == 77 or not os.path.exists(os.path.join(folder, 'left.txt')):
        print('no file system can be mounted here: skipped')
        sys.exit(77)
    check(ran.returncode == 0, f'{name}: the program ended with {ran.returncode}')
    return log


for name, opened, writings, given in (('document', OPENED, DOCUMENT, os.path.join(here, '..', 'exchange', 'model.vl')),
                                      ('site', SITE_OPENED, SITE,
                                       os.path.join(here, '..', 'plugins', 'shadow-site.3dmf'))):
    shown = alerts(run(name, opened, writings, given))
    check(len(shown) == len(writings), f'{name}: {len(shown)} alerts for {len(writings)} writings')
    for (what, _, number, names), (alert, text) in zip(writings, shown):
        print(f'{what}: alert {alert} {text}')
        check(alert == number, f'{what}: alert {alert}, not {number}')
        check(sum(text.count(f'“{n}”') for n in names) == 1, f'{what}: the alert does not name one of {names} once: {text}')
        check(text.count('The disk is full.') == 1, f'{what}: the alert does not say once that the disk is full: {text}')
        check('(' not in text and 'error' not in text.replace('Error', ''),
              f'{what}: the alert gives the reason as a code or glued on: {text}')
    with open(os.path.join(work, name, 'left.txt')) as listed:
        left = sorted(n for n in listed.read().split('\n') if n and n != 'filler')
    check(not left, f'{name}: the failed writings left {left}')

finish()
