"""Writings killed part-way, as a kill or a crash ends them: the system ends the program when a
file it writes passes a size (SIGXFSZ), once it is well into the file. Each writer as a user
reaches it: the native document's Save As, a scene's Save As, the Radiance export, the Claris CAD
export, the shadow plug-in's ratio report and a scene walk-through's export.

A killed writing leaves the file it replaces as it was and a temporary file beside it, named after
this machine and private (mode 0600, whatever the umask: nobody else reads a killed save's
leftover); the next writing of that file leaves it for a minute (a writer may still be on its way
to lock it) and then removes it, while what another machine left (another machine id, the same
host name) and what an earlier version left (no machine id) stay. A new file takes the mode the
umask gives (the runs' umask is 027), a replaced one keeps its own (0600).

A writing to a new name killed part-way leaves nothing under that name (nor under any name of the
same command: the Radiance export's scene, materials and project appear together or not at all),
only hidden temporary files, which the next whole writing there removes once a minute old.

Arguments: PROGRAM WORK (a working folder, made afresh). Prints each writer's leftovers."""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import time

from writing_runs import check, finish, start

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'scenes'))
from model_documents import block  # noqa: E402

program, work = start()

# Scripts of one writing each; the limit lies well inside what the writing makes.
RECORD = ('command 5016\nexpect window "QuickTime Movie Walk Through"\nclick 135 322\nkey right\nkey right\n'
          'key right\nclick 135 322\n')
OPENED = 'expect front "big.vl - Site"\n'
SCENE = OPENED + 'command 10003\nexpect front "big.vl - 3D"\n'
CASES = [
    ('document', 'big.vl', OPENED + 'answer putfile big.vl\nmenu "File" "Save As…"\n', 'big.vl', 20000),
    ('scene', 'big.vl', SCENE + 'answer putfile big.3dmf\ncommand 6\n', 'big.3dmf', 20000),
    ('radiance', 'big.vl', OPENED + 'answer putfile big.rad\ncommand 2204\n', 'big.rad', 20000),
    ('claris', 'big.vl', OPENED + 'menu "Views" "Plan"\nanswer putfile big.cad\ncommand 2201\n', 'big.cad', 2000),
    ('report', 'shadow-site.3dmf', 'expect front "shadow-site.3dmf - 3D"\nanswer putfile bairitsu.txt\n'
     'command 100004\n', 'bairitsu.txt', 3000),
    ('walk-through', 'big.vl', SCENE + RECORD + 'answer putfile walk.3dmf\nclick 190 345\nanswer alert 151 2\n',
     'walk.3dmf', 400),
]


def document(path, count):
    text = '4\n//\tbig\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n'
    for i in range(count):
        text += block(f'block {i + 1}', 3 * i, 3 * i + 2)
    with open(path, 'w') as out:
        out.write(text)


def run(folder, script, given, limit=0):
    """Runs the program in the folder on the script; its exit status (negative: the signal that
    ended it)."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)

    def limits():
        os.umask(0o027)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if limit:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    ran = subprocess.run([program, '--headless', 'run.vls', given], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=600, preexec_fn=limits)
    if ran.returncode not in (0, -signal.SIGXFSZ):
        print(ran.stderr[-3000:])
    return ran.returncode


def names(folder):
    return set(os.listdir(folder)) - {'config', 'run.vls'}


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


for name, given, script, target, limit in CASES:
    folder = os.path.join(work, name)
    os.makedirs(folder)
    if given == 'big.vl':
        document(os.path.join(folder, given), 150)
    else:
        shutil.copy(os.path.join(here, '..', 'plugins', given), folder)
    path = os.path.join(folder, target)
    new = not os.path.exists(path)

    # The file as a whole writing leaves it.
    check(run(folder, script, given) == 0 and os.path.exists(path), f'{name}: {target} was not written')
    if not os.path.exists(path):
        continue
    whole = read(path)
    check(len(whole) > limit, f'{name}: {target} holds {len(whole)} bytes, no more than the limit {limit}')
    check(not new or mode(path) == 0o640, f'{name}: the new {target} has the mode {mode(path):o}, not the umask\'s 640')
    os.chmod(path, 0o600)
    before = names(folder)

    # Killed part-way: the file stays as it was, the temporary file beside it.
    status = run(folder, script, given, limit)
    check(status == -signal.SIGXFSZ, f'{name}: the writing was not killed part-way (status {status})')
    left = sorted(names(folder) - before)
    print(f'{name}: a killed writing of {target} left {left}')
    check(left, f'{name}: a killed writing left nothing to remove (was it killed while writing?)')
    check(read(path) == whole, f'{name}: the killed writing changed {target}')
    for leftover in left:
        check(mode(os.path.join(folder, leftover)) == 0o600,
              f'{name}: the killed writing left {leftover} with the mode {mode(os.path.join(folder, leftover)):o}')
    tag = None
    for leftover in left:
        if '-' in leftover:
            parts = leftover.rsplit('-', 3)  # "...HOST", "MACHINE", "PID", "N"
            tag = parts if len(parts) == 4 else None
    check(tag and len(tag[1]) == 32, f'{name}: {left} carry no machine id')
    kept = []
    if tag:
        # Another machine of the same host name, and an earlier version (no machine id).
        other = f'{tag[0]}-0123456789abcdef0123456789abcdef-{tag[2]}-{tag[3]}'
        earlier = f'{tag[0]}-{tag[2]}-{tag[3]}'
        for made in (other, earlier):
            shutil.copy(os.path.join(folder, left[0]), os.path.join(folder, made))
            kept.append(made)

    # A minute's grace: the next writing leaves them.
    check(run(folder, script, given) == 0, f'{name}: the writing after the kill failed')
    check(all(os.path.exists(os.path.join(folder, n)) for n in left), f'{name}: a fresh leftover was removed')

    # A minute on, the next writing removes what the killed one left, and only that.
    old = time.time() - 120
    for leftover in left + kept:
        os.utime(os.path.join(folder, leftover), (old, old))
    check(run(folder, script, given) == 0, f'{name}: the writing a minute on failed')
    gone = [n for n in left if not os.path.exists(os.path.join(folder, n))]
    check(gone == left, f'{name}: the next writing left {sorted(set(left) - set(gone))}')
    stayed = [n for n in kept if os.path.exists(os.path.join(folder, n))]
    check(stayed == kept, f'{name}: the next writing removed {sorted(set(kept) - set(stayed))}, not its own')
    check(read(path) == whole, f'{name}: {target} is not what a whole writing makes')
    check(mode(path) == 0o600, f'{name}: the replaced {target} has the mode {mode(path):o}, not its own 600')
    check(names(folder) == before | set(kept), f'{name}: the folder holds {sorted(names(folder) - before)}')

# Writings to new names, each in the folder of its case above (its settings written already), with
# the names the command makes and the size past which it is killed.
NEW_NAMES = [
    ('document', OPENED + 'answer putfile fresh.vl\nmenu "File" "Save As…"\n', ['fresh.vl'], 20000),
    ('scene', SCENE + 'answer putfile fresh.3dmf\ncommand 6\n', ['fresh.3dmf'], 20000),
    ('radiance', OPENED + 'answer putfile fresh.rad\ncommand 2204\n', ['fresh.rad', 'fresh.mat', 'fresh.rif'], 20000),
    ('radiance', OPENED + 'answer putfile project.rif\ncommand 2208\n', ['project.rif'], 200),
    ('claris', OPENED + 'menu "Views" "Plan"\nanswer putfile fresh.cad\ncommand 2201\n', ['fresh.cad', '._fresh.cad'], 2000),
    ('report', 'expect front "shadow-site.3dmf - 3D"\nanswer putfile fresh.txt\ncommand 100004\n', ['fresh.txt'], 3000),
    ('walk-through', SCENE + RECORD + 'answer putfile fresh.3dmf\nclick 190 345\nanswer alert 151 2\n',
     ['fresh.3dmf'], 400),
]
for name, script, made, limit in NEW_NAMES:
    folder = os.path.join(work, name)
    given = 'shadow-site.3dmf' if name == 'report' else 'big.vl'
    if not os.path.isdir(folder):
        continue
    before = names(folder)
    status = run(folder, script, given, limit)
    check(status == -signal.SIGXFSZ, f'{name}: the writing of {made[0]} was not killed part-way (status {status})')
    left = sorted(names(folder) - before)
    print(f'{name}: a killed writing of the new {made} left {left}')
    check(not set(made) & set(left), f'{name}: a killed writing to new names left {sorted(set(made) & set(left))}')
    check(left and all(n.startswith('.') or n.startswith('VL Temp ') for n in left),
          f'{name}: a killed writing to new names left {left}, not only hidden temporary files')
    # A minute on, the whole writing makes every name and removes what the killed one left.
    old = time.time() - 120
    for leftover in left:
        os.utime(os.path.join(folder, leftover), (old, old))
    check(run(folder, script, given) == 0, f'{name}: the writing of the new {made} after the kill failed')
    check(names(folder) == before | set(made), f'{name}: the whole writing left {sorted(names(folder) - before)}')

finish()
