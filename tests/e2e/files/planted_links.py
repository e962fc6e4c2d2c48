"""Saves into a folder others may write in (mode 1777, as the system's temporary folder) where
another user planted a symbolic link at the file's name, as a user makes them: every writing
refuses to follow the link with one alert that names the file and says why, the file the link
names (any file of the user's) stays as it was, and nothing is left in the shared folder. A link of
the user's own in the user's own folder is still written through, the link kept. A link of another user on the way
(a folder of the shared folder) is refused as well, the alert naming it. The program decides this
itself, whatever the system's protection of links (fs.protected_symlinks) says; the link on the
way is tried only where that protection is off already (it would refuse the link itself), since
the setting is the whole machine's and is never changed here.
Skipped (77) when not run as root, who alone can make a link another user owns, and after the rest
(saying why) where the link on the way cannot be tried.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import os
import pwd
import shutil
import subprocess
import sys

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, script, start, writers

here = os.path.dirname(os.path.abspath(__file__))
if os.geteuid() != 0:
    print('links owned by another user are made as root: skipped')
    sys.exit(77)
program, work = start()
try:
    stranger = pwd.getpwnam('nobody').pw_uid
except KeyError:
    stranger = 65534

# Every writer, each answered a name in the shared folder.
DOCUMENT, SITE, AFTER = writers(lambda name: f'answer putfile shared/{name}\n')
REASON = 'symbolic link'


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def run(folder, text, given):
    """Runs the program in the folder on the script's text; answers the log (its alert lines)."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(text + 'answer alert 151 2\n' * 3)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    ran = subprocess.run([program, '--headless', 'run.vls', given], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=900)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(log)
    check(ran.returncode == 0, f'{folder}: the program ended with {ran.returncode}')
    return log


def refused(name, writings, log, said):
    """Checks that each writing ended in its alert, naming one of its files once and saying each
    text of `said` once (what it tells)."""
    shown = alerts(log)
    check(len(shown) == len(writings), f'{name}: {len(shown)} alerts for {len(writings)} writings')
    for (what, _, number, files), (alert, text) in zip(writings, shown):
        print(f'{what}: alert {alert} {text}')
        check(alert == number, f'{what}: alert {alert}, not {number}')
        check(sum(text.count(f'“{n}”') for n in files) == 1, f'{what}: the alert does not name one of {files} once: {text}')
        for words, told in said.items():
            check(text.count(words) == 1, f'{what}: the alert does not say {told} once: {text}')


def plant(link, victim):
    """A link another user made at link, to the user's file victim."""
    with open(victim, 'w') as out:
        out.write('the victim\n')
    os.symlink(victim, link)
    os.lchown(link, stranger, -1)


# Links of another user in a shared folder: refused by every writer.
for name, opened, writings, given in (('document', OPENED, DOCUMENT, os.path.join(here, '..', 'exchange', 'model.vl')),
                                      ('site', SITE_OPENED, SITE,
                                       os.path.join(here, '..', 'plugins', 'shadow-site.3dmf'))):
    folder = os.path.join(work, name)
    shared = os.path.join(folder, 'shared')
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    shutil.copy(given, folder)
    for _, _, _, files in writings:
        for file in files:
            plant(os.path.join(shared, file), os.path.join(folder, 'victim-' + file))
    refused(name, writings, run(folder, script(opened, writings, AFTER), os.path.basename(given)),
            {REASON: 'that the file is a link'})
    for what, _, _, files in writings:
        for file in files:
            check(read(os.path.join(folder, 'victim-' + file)) == b'the victim\n',
                  f'{what}: the file the link {file} names was written')
    links = sorted(f for _, _, _, files in writings for f in files)
    check(sorted(os.listdir(shared)) == links, f'{name}: the shared folder holds {sorted(os.listdir(shared))}')
    check(all(os.path.islink(os.path.join(shared, f)) for f in links), f'{name}: a link was replaced')

# Another user's link on the way, a folder of the shared folder that leads to a folder of the
# user's: refused by every writer, naming the link. Only where the system's protection of links is
# off already: with it on, the system itself would refuse to follow the link, and the program's
# own refusal would go untried.
PROTECTION = '/proc/sys/fs/protected_symlinks'
try:
    with open(PROTECTION) as f:
        protection = f.read().strip()
except OSError as error:
    protection = f'unreadable ({error.strerror})'
skipped = None
if protection != '0':
    skipped = (f'another user\'s link on the way is not tried: the system\'s protection of links '
               f'({PROTECTION}) is {protection}, not 0, and would refuse it before the program could')
else:
    WAY_DOCUMENT, WAY_SITE, _ = writers(lambda name: f'answer putfile shared/proj/{name}\n')
    for name, opened, writings, given in (('document-way', OPENED, WAY_DOCUMENT,
                                           os.path.join(here, '..', 'exchange', 'model.vl')),
                                          ('site-way', SITE_OPENED, WAY_SITE,
                                           os.path.join(here, '..', 'plugins', 'shadow-site.3dmf'))):
        folder = os.path.join(work, name)
        shared, docs = os.path.join(folder, 'shared'), os.path.join(folder, 'docs')
        os.makedirs(shared)
        os.makedirs(docs)
        os.chmod(shared, 0o1777)
        shutil.copy(given, folder)
        kept = sorted(f for _, _, _, files in writings for f in files)
        for file in kept:
            with open(os.path.join(docs, file), 'w') as out:
                out.write('the victim\n')
        os.symlink(docs, os.path.join(shared, 'proj'))
        os.lchown(os.path.join(shared, 'proj'), stranger, -1)
        refused(name, writings, run(folder, script(opened, writings, AFTER), os.path.basename(given)),
                {'/shared/proj”': 'the link on the way', REASON: 'that it is a link'})
        for file in kept:
            check(read(os.path.join(docs, file)) == b'the victim\n', f'{name}: {file} behind the link was written')
        check(sorted(os.listdir(docs)) == kept, f'{name}: the folder behind the link holds {sorted(os.listdir(docs))}')
        check(os.listdir(shared) == ['proj'] and os.path.islink(os.path.join(shared, 'proj')),
              f'{name}: the shared folder holds {os.listdir(shared)}')

# The user's own links in the user's own folder: written through, the links kept.
folder = os.path.join(work, 'own')
os.makedirs(os.path.join(folder, 'mine'))
os.makedirs(os.path.join(folder, 'real'))
shutil.copy(os.path.join(here, '..', 'exchange', 'model.vl'), folder)
for file in ('plan.vl', 'house.3dmf'):
    with open(os.path.join(folder, 'real', file), 'w') as out:
        out.write('old\n')
    os.symlink(os.path.join('..', 'real', file), os.path.join(folder, 'mine', file))
log = run(folder, OPENED + 'answer putfile mine/plan.vl\nmenu "File" "Save As…"\n'
          'command 10003\nexpect front "plan.vl - 3D"\nanswer putfile mine/house.3dmf\ncommand 6\n', 'model.vl')
check(not alerts(log), f'own links: alerts {alerts(log)}')
check(read(os.path.join(folder, 'real', 'plan.vl')).startswith(b'4\n'), 'own links: the document was not written through')
check(read(os.path.join(folder, 'real', 'house.3dmf'))[:4] in (b'3DMF', b'3Dme'), 'own links: the scene was not written through')
check(all(os.path.islink(os.path.join(folder, 'mine', f)) for f in ('plan.vl', 'house.3dmf')), 'own links: a link was replaced')
check(sorted(os.listdir(os.path.join(folder, 'mine'))) == ['house.3dmf', 'plan.vl'], 'own links: something was left beside them')

# Links that lead round in a loop: refused, saying so.
os.symlink('loop-b.vl', os.path.join(folder, 'mine', 'loop-a.vl'))
os.symlink('loop-a.vl', os.path.join(folder, 'mine', 'loop-b.vl'))
log = run(folder, OPENED + 'answer putfile mine/loop-a.vl\nmenu "File" "Save As…"\nexpect alert 4020\n', 'model.vl')
shown = alerts(log)
check(len(shown) == 1 and shown[0][1].count('leads round in a loop') == 1, f'a link in a loop: alerts {shown}')
check(os.path.islink(os.path.join(folder, 'mine', 'loop-a.vl')), 'a link in a loop was replaced')

finish(skipped)
