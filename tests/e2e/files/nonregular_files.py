"""Names that lead to no regular file, as a hostile or unlucky user gives them to the program:
named pipes nobody writes to (opening one to read would wait for a writer for ever), a device and
a socket, given on the command line, chosen in File > Open and in the imports, and in the places
of the settings, material preference and plug-in files the program reads as it starts. None may
hold the program: each is refused at once, in one alert (or, for the settings file, one line on
stderr) that names the file and says what it is, and the program goes on: a document opened
afterwards opens.

Then files that are there but cannot be taken, tried on each reader of files a user chooses and
on the material preference file: a folder, files of the system's (/proc/self/mem cannot be read,
/proc/self/environ is no such file, /proc/self/pagemap is endless zeros, all three of size 0) and
a text file past the bound. Each is refused at once in the sentence every refused file gets,
naming the file and the real reason.

Every run is bounded: a program still running after its time fails the case and is ended. Nothing
ever writes to the pipes, so no writer is left waiting.

Arguments: PROGRAM WORK PLUGINS (the build's plug-in folder)."""
import os
import re
import shutil
import socket
import stat
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
program, work, plugins = (os.path.abspath(a) for a in sys.argv[1:4])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []
# Far longer than a sanitized program takes to start, run the script and quit.
SECONDS = 180


def check(condition, fault):
    if not condition:
        faults.append(fault)


# Files of the system's that a name may lead to, by the name's first word.
SYSTEM_FILES = {'mem': '/proc/self/mem', 'environ': '/proc/self/environ', 'pagemap': '/proc/self/pagemap'}


def make_nonregular(folder, name, kind=None):
    """Makes a name of the folder that leads to no file a reader takes, its kind by the name's
    first word unless given: a named pipe, a device, a socket, a link to the pipe pipe.vl, a
    folder, a link to a file of the system's (mem, environ, pagemap) or a file of 300 MB (large),
    sparse."""
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    kind = kind or re.split(r'[.\-]', name)[0]
    if kind in SYSTEM_FILES:
        os.symlink(SYSTEM_FILES[kind], path)
    elif kind == 'folder':
        os.makedirs(path)
    elif kind == 'large':
        with open(path, 'wb') as out:
            out.truncate(300 << 20)
    elif name.startswith('device'):
        os.symlink('/dev/null', path)
    elif name.startswith('link'):
        os.symlink('pipe.vl', path)
    elif name.startswith('socket'):
        # Bound by its name in the folder: a socket's address holds only a short path.
        made = socket.socket(socket.AF_UNIX)
        before = os.getcwd()
        os.chdir(os.path.dirname(path))
        try:
            made.bind(os.path.basename(path))
        finally:
            os.chdir(before)
            made.close()
    else:
        os.mkfifo(path)


def run(name, script, arguments=(), nonregular=(), config=(), plugin_folder=None, copies=()):
    """Runs the program on the script in a folder of its own, with the names of no regular file
    made there (and in its configuration folder) and copies of the files named; answers its
    stderr, or None when it had to be ended."""
    folder = os.path.join(work, name)
    home = os.path.join(folder, 'config')
    os.makedirs(os.path.join(home, 'velmora'))
    for source in copies:
        shutil.copy(source, folder)
    for leaf in nonregular:
        make_nonregular(folder, leaf)
    for leaf in config:
        make_nonregular(os.path.join(home, 'velmora'), *((leaf,) if isinstance(leaf, str) else leaf))
    with open(os.path.join(folder, 'run.vls'), 'w') as out:
        out.write(script)
    # A long variable makes the program's /proc/self/environ longer than a picture file's header.
    env = dict(os.environ, XDG_CONFIG_HOME=home, ASAN_OPTIONS='detect_leaks=0', VELMORA_TEST_PADDING='x' * 600)
    if plugin_folder is not None:
        data = os.path.join(folder, 'data')
        for leaf, source in plugin_folder:
            target = os.path.join(data, 'VL Plug-ins', leaf)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if source:
                shutil.copy(os.path.join(plugins, source), target)
            else:
                make_nonregular(os.path.dirname(target), leaf)
        env['VELMORA_DATA_DIR'] = data
    try:
        ran = subprocess.run([program, '--headless', 'run.vls', *arguments], cwd=folder, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=SECONDS)
    except subprocess.TimeoutExpired as ended:
        log = ended.stderr.decode(errors='replace') if isinstance(ended.stderr, bytes) else (ended.stderr or '')
        print(f'--- {name}\n{log}')
        faults.append(f'{name}: the program was still running after {SECONDS} s, held by a name that is no file')
        return None
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- {name}\n{log}')
    check(ran.returncode == 0, f'{name}: the program ended with {ran.returncode}')
    return log


def alerts(log):
    """The alerts in the log, in order: (number, their texts joined)."""
    return [(int(number), texts) for number, texts in re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
            if number != '151']


def expect_refusals(name, log, refusals):
    """Each refusal (alert number, the file's name, what it is) is one alert, in order, that names
    the file once and says what it is."""
    if log is None:
        return
    shown = alerts(log)
    check(len(shown) == len(refusals), f'{name}: {len(shown)} alerts for {len(refusals)} refusals: {shown}')
    for (number, file, what), (alert, text) in zip(refusals, shown):
        check(alert == number, f'{name}: {file}: alert {alert}, not {number}: {text}')
        check(text.count(file) == 1, f'{name}: the alert does not name {file} once: {text}')
        check(what in text, f'{name}: the alert about {file} does not say it is {what}: {text}')


# Given at start: a document, a scene, and a document's name that leads to a device and a
# socket. Each is refused, and the program goes on to its first document.
expect_refusals('command line', run('command line', 'expect alert 4010\nexpect alert 4020\nexpect alert 4010\n'
                                    'expect alert 4010\nexpect front "Untitled - Existing"\n',
                                    ['pipe.vl', 'pipe.3dmf', 'device.vl', 'socket.vl'],
                                    ['pipe.vl', 'pipe.3dmf', 'device.vl', 'socket.vl']),
                [(4010, '“pipe.vl”', 'a named pipe'), (4020, '“pipe.3dmf”', 'a named pipe'),
                 (4010, '“device.vl”', 'a device'), (4010, '“socket.vl”', 'a socket')])

# Chosen in File > Open and in each import: a document and a scene, a drawing, a PICT picture, a
# text file of records and a Claris CAD drawing. A document opened afterwards opens.
opened = run('open and import',
             'expect front "Untitled - Existing"\n'
             'answer getfile pipe.vl\ncommand 3\nexpect alert 4010\n'
             'answer getfile pipe.3dmf\ncommand 3\nexpect alert 4020\n'
             'answer getfile pipe.dxf\nmenu "File" "Import DWG/DXF…"\nexpect alert 4020\n'
             'answer getfile pipe.pict\ncommand 2103\nexpect alert 4020\n'
             'answer getfile pipe.txt\ncommand 2100\nexpect alert 4020\n'
             'answer getfile pipe.cad\ncommand 2101\nexpect alert 4020\n'
             'answer getfile plan.vl\ncommand 3\nexpect front "plan.vl - Existing"\n'
             'answer alert 151 2\n',
             nonregular=['pipe.vl', 'pipe.3dmf', 'pipe.dxf', 'pipe.pict', 'pipe.txt', 'pipe.cad'],
             copies=[os.path.join(here, '..', 'shell', 'plan.vl')])
expect_refusals('open and import', opened,
                [(4010, '“pipe.vl”', 'a named pipe'), (4020, '“pipe.3dmf”', 'a named pipe'),
                 (4020, '“pipe.dxf”', 'a named pipe'), (4020, '“pipe.pict”', 'a named pipe'),
                 (4020, '“pipe.txt”', 'a named pipe'), (4020, '“pipe.cad”', 'a named pipe')])

# Saved onto a named pipe, a socket and a link to a pipe (File > Save As…), and a drawing exported
# onto a pipe: each is refused naming the file and what it is, and the names stay as they were.
saved = run('save as',
            'expect front "Untitled - Existing"\n'
            'answer putfile pipe.vl\nmenu "File" "Save As…"\nexpect alert 4020\n'
            'answer putfile socket.vl\nmenu "File" "Save As…"\nexpect alert 4020\n'
            'answer putfile link.vl\nmenu "File" "Save As…"\nexpect alert 4020\n'
            'answer putfile pipe.dxf\nmenu "File" "Export DWG/DXF…"\nexpect alert 4020\n',
            nonregular=['pipe.vl', 'socket.vl', 'link.vl', 'pipe.dxf'])
expect_refusals('save as', saved,
                [(4020, 'pipe.vl”', 'a named pipe'), (4020, 'socket.vl”', 'a socket'),
                 (4020, 'link.vl”', 'a named pipe'), (4020, 'pipe.dxf”', 'a named pipe')])
for leaf, kind in [('pipe.vl', stat.S_ISFIFO), ('socket.vl', stat.S_ISSOCK), ('pipe.dxf', stat.S_ISFIFO)]:
    check(kind(os.lstat(os.path.join(work, 'save as', leaf)).st_mode), f'save as: {leaf} was written over')
check(os.path.islink(os.path.join(work, 'save as', 'link.vl')), 'save as: the link was written over')

# The files the program reads as it starts: the settings file and the material preference file
# in the configuration folder, and an entry of the plug-in folder (beside a plug-in that loads).
started = run('start-up files', 'expect alert 128\nexpect alert 4020\nexpect front "Untitled - Existing"\n',
              config=['vl.ini', 'Textures/VL Material Prefs'],
              plugin_folder=[('Umbrascope', None), ('VRML Export', 'VRML Export')])
expect_refusals('start-up files', started,
                [(128, 'Umbrascope', '(error -1302)'), (4020, 'VL Material Prefs”', 'a named pipe')])
if started is not None:
    check(re.search(r'^velmora: the settings file is not a plain file \(.*/vl\.ini\)', started, re.M),
          f'start-up files: the settings file that is a pipe is not named with its reason: {started}')

# Chosen in each reader of a file a user picks, files that cannot be taken: refused at once, named,
# with the real reason, in the sentence every refused file gets; then a document opens.
IMPORTS = [('text records', 'txt', 'command 2100'), ('Claris CAD', 'cad', 'command 2101'),
           ('picture', 'pict', 'command 2103')]
UNTAKEN = [('folder', 'It is a folder, not a file.'), ('mem', 'An input or output error occurred.'),
           ('environ', {'txt': 'It holds a zero byte', 'cad': 'The file has no resource part.',
                        'pict': 'It cannot be read as a PICT picture'})]
untaken = [(route, f'{kind}.{ext}', command, reason if isinstance(reason, str) else reason[ext])
           for route, ext, command in IMPORTS for kind, reason in UNTAKEN]
untaken += [('text records', 'pagemap.txt', 'command 2100', 'It holds a zero byte'),
            ('text records', 'large.txt', 'command 2100', 'It is larger than 256 MB')]
imported = run('files that cannot be taken',
               'expect front "Untitled - Existing"\n' +
               ''.join(f'answer getfile {leaf}\n{command}\nexpect alert 4020\n' for _, leaf, command, _ in untaken) +
               'answer getfile plan.vl\ncommand 3\nexpect front "plan.vl - Existing"\nanswer alert 151 2\n',
               nonregular=[leaf for _, leaf, _, _ in untaken], copies=[os.path.join(here, '..', 'shell', 'plan.vl')])
expect_refusals('files that cannot be taken', imported, [(4020, f'“{leaf}”', why) for _, leaf, _, why in untaken])

# The shadow settings' load, in its dialog on a site.
settings = [('folder.txt', 'It is a folder, not a file.'), ('mem.txt', 'An input or output error occurred.'),
            ('environ.txt', 'The header line is missing or longer than 511 characters.')]
loaded = run('shadow settings that cannot be taken',
             'expect front "shadow-site.3dmf - 3D"\ncommand 100005\nexpect dialog 1072\nexpect dialog 7000\n' +
             ''.join(f'answer getfile {leaf}\nclick item 27\nexpect alert 4020\n' for leaf, _ in settings) +
             'click item 2\nanswer alert 151 2\n',
             ['shadow-site.3dmf'], nonregular=[leaf for leaf, _ in settings],
             plugin_folder=[('Umbrascope', 'Umbrascope')],
             copies=[os.path.join(here, '..', 'plugins', 'shadow-site.3dmf')])
expect_refusals('shadow settings that cannot be taken', loaded,
                [(4020, f'“{leaf}”', why) for leaf, why in settings])

# The material preference file as a folder, a link to an endless file of the system's and to one
# that cannot be read: the program starts with the default materials and says why, writing
# nothing over it.
for kind, why in [('folder', 'is a folder, not a file'), ('pagemap', 'It holds a zero byte'),
                  ('mem', 'An input or output error occurred.')]:
    name = f'material preference file ({kind})'
    started = run(name, 'expect alert 4020\nexpect front "Untitled - Existing"\n',
                  config=[('Textures/VL Material Prefs', kind)])
    expect_refusals(name, started, [(4020, 'VL Material Prefs”', why)])
    if started is not None:
        check('could not read' in started, f'{name}: the alert does not say the file could not be read: {started}')
        prefs = os.path.join(work, name, 'config', 'velmora', 'Textures', 'VL Material Prefs')
        check(os.path.isdir(prefs) if kind == 'folder' else os.path.islink(prefs), f'{name}: it was written over')

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
