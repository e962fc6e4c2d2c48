"""Writings refused for reasons that are easily told as others, each as a user meets it: one alert
that names the file and says the reason in its own words, and leaves the files as they were.

- the material preference file, made at the first start, whose temporary file another file took
  right before it was put in place (the writing-steps tool loaded into the program);
- a Claris CAD drawing whose resources (its sidecar) are a folder, are marked immutable, or are
  another user's in a shared folder (met by a user who is not the administrator);
- a document saved, and a view published as a picture, on a disk mounted read-only;
- a walk-through movie whose disk fills at its last page (one page left, less than the movie).

Skipped (77) where not run as the administrator; a case that cannot be set up here (no file system
mounted, no file marked, the other user kept out of the working folder) is skipped after the
rest, saying why. Arguments: PROGRAM WORK STEPS (a working folder, made afresh; the writing-steps
library)."""
import os
import pwd
import shutil
import subprocess
import sys

from writing_runs import OPENED, alerts, check, finish, start

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
steps = os.path.abspath(sys.argv[3])
if os.geteuid() != 0:
    print('files of other users, marked files and mounted disks are made as the administrator: skipped')
    sys.exit(77)
stranger = pwd.getpwnam('nobody')
MODEL = os.path.join(here, '..', 'exchange', 'model.vl')
OLD = b'old\n'
CLARIS = 'menu "Views" "Plan"\nanswer putfile out/plan.cad\ncommand 2201\n'
PREFS = os.path.join('config', 'velmora', 'Textures')
# The document opened, past the progress dialog of its reading, for the scripts that expect dialogs.
READ = OPENED + 'expect dialog 1072\n'


def drawing(out, resources):
    """An old drawing at out/plan.cad and its resources, made by resources(path); why they could not
    be made, or None."""
    with open(os.path.join(out, 'plan.cad'), 'wb') as f:
        f.write(OLD)
    return resources(os.path.join(out, '._plan.cad'))


def old(path):
    with open(path, 'wb') as f:
        f.write(OLD)


def marked(path):
    old(path)
    return None if subprocess.run(['chattr', '+i', path], capture_output=True).returncode == 0 else \
        'no file can be marked immutable here'


def theirs(path):
    old(path)
    os.chown(path, 54321, 54321)


def folder_at(path):
    os.makedirs(path)
    old(os.path.join(path, 'kept'))


def shared(out):
    """out/ a folder others may write in, holding the user's drawing and another user's resources."""
    os.chmod(out, 0o1777)
    drawing(out, theirs)
    os.chown(os.path.join(out, 'plan.cad'), stranger.pw_uid, stranger.pw_gid)


def replaced_on_rename(folder):
    """The temporary file of the preference file taken, right before it is put in place, by another
    file of that name."""
    decoy = os.path.join(folder, 'decoy')
    old(decoy)
    return {'VL_STEP_PREFIX': '.VL Material Prefs.tmp-',
            'VL_STEP_BEFORE_RENAME': f'mv -f "{decoy}" "{os.path.join(folder, PREFS)}/$VL_STEP_TEMP"'}


READ_ONLY = 'mount -t tmpfs -o ro,size=64k ro out'
# The movie takes about 9 KB; its frames are kept in the writer's buffer until its last page.
ONE_PAGE_LEFT = 'mount -t tmpfs -o size=64k,nr_inodes=64 last out && head -c 60k /dev/zero > out/filler'

# (what, the out/ folder's making (a function of it: a text is why it could not be made), the
# steps tool's variables (a function of the run's folder), a file system mounted at out/ (its
# shell commands), the user, the script, the alert, the words said once, the words not said).
CASES = [
    ('the material preference file, its temporary file replaced', None, replaced_on_rename, None, None,
     OPENED, 4020,
     ['Velmora could not write the "VL Material Prefs" file.', 'VL Material Prefs”:',
      'was moved or replaced while it was written'], ['unknown error']),
    ('a drawing whose resources are a folder', lambda out: drawing(out, folder_at), None, None, None,
     OPENED + CLARIS, 4020, ['“plan.cad”', 'Its resource file “._plan.cad” is a folder'], ['special file']),
    ('a drawing whose resources are marked immutable', lambda out: drawing(out, marked), None, None, None,
     OPENED + CLARIS, 4020, ['“plan.cad”', 'Its resource file “._plan.cad” is marked immutable'],
     ['permission']),
    ("a drawing whose resources are another user's in a shared folder", shared, None, None, stranger,
     OPENED + CLARIS, 4020,
     ['“plan.cad”', "Its resource file “._plan.cad” is another user's file in a shared folder where only its "
      'owner may replace it.'], ['permission']),
    ('a document saved on a disk mounted read-only', None, None, READ_ONLY, None,
     OPENED + 'answer putfile out/plan.vl\nmenu "File" "Save As…"\n', 4020,
     ['“plan.vl”', '/out” is on a disk mounted read-only'], ['permission']),
    ('a view published on a disk mounted read-only', None, None, READ_ONLY, None,
     READ + 'answer putfile out/corner.pict\ncommand 3100\nexpect dialog 1021\ntype Corner\nclick item 1\n', 4020,
     ['Velmora was unable to write the file. “corner.pict”', '/out” is on a disk mounted read-only'],
     ['section CAD file', 'permission']),
    ('a walk-through movie whose disk fills at its last page', None, None, ONE_PAGE_LEFT, None,
     READ + 'answer putfile out/walk.mov\ncommand 6015\nexpect dialog 1028\nclick item 1\n', 4020,
     ['“walk.mov”', 'The disk is full.'], ['input or output error']),
]


def listing(folder):
    """The folder's names with their kinds and bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        found[name] = 'folder' if os.path.isdir(path) else open(path, 'rb').read()
    return found


def become(user):
    def step():
        os.umask(0o022)
        if user:
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
    return step


def prepared(number, made, user, text, alert):
    """The case's folder, out/ in it made, the script written; why it could not be set up, or None."""
    folder = os.path.join(work, f'case-{number}')
    out = os.path.join(folder, 'out')
    os.makedirs(out)
    os.makedirs(os.path.join(folder, 'config'))
    shutil.copy(MODEL, folder)
    with open(os.path.join(folder, 'run.vls'), 'w') as f:
        f.write(text + f'expect alert {alert}\n' + 'answer alert 151 2\n' * 2)
    why = made(out) if made else None
    if user:
        for path in (folder, os.path.join(folder, 'config')):
            os.chown(path, user.pw_uid, user.pw_gid)
        if subprocess.run(['sh', '-c', 'test -x "$0" && cd "$1"', program, out], preexec_fn=become(user)).returncode:
            why = (f'the user {user.pw_name} cannot reach {program} or {out}, a folder on the way letting no other '
                   'user through')
    return folder, why


def run(folder, stepped, mounted, user):
    """Runs the case's script in its folder: the program's end and its log; None when no file
    system can be mounted."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    if stepped:
        env.update(stepped(folder), LD_PRELOAD=steps, ASAN_OPTIONS='detect_leaks=0:verify_asan_link_order=0')
    command = [program, '--headless', 'run.vls', 'model.vl']
    if mounted:
        # What the writing left is listed before the file system goes with the namespace.
        command = ['unshare', '--mount', 'sh', '-c', f'{mounted} || exit 77; before=$(ls -A out); "$0" --headless '
                   'run.vls "$1"; status=$?; [ "$(ls -A out)" = "$before" ] || ls -A out > left.txt; exit $status',
                   program, 'model.vl']
    ran = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True, timeout=900,
                         preexec_fn=become(user))
    if mounted and ran.returncode == 77:
        return None
    return ran.returncode, '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)


skipped = []
# The marks are taken off however a run ends, so that the working folder can go.
try:
    for number, (what, made, stepped, mounted, user, text, alert, said, unsaid) in enumerate(CASES):
        folder, why = prepared(number, made, user, text, alert)
        out = os.path.join(folder, 'out')
        before = None if why else listing(out)
        ran = None if why else run(folder, stepped, mounted, user)
        if not ran:
            skipped.append(f'{what}: {why or "no file system can be mounted here"}')
            continue
        status, log = ran
        print(f'--- {what}\n{log}')
        check(status == 0, f'{what}: the program ended with {status}')
        shown = alerts(log)
        check([shown_alert for shown_alert, _ in shown] == [alert], f'{what}: alerts {shown}, not one {alert}')
        for _, words in shown:
            print(f'{what}: {words}')
            for part in said:
                check(words.count(part) == 1, f'{what}: the alert does not say {part!r} once: {words}')
            for part in unsaid:
                check(part not in words, f'{what}: the alert says {part!r}: {words}')
        kept = not os.path.exists(os.path.join(folder, 'left.txt')) if mounted else listing(out) == before
        check(kept, f'{what}: the writing changed what the folder holds')
        if stepped:
            check(not os.path.exists(os.path.join(folder, PREFS, 'VL Material Prefs')),
                  f'{what}: a file took the preference file\'s name')
finally:
    subprocess.run(['chattr', '-R', '-i', work], capture_output=True)

finish('; '.join(skipped))
