"""Writings onto files that cannot be replaced, as a user meets them: a file marked immutable
(`chattr +i`) at the name of every writer. Each writing refuses in one alert that names the file
once and says once that it is marked immutable, and leaves the file and its resources as they
were, the files written with it too (the Radiance export's scene and materials, when only its
project is marked, which the alert says), and nothing behind. The same for another user's file in
a folder others may write in, met by a user who is not the administrator, and for another
member's file in a sticky folder of a group (mode 1770), refused by every writer before any name
is taken (not one file of the Radiance export is renamed). Then writings onto another user's
files of mode 6777, which the administrator may replace: the file written is the user's, with the
mode a new file takes (0644 under the umask 022), no set-id or execute bit and not that user's
group.

The Radiance export whose folder is made immutable right before its last rename (the project's,
by the writing-steps tool loaded into the program), when the scene and materials already took
their names: those cannot be put back, and the alert says so, which are new and where the old
ones are kept; a later export into the folder keeps them.

Skipped (77) where no file can be marked immutable (not as root, or a file system without the
mark), and after the rest where the other user cannot reach the program or the working folder,
also with the group's membership (a checkout in a private folder, as root's home). Arguments:
PROGRAM WORK STEPS (a working folder, made afresh; the writing-steps library)."""
import os
import pwd
import shutil
import subprocess
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, read, script, start, writers

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
steps = os.path.abspath(sys.argv[3])
DOCUMENT, SITE, AFTER = writers(lambda name: f'answer putfile out/{name}\n')
# The movie that cannot be made tells it in an alert of its own; one that cannot take its name
# is told as every writing's.
DOCUMENT = [(what, lines, 4020 if what == 'the walk-through movie' else alert, files)
            for what, lines, alert, files in DOCUMENT]
GIVEN = (('document', OPENED, DOCUMENT, os.path.join(here, '..', 'exchange', 'model.vl')),
         ('site', SITE_OPENED, SITE, os.path.join(here, '..', 'plugins', 'shadow-site.3dmf')))
OLD = b'old\n'


def immutable(path, on):
    return subprocess.run(['chattr', '+i' if on else '-i', path], capture_output=True).returncode == 0


probe = os.path.join(work, 'probe')
open(probe, 'w').close()
if os.geteuid() != 0 or not immutable(probe, True):
    print('no file can be marked immutable here: skipped')
    sys.exit(77)
immutable(probe, False)


def run(folder, text, given, user=None, groups=(), more=None):
    """Runs the program in the folder on the script's text under the umask 022, as the user (a
    pwd entry) with the further groups when given, with more variables when given; answers the
    log."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(text + 'answer alert 151 2\n' * 3)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    env.update(more or {})

    def become():
        os.umask(0o022)
        if user:
            os.setgroups(list(groups))
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
    ran = subprocess.run([program, '--headless', 'run.vls', given], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=900, preexec_fn=become)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(log)
    check(ran.returncode == 0, f'{folder}: the program ended with {ran.returncode}')
    return log


def prepare(name, given, writings, each):
    """The run's folder with the given file and out/ holding every writing's names, each made by
    each(path); the names."""
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, 'out'))
    shutil.copy(given, folder)
    names = sorted(f for _, _, _, files in writings for f in files)
    for file in names:
        each(os.path.join(folder, 'out', file))
    return folder, names


# Immutable files: the last name of each writing marked (the Radiance export's project), the
# Claris CAD drawing with resources.
marked = []
try:
    for name, opened, writings, given in GIVEN:
        def old(path):
            with open(path, 'wb') as out:
                out.write(OLD)
        folder, names = prepare('immutable-' + name, given, writings, old)
        out = os.path.join(folder, 'out')
        if 'plan.cad' in names:
            with open(os.path.join(out, '._plan.cad'), 'wb') as f:
                f.write(b'old resources\n')
            names = sorted(names + ['._plan.cad'])
        for _, _, _, files in writings:
            path = os.path.join(out, files[-1])
            check(immutable(path, True), f'{path} could not be marked')
            marked.append(path)
        shown = alerts(run(folder, script(opened, writings, AFTER), os.path.basename(given)))
        check(len(shown) == len(writings), f'{name}: {len(shown)} alerts for {len(writings)} writings')
        for (what, _, number, files), (alert, text) in zip(writings, shown):
            print(f'{what}: alert {alert} {text}')
            check(alert == number, f'{what}: alert {alert}, not {number}')
            check(text.count(f'“{files[-1]}”') == 1 and sum(text.count(f'“{n}”') for n in files) == 1,
                  f'{what}: the alert does not name {files[-1]} once: {text}')
            check(text.count('marked immutable') == 1, f'{what}: the alert does not say once why: {text}')
            check((len(files) > 1) == ('The other files written with it were left as they were.' in text),
                  f'{what}: the alert does not say whether the files written with it were left: {text}')
        for file in names:
            expected = b'old resources\n' if file == '._plan.cad' else OLD
            check(read(os.path.join(out, file)) == expected, f'{name}: {file} was changed')
        check(sorted(os.listdir(out)) == names, f'{name}: the folder holds {sorted(os.listdir(out))}')
finally:
    for path in marked:
        immutable(path, False)


# The Radiance export, its folder made immutable right before the project's rename. The old files
# were written long ago: a later writing would take them for what a killed writing left, were
# they kept under a temporary file's name.
chosen = {what: (what, lines, alert, files) for what, lines, alert, files in DOCUMENT}
_, lines, number, files = chosen['the Radiance export']
folder, _ = prepare('immutable-folder', GIVEN[0][3], [chosen['the Radiance export']], lambda path: None)
out = os.path.join(folder, 'out')
for file in files:
    with open(os.path.join(out, file), 'wb') as f:
        f.write(OLD)
    os.utime(os.path.join(out, file), (0, 0))
try:
    shown = alerts(run(folder, OPENED + lines, 'model.vl', more={
        'LD_PRELOAD': steps, 'ASAN_OPTIONS': 'detect_leaks=0:verify_asan_link_order=0',
        'VL_STEP_PREFIX': '.house.rif.tmp-', 'VL_STEP_AT_RENAME': 'chattr +i out'}))
finally:
    immutable(out, False)
text = shown[0][1] if shown else ''
print(f'the Radiance export, its folder made immutable at its last rename: alerts {shown}')
told = ('“house.rif”: Of the files written with it, “house.rad” and “house.mat” are new; the old ones are kept as '
        '“house.rad.old” and “house.mat.old”.')
check(len(shown) == 1 and shown[0][0] == number and told in text and 'left as they were' not in text,
      f'immutable folder: the alert does not say which files are new and where the old ones are: {shown}')
for file, expected in (('house.rif', True), ('house.rad', False), ('house.mat', False), ('house.rad.old', True),
                       ('house.mat.old', True)):
    written = read(os.path.join(out, file))
    check((written == OLD) == expected and written is not None,
          f'immutable folder: {file} is {written!r}, not {"the old file" if expected else "the new one"}')
log = run(folder, OPENED + lines, 'model.vl')
check(not alerts(log), f'immutable folder, exported again: alerts {alerts(log)}')
for file in ('house.rad.old', 'house.mat.old'):
    check(read(os.path.join(out, file)) == OLD, f'immutable folder, exported again: {file} is gone or changed')


def reaches(user, folder, groups=()):
    """Whether the user (with the further groups) may run the program and enter the folder: every
    folder on the way must let them through."""
    def become():
        os.setgroups(list(groups))
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)
    return subprocess.run(['sh', '-c', 'test -x "$0" && cd "$1"', program, folder], capture_output=True,
                          preexec_fn=become).returncode == 0


# Another user's files in a folder others may write in (mode 1777), which only their owner may
# replace, met by a user who is not the administrator: the document's Save As, and the Radiance
# export whose project alone is another user's. Each refused, naming the file and why, every file
# as it was.
stranger = pwd.getpwnam('nobody')
writings = [chosen[what] for what in ('the native document', 'the Radiance export')]
folder = os.path.join(work, 'shared')
os.makedirs(os.path.join(folder, 'config'))
os.chmod(folder, 0o1777)
skipped = None
if not reaches(stranger, folder):
    skipped = (f'another user\'s files are not met: the user {stranger.pw_name} cannot reach {program} or '
               f'{folder}, a folder on the way letting no other user through')
else:
    shutil.copy(GIVEN[0][3], folder)
    os.chown(os.path.join(folder, 'config'), stranger.pw_uid, stranger.pw_gid)
    os.symlink('.', os.path.join(folder, 'out'))
    names = ['house.mat', 'house.rad', 'house.rif', 'plan.vl']
    for file in names:
        with open(os.path.join(folder, file), 'wb') as out:
            out.write(OLD)
        other = 54321 if file in ('plan.vl', 'house.rif') else stranger.pw_uid
        os.chown(os.path.join(folder, file), other, other)
    shown = alerts(run(folder, script(OPENED, writings, AFTER), 'model.vl', stranger))
    check(len(shown) == len(writings), f'shared: {len(shown)} alerts for {len(writings)} writings')
    for (what, _, number, files), (alert, text) in zip(writings, shown):
        print(f'{what}: alert {alert} {text}')
        check(alert == number and text.count(f'“{files[-1]}”') == 1 and text.count("another user's file") == 1,
              f'{what}: the alert does not name {files[-1]} once, saying whose it is: {alert} {text}')
    for file in names:
        check(read(os.path.join(folder, file)) == OLD, f'shared: {file} was changed')
    check(sorted(os.listdir(folder)) == sorted(names + ['config', 'model.vl', 'out', 'run.vls']),
          f'shared: the folder holds {sorted(os.listdir(folder))}')

# Another member's files in a folder a group shares (mode 1770: sticky, closed to others), which
# only their owner may replace, met by a member who is not the administrator: every writing is
# refused before any name is taken, naming the file and why, every file as it was. The Radiance
# export's scene and materials are the member's own, its project another member's: neither of the
# member's own is renamed, even for a moment (their change times stay).
GROUP, MEMBER = 54324, 54321
OWN = ('house.rad', 'house.mat')
for name, opened, writings, given in GIVEN:
    if skipped:
        break

    def members(path):
        with open(path, 'wb') as out:
            out.write(OLD)
        os.chown(path, stranger.pw_uid if os.path.basename(path) in OWN else MEMBER, GROUP)
        os.chmod(path, 0o664)
    folder, names = prepare('group-' + name, given, writings, members)
    out = os.path.join(folder, 'out')
    os.chown(out, 0, GROUP)
    os.chmod(out, 0o1770)
    os.makedirs(os.path.join(folder, 'config'))
    os.chown(os.path.join(folder, 'config'), stranger.pw_uid, stranger.pw_gid)
    if not reaches(stranger, out, [GROUP]):
        skipped = (f'a group\'s shared folder is not met: the user {stranger.pw_name} cannot reach {program} or {out}, '
                   'a folder on the way letting no other user through')
        break
    changed = {file: os.stat(os.path.join(out, file)).st_ctime_ns for file in names}
    shown = alerts(run(folder, script(opened, writings, AFTER), os.path.basename(given), stranger, [GROUP]))
    check(len(shown) == len(writings), f'group {name}: {len(shown)} alerts for {len(writings)} writings')
    for (what, _, number, files), (alert, text) in zip(writings, shown):
        print(f'{what}: alert {alert} {text}')
        named = sum(text.count(f'“{n}”') for n in files) == 1 and text.count(f'“{files[-1]}”') == 1
        check(alert == number and named, f'{what}: the alert is not {number} naming {files[-1]} once: {alert} {text}')
        check(text.count("another user's file in a shared folder where only its owner may replace it") == 1,
              f'{what}: the alert does not say once whose file it is and why: {text}')
    for file in names:
        st = os.stat(os.path.join(out, file))
        check(read(os.path.join(out, file)) == OLD, f'group {name}: {file} was changed')
        check(st.st_ctime_ns == changed[file], f'group {name}: {file} was renamed or changed and put back')
    check(sorted(os.listdir(out)) == names, f'group {name}: the folder holds {sorted(os.listdir(out))}')

# Another user's files, all mode bits set, replaced by writings that succeed: the exports of
# several files and of a file with resources, then the document's Save As.
writings = [chosen[what] for what in ('the Radiance export', 'the drawing export', 'the Claris CAD export',
                                      'the native document')]


def theirs(path):
    with open(path, 'wb') as out:
        out.write(OLD)
    os.chown(path, stranger.pw_uid, stranger.pw_gid)
    os.chmod(path, 0o6777)


folder, names = prepare('theirs', GIVEN[0][3], writings, theirs)
log = run(folder, OPENED + ''.join(lines for _, lines, _, _ in writings), 'model.vl')
check(not alerts(log), f'theirs: alerts {alerts(log)}')
for file in names + ['._plan.cad']:
    st = os.stat(os.path.join(folder, 'out', file))
    check(read(os.path.join(folder, 'out', file)) != OLD, f'theirs: {file} was not written')
    check((st.st_uid, st.st_mode & 0o7777) == (0, 0o644) and st.st_gid != stranger.pw_gid,
          f'theirs: {file} is {st.st_uid}:{st.st_gid} mode {st.st_mode & 0o7777:o}')

finish(skipped)
