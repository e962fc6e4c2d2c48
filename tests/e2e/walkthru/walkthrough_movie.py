"""Views > Make Walkthrough Movie… on a document opened from its file with two saved views, neither
ticked in the file (house.vl with the views "Corner" and "Garden" written in here), as a user takes
the steps:

  without_frames  both views ticked in Views > Saved Views… only: the walkthrough holds the working
                  view's copy alone, unticked, so no view gives a frame. The command says so
                  (alert 505, word for word) before any dialog: no options, no file asked for, no
                  file made.
  frames          both views ticked, then Views > Walkthrough… opened, which takes them in: the
                  movie is written, and ffprobe (skipped without it) reads its two frames.
  working_view    "Working View" and "Corner" ticked, then Views > Walkthrough… opened: of the two
                  frames ffmpeg reads back (skipped without it) none is one flat colour (the
                  Working View's was, its camera never taken).

Arguments: the program, a working folder (made afresh), the case. With --files FOLDER only the
document is written into FOLDER, for the same steps in the real window
(../window/NoticesInWindow.sh)."""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = 'house_views.vl'
VIEWS = ('View: Corner\n2\nViewType: Perspective\nEyePoint: 60 -80 30\nLookPoint: -5 -10 4\nScriptView: 0\n\n'
         'View: Garden\n3\nViewType: Perspective\nEyePoint: -70 60 20\nLookPoint: -5 -10 4\nScriptView: 0\n\n')
NO_FRAME = ('alert 505 "No view of the walkthrough gives a frame, so nothing was written. Tick views in Views > '
            'Saved Views…, then open Views > Walkthrough… to take them in." -> 1')
# The Saved Views editor stands at the top right: the tick column of its rows "Corner" and "Garden".
TICKS = 'menu "Views" "Saved Views…"\nclick 798 86\nwait 10\nclick 798 102\nwait 10\n'


def write_document(folder):
    with open(os.path.join(HERE, 'house.vl')) as source:
        text = source.read()
    first_object = text.index('Cube:')
    with open(os.path.join(folder, DOCUMENT), 'w') as out:
        out.write(text[:first_object] + VIEWS + text[first_object:])


def run(program, work, script):
    with open(os.path.join(work, 'walk.vls'), 'w') as out:
        out.write(f'expect front "{DOCUMENT} - Existing"\n' + script + 'answer alert 151 2\n')
    config = os.path.join(work, 'config')
    os.makedirs(config)
    done = subprocess.run([program, '--headless', 'walk.vls', DOCUMENT], cwd=work,
                          env=dict(os.environ, XDG_CONFIG_HOME=config), capture_output=True, text=True, timeout=600)
    print(done.stderr)
    return done


def without_frames(program, work):
    done = run(program, work, TICKS + 'answer putfile walk.mov\nmenu "Views" "Make Walkthrough Movie…"\n'
               'expect alert 505\n')
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    lines = done.stderr.splitlines()
    if NO_FRAME not in lines:
        return 'no alert said:\n' + NO_FRAME
    asked = [line for line in lines if line.startswith(('dialog 1028', 'putfile'))]
    if asked:
        return 'asked after all:\n' + '\n'.join(asked)
    if os.path.exists(os.path.join(work, 'walk.mov')):
        return 'walk.mov was made'
    return 0


def frames(program, work):
    if not shutil.which('ffprobe'):
        print('ffprobe is missing')
        return 77
    done = run(program, work, TICKS + 'menu "Views" "Walkthrough…"\nanswer putfile walk.mov\n'
               'menu "Views" "Make Walkthrough Movie…"\nclick item 1\n')
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    movie = os.path.join(work, 'walk.mov')
    if not os.path.exists(movie):
        return 'no walk.mov'
    probe = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v', '-count_frames', '-show_entries',
                            'stream=codec_name,nb_read_frames', '-of', 'csv=p=0', movie],
                           capture_output=True, text=True, timeout=120)
    if probe.stdout.strip() != 'rpza,2':
        return f'ffprobe read "{probe.stdout.strip()}" {probe.stderr}, not two rpza frames'
    return 0


def pixels(path):
    """The picture as (width, height, rows of RGB triples), read through GraphicsMagick."""
    data = subprocess.run(['gm', 'convert', path, '-depth', '8', 'ppm:-'], capture_output=True, timeout=120,
                          check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    body = data[at + 1:]
    return width, height, [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def working_view(program, work):
    if not shutil.which('ffmpeg') or not shutil.which('gm'):
        print('ffmpeg or gm is missing')
        return 77
    done = run(program, work, TICKS.replace('click 798 102\n', '').replace(
        'click 798 86', 'click 798 70\nwait 10\nclick 798 86') + 'menu "Views" "Walkthrough…"\n'
               'answer putfile walk.mov\nmenu "Views" "Make Walkthrough Movie…"\nclick item 1\n')
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    movie = os.path.join(work, 'walk.mov')
    if not os.path.exists(movie):
        return 'no walk.mov'
    subprocess.run(['ffmpeg', '-v', 'error', '-i', movie, os.path.join(work, 'frame-%d.png')], check=True, timeout=120)
    names = sorted(name for name in os.listdir(work) if name.startswith('frame-'))
    if names != ['frame-1.png', 'frame-2.png']:
        return f'the movie holds the frames {names}, not two'
    frames = [pixels(os.path.join(work, name)) for name in names]
    for name, (_, _, rows) in zip(names, frames):
        if len({rgb for row in rows for rgb in row}) == 1:
            return f'{name} is one flat colour'
    return 0


CASES = {'without_frames': without_frames, 'frames': frames, 'working_view': working_view}


def main(argv):
    if len(argv) == 3 and argv[1] == '--files':
        write_document(os.path.abspath(argv[2]))
        return 0
    if len(argv) != 4 or argv[3] not in CASES:
        return 'usage: walkthrough_movie.py PROGRAM WORK CASE, or walkthrough_movie.py --files FOLDER; cases: ' + \
            ', '.join(CASES)
    program, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_document(work)
    return CASES[argv[3]](program, work)


sys.exit(main(sys.argv))
