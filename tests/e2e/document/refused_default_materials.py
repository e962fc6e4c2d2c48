"""Save as Default Materials refused while a changed document is open, as a user meets it: the
"Textures" folder of the settings may not be written, or the settings lie on a full disk. The
refusal is told in one alert and the program goes on: the document, duplicated before, is still
changed, is saved by File > Save, and the quit that follows asks nothing; the preference file is
byte for byte what it was. Then, with the folder writable again, two runs that each save the
default materials leave a file with one header of three lines.

Arguments: PROGRAM WORK (a working folder, made afresh). The full disk is skipped where no file
system can be mounted, and the read-only folder where the runner's user is let into any folder."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = os.path.join(HERE, '..', 'editing', 'two_blocks.vl')
TITLE = 'two_blocks.vl - Walls'
HEADER = '# Velmora Material Preference File\n'

program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []
skipped = []


def check(condition, fault):
    if not condition:
        faults.append(fault)


def objects(path):
    with open(path) as f:
        return len(re.findall(r'^Cube:$', f.read(), re.M))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def run(folder, script, wrap=None):
    """Runs the program in the folder on the script with the document given; (status, log)."""
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)
    command = [program, '--headless', 'run.vls', 'two_blocks.vl']
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    ran = subprocess.run(wrap(command) if wrap else command, cwd=folder, env=env, capture_output=True, text=True,
                         timeout=600)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    return ran.returncode, log


def prepare(name):
    """A run's folder with the document and settings whose preference file the program wrote."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(DOCUMENT, folder)
    status, log = run(folder, f'expect front "{TITLE}"\n')
    check(status == 0, f'{name}: the first run ended with {status}\n{log}')
    return folder


# The document changed (its blocks duplicated), the default materials saved and refused, then the
# document saved: the quit asks nothing more.
REFUSED = (f'expect front "{TITLE}"\n'
           'menu "Edit" "Select All"\n'
           'menu "Edit" "Duplicate"\n'
           'answer alert 130 1\n'
           'command 8603\n'
           'expect alert 130\n'
           'expect alert 4020\n'
           f'expect front "{TITLE}"\n'
           'key s cmd\n')


def refused(name, wrap=None, before=None):
    folder = prepare(name)
    prefs = os.path.join(folder, 'config', 'velmora', 'Textures', 'VL Material Prefs')
    kept = read(prefs)
    if before:
        before(folder)
    status, log = run(folder, REFUSED, wrap)
    print(f'--- {name}\n{log}')
    if status == 77:
        skipped.append(name)
        return
    said = re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
    check(status == 0, f'{name}: the program ended with {status}')
    check([n for n, _ in said] == ['130', '4020'], f'{name}: alerts {[n for n, _ in said]}, not 130 and 4020')
    check(any('VL Material Prefs' in text for _, text in said), f'{name}: the refusal does not name the file')
    check(objects(os.path.join(folder, 'two_blocks.vl')) == 4, f'{name}: the duplicated blocks were not saved')
    check(read(prefs) == kept, f'{name}: the preference file changed')


def read_only(folder):
    os.chmod(os.path.join(folder, 'config', 'velmora', 'Textures'), 0o555)


def without_folder_overrides(command):
    # Root may write in any folder; without these capabilities it meets the folder's permissions.
    if os.geteuid() != 0:
        return command
    return ['setpriv', '--inh-caps=-all', '--bounding-set=-dac_override,-dac_read_search', '--'] + command


if shutil.which('setpriv') or os.geteuid() != 0:
    probe = prepare('probe')
    read_only(probe)
    status = subprocess.run(without_folder_overrides(['sh', '-c', 'touch config/velmora/Textures/x']), cwd=probe,
                            capture_output=True).returncode
    if status != 0:
        refused('read_only_folder', without_folder_overrides, read_only)
    else:
        skipped.append('read_only_folder')
else:
    skipped.append('read_only_folder')


# A full disk: the preference file's copy is made on the file system before it is filled, so
# that what is compared is what the program found there.
def full_disk_case():
    folder = prepare('full_disk')
    prefs = os.path.join(folder, 'config', 'velmora', 'Textures', 'VL Material Prefs')
    kept = read(prefs)
    script = REFUSED + 'command 1\n'
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)
    # The preference file is compared inside the namespace, where the full disk is.
    setup = ('mkdir -p held && cp -a config/. held/ && mount -t tmpfs -o size=256k,nr_inodes=64 tmpfs config '
             '|| exit 77; cp -a held/. config/ && (head -c 1M /dev/zero > config/filler 2>/dev/null; true); '
             '"$0" --headless run.vls two_blocks.vl; status=$?; '
             'cp "config/velmora/Textures/VL Material Prefs" prefs-after; exit $status')
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
    namespace = ['unshare', '--mount'] if os.geteuid() == 0 else ['unshare', '--mount', '--map-root-user']
    ran = subprocess.run(namespace + ['sh', '-c', setup, program], cwd=folder, env=env, capture_output=True,
                         text=True, timeout=600)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- full_disk\n{log}')
    if ran.returncode == 77 or not os.path.exists(os.path.join(folder, 'prefs-after')):
        skipped.append('full_disk')
        return
    said = re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
    check(ran.returncode == 0, f'full_disk: the program ended with {ran.returncode}')
    check([n for n, _ in said] == ['130', '4020'], f'full_disk: alerts {[n for n, _ in said]}, not 130 and 4020')
    check(any('The disk is full.' in text for _, text in said), 'full_disk: the refusal does not say the disk is full')
    check(objects(os.path.join(folder, 'two_blocks.vl')) == 4, 'full_disk: the duplicated blocks were not saved')
    check(read(os.path.join(folder, 'prefs-after')) == kept, 'full_disk: the preference file changed')


full_disk_case()

# Saved twice, each time by a program that read the file the one before wrote: one header.
folder = prepare('one_header')
for _ in range(2):
    status, log = run(folder, f'expect front "{TITLE}"\nanswer alert 130 1\ncommand 8603\n')
    check(status == 0, f'one_header: the run ended with {status}\n{log}')
text = read(os.path.join(folder, 'config', 'velmora', 'Textures', 'VL Material Prefs')).decode('mac_roman')
check(text.count(HEADER) == 1, f'one_header: {text.count(HEADER)} headers')
check(text.startswith(HEADER) and len(re.findall(r'^# (Version|Created at) ', text, re.M)) == 2,
      f'one_header: the file does not open with one header of three lines:\n{text[:300]}')

for name in skipped:
    print(f'{name}: skipped (cannot be set up here)')
for fault in faults:
    print(f'FAULT: {fault}')
if faults:
    sys.exit(1)
if len(skipped) == 2:
    print('no refusal could be set up here: the refusals were skipped')
print('ok')
