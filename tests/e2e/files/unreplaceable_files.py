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

Skipped (77) where no file can be marked immutable (not as root, or a file system without the
mark), and after the rest where the other user cannot reach the program or the working folder,
also with the group's membership (a checkout in a private folder, as root's home). Arguments:
PROGRAM WORK (a working folder, made afresh)."""
import os
import pwd
import shutil
import subprocess
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, script, start, writers

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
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


def read(path):
    """The file's bytes; None when it is gone."""
    try:
        with open(path, 'rb') as f:
            return f.read()
    except FileNotFoundError:
        return None


def run(folder, text, given, user=None, groups=()):
    """Runs the program in the folder on the script's text under the umask 022, as the user (a
    pwd entry) with the further groups when given; answers the log."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(text + 'answer alert 151 2\n' * 3)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')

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
chosen = {what: (what, lines, alert, files) for what, lines, alert, files in DOCUMENT}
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
