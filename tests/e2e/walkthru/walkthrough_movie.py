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
                  Working View's was, its camera never taken), and the Working View's is the
                  picture the window showed right after opening (it was drawn stretched sideways
                  there).
  ticks_again     the view turned with the eye; "Working View" and "Corner" ticked, Views >
                  Walkthrough… opened and left open; "Corner" unticked, a movie; ticked again, a
                  movie, and the same once more: one frame, then two and two, each frame the
                  picture of the view it names, as Views > Working View and Views > Corner show
                  it (never one flat colour, nor the north arrow alone).
  run_behind      the program started without a document, its "Untitled" window grown with its
                  zoom box, house_walk.vl (below) opened, Views > Saved Views… opened and the
                  document's window moved, so that the window behind draws again; the Saved Views
                  editor's Run (its command 12001) writes the ticked views as PICT files: each the
                  picture of the view it names, as Views > Corner, Top and Axo show it after.

Arguments: the program, a working folder (made afresh), the case. With --files FOLDER only the
documents are written into FOLDER, for steps in the real window (../window/NoticesInWindow.sh,
../window/WalkthroughMovieInWindow.sh): house_views.vl, and house_walk.vl with five saved views,
of which a perspective ("Corner"), the plan ("Top") and an axonometric view ("Axo") are ticked.
With --frames SOURCE LEFT TOP PICTURE... the frames of a movie (SOURCE; read back by ffmpeg), or
the picture files SOURCE.N in the order of N (read by GraphicsMagick), are each compared with the
picture of its view, a screen whose pane stands at LEFT, TOP."""
import os
import shutil
import subprocess
import sys

from picture_pixels import pixels

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = 'house_views.vl'
VIEWS = ('View: Corner\n2\nViewType: Perspective\nEyePoint: 60 -80 30\nLookPoint: -5 -10 4\nScriptView: 0\n\n'
         'View: Garden\n3\nViewType: Perspective\nEyePoint: -70 60 20\nLookPoint: -5 -10 4\nScriptView: 0\n\n')
NO_FRAME = ('alert 505 "No view of the walkthrough gives a frame, so nothing was written. Tick views in Views > '
            'Saved Views…, then open Views > Walkthrough… to take them in." -> 1')
WALK_DOCUMENT = 'house_walk.vl'
WALK_VIEWS = ('View: Corner\n2\nViewType: Perspective\nEyePoint: 60 -80 30\nLookPoint: -5 -10 4\nScriptView: 1\n\n'
              'View: Garden\n3\nViewType: Perspective\nEyePoint: -70 60 20\nLookPoint: -5 -10 4\nScriptView: 0\n\n'
              'View: Top\n4\nViewType: Plan\nEyePoint: -5 -10 100\nLookPoint: -5 -10 0\nScriptView: 1\n\n'
              'View: Axo\n5\nViewType: Axonometric\nEyePoint: 40 -60 50\nLookPoint: -5 -10 4\nScriptView: 1\n\n'
              'View: Side\n6\nViewType: Perspective\nEyePoint: 0 -90 10\nLookPoint: -5 -10 4\nScriptView: 0\n\n')
# The Saved Views editor stands at the top right: the tick column of its rows "Corner" and "Garden".
TICKS = 'menu "Views" "Saved Views…"\nclick 798 86\nwait 10\nclick 798 102\nwait 10\n'
# The window's picture right after opening, the pointer off the pane.
OPENED = 'move 1000 700\nwait 1\nsnapshot opened.png\n'
# The view pane's place on the headless screen: a movie's frame is the pane's picture.
PANE_LEFT, PANE_TOP = 65, 43


def write_document(folder, name=DOCUMENT, views=VIEWS):
    with open(os.path.join(HERE, 'house.vl')) as source:
        text = source.read()
    first_object = text.index('Cube:')
    with open(os.path.join(folder, name), 'w') as out:
        out.write(text[:first_object] + views + text[first_object:])


def run(program, work, script, document=DOCUMENT):
    """Runs the script on the document given on the command line (none: the script opens it)."""
    with open(os.path.join(work, 'walk.vls'), 'w') as out:
        front = f'expect front "{document} - Existing"\n' if document else ''
        out.write(front + script + 'answer alert 151 2\n')
    config = os.path.join(work, 'config')
    os.makedirs(config)
    done = subprocess.run([program, '--headless', 'walk.vls'] + ([document] if document else []), cwd=work,
                          env=dict(os.environ, XDG_CONFIG_HOME=config), capture_output=True, text=True, timeout=600)
    print(done.stderr)
    return done


def made_movie(program, work, script):
    """Runs the script, then Views > Make Walkthrough Movie… into walk.mov: the movie's path, or
    why there is none."""
    done = run(program, work, script + 'answer putfile walk.mov\nmenu "Views" "Make Walkthrough Movie…"\n'
               'click item 1\n')
    if done.returncode != 0:
        return None, f'the program ended with {done.returncode}'
    movie = os.path.join(work, 'walk.mov')
    return (movie, None) if os.path.exists(movie) else (None, 'no walk.mov')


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
    movie, failure = made_movie(program, work, TICKS + 'menu "Views" "Walkthrough…"\n')
    if failure:
        return failure
    probe = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v', '-count_frames', '-show_entries',
                            'stream=codec_name,nb_read_frames', '-of', 'csv=p=0', movie],
                           capture_output=True, text=True, timeout=120)
    if probe.stdout.strip() != 'rpza,2':
        return f'ffprobe read "{probe.stdout.strip()}" {probe.stderr}, not two rpza frames'
    return 0


def working_view(program, work):
    if not shutil.which('ffmpeg') or not shutil.which('gm'):
        print('ffmpeg or gm is missing')
        return 77
    movie, failure = made_movie(program, work, OPENED + TICKS.replace('click 798 102\n', '').replace(
        'click 798 86', 'click 798 70\nwait 10\nclick 798 86') + 'menu "Views" "Walkthrough…"\n')
    if failure:
        return failure
    subprocess.run(['ffmpeg', '-v', 'error', '-i', movie, os.path.join(work, 'frame-%d.png')], check=True, timeout=120)
    names = sorted(name for name in os.listdir(work) if name.startswith('frame-'))
    if names != ['frame-1.png', 'frame-2.png']:
        return f'the movie holds the frames {names}, not two'
    frames = [pixels(os.path.join(work, name)) for name in names]
    for name, (_, _, rows) in zip(names, frames):
        if len({rgb for row in rows for rgb in row}) == 1:
            return f'{name} is one flat colour'
    width, height, _ = frames[0]
    share = alike(ink(frames[0]), ink(pixels(os.path.join(work, 'opened.png')), PANE_LEFT, PANE_TOP, width, height))
    print(f'the Working View frame is alike to the window as opened by {share:.2f}')
    if share < 0.9:
        return f'the Working View frame is not the window as opened: alike by {share:.2f}, not 0.9 or more'
    return 0




def ink(picture, left=0, top=0, width=None, height=None):
    """The points of a picture's part (all of it by default) that differ from its most common
    colour (the paper) by more than the movie's codec changes a colour."""
    full_width, full_height, rows = picture
    width, height = width or full_width, height or full_height
    counts = {}
    for row in rows[top:top + height]:
        for rgb in row[left:left + width]:
            counts[rgb] = counts.get(rgb, 0) + 1
    paper = max(counts, key=counts.get)
    return {(x, y) for y in range(height) for x in range(width)
            if max(abs(a - b) for a, b in zip(rows[top + y][left + x], paper)) > 48}


def alike(one, other, reach=3):
    """The share of each drawing's ink that has the other's within reach pixels, the smaller of
    the two: near 1 for the same drawing through the codec, far less for one moved or scaled."""
    def covered(points, others):
        if not points:
            return 0.0
        near = sum(1 for x, y in points if any((x + dx, y + dy) in others
                                               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)))
        return near / len(points)
    return min(covered(one, other), covered(other, one))


def ticks_again(program, work):
    if not shutil.which('ffmpeg') or not shutil.which('gm'):
        print('ffmpeg or gm is missing')
        return 77
    movie = 'answer putfile {}\nmenu "Views" "Make Walkthrough Movie…"\nclick item 1\n'
    look = 'menu "Views" "{}"\nmove 1000 700\nwait 1\nsnapshot {}\n'
    done = run(program, work, 'click 18 292\ndrag 400 300 to 460 280 steps 8\n'
               'menu "Views" "Saved Views…"\nclick 798 70\nwait 10\nclick 798 86\nwait 10\n'
               'menu "Views" "Walkthrough…"\nclick 798 86\nwait 10\n' + movie.format('walk1.mov') +
               'click 798 86\nwait 10\n' + movie.format('walk2.mov') + movie.format('walk3.mov') +
               look.format('Working View', 'working.png') + look.format('Corner', 'corner.png'))
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    pictures = {name: pixels(os.path.join(work, name + '.png')) for name in ('working', 'corner')}
    for name, views in (('walk1', ['working']), ('walk2', ['working', 'corner']), ('walk3', ['working', 'corner'])):
        path = os.path.join(work, name + '.mov')
        if not os.path.exists(path):
            return f'no {name}.mov'
        subprocess.run(['ffmpeg', '-v', 'error', '-i', path, os.path.join(work, name + '-%d.png')], check=True,
                       timeout=120)
        frames = sorted(f for f in os.listdir(work) if f.startswith(name + '-'))
        if len(frames) != len(views):
            return f'{name}.mov holds {len(frames)} frames, not {len(views)}'
        for frame_name, view in zip(frames, views):
            frame = pixels(os.path.join(work, frame_name))
            width, height, rows = frame
            if len({rgb for row in rows for rgb in row}) == 1:
                return f'{frame_name} is one flat colour'
            share = alike(ink(frame), ink(pictures[view], PANE_LEFT, PANE_TOP, width, height))
            print(f'{frame_name} is alike to the view {view} by {share:.2f}')
            if share < 0.9:
                return f'{frame_name} is not the picture of the view {view}: alike by {share:.2f}, not 0.9 or more'
    return 0


def frames_of(source):
    """The frames of the movie, or the picture files source.N in the order of N, as PNG files."""
    if os.path.isfile(source):
        stem = os.path.splitext(source)[0]
        subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', source, stem + '-%d.png'], check=True,
                       timeout=120)
        frames = []
        while os.path.exists(f'{stem}-{len(frames) + 1}.png'):
            frames.append(f'{stem}-{len(frames) + 1}.png')
        return frames
    folder, base = os.path.split(source)
    numbers = sorted(int(name[len(base) + 1:]) for name in os.listdir(folder)
                     if name.startswith(base + '.') and name[len(base) + 1:].isdigit())
    frames = []
    for number in numbers:
        frames.append(f'{source}-{number}.png')
        subprocess.run(['gm', 'convert', f'PICT:{source}.{number}', frames[-1]], check=True, timeout=120)
    return frames


def compare_frames(source, left, top, pictures):
    """Each frame of the movie, or each picture file, alike to the pane of its picture by 0.9 or
    more: 0, or why not."""
    if not shutil.which('ffmpeg') or not shutil.which('gm'):
        print('ffmpeg or gm is missing')
        return 77
    frames = frames_of(source)
    if len(frames) != len(pictures):
        return f'{source} holds {len(frames)} frames, not {len(pictures)}'
    failures = []
    for frame_name, picture in zip(frames, pictures):
        frame = pixels(frame_name)
        width, height, _ = frame
        share = alike(ink(frame), ink(pixels(picture), left, top, width, height))
        print(f'{os.path.basename(frame_name)} is alike to {os.path.basename(picture)} by {share:.2f}')
        if share < 0.9:
            failures.append(f'{frame_name} is not the view of {picture}: alike by {share:.2f}, not 0.9 or more')
    return '\n'.join(failures) or 0


def run_behind(program, work):
    if not shutil.which('gm'):
        print('gm is missing')
        return 77
    write_document(work, WALK_DOCUMENT, WALK_VIEWS)
    look = 'menu "Views" "{}"\nmove 1000 700\nwait 1\nsnapshot {}.png\n'
    done = run(program, work, 'click 738 31\nwait 10\n'  # the zoom box of "Untitled"
               f'answer getfile {WALK_DOCUMENT}\nmenu "File" "Open…"\nwait 10\n'
               'menu "Views" "Saved Views…"\nwait 10\n'
               'drag 300 47 to 340 80 steps 5\nwait 10\n'  # the document's window by its title bar
               'click 860 230\nwait 5\n'  # the editor in front of the commands
               'answer putfile run\ncommand 12001\nclick item 3\nclick item 4\nclick item 1\nwait 5\n' +
               ''.join(look.format(view, view.lower()) for view in ('Corner', 'Top', 'Axo')), document=None)
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    # The document's pane, moved with its window.
    return compare_frames(os.path.join(work, 'run'), PANE_LEFT + 48, PANE_TOP + 49,
                          [os.path.join(work, view + '.png') for view in ('corner', 'top', 'axo')])


CASES = {'without_frames': without_frames, 'frames': frames, 'working_view': working_view, 'ticks_again': ticks_again,
         'run_behind': run_behind}


def main(argv):
    if len(argv) == 3 and argv[1] == '--files':
        write_document(os.path.abspath(argv[2]))
        write_document(os.path.abspath(argv[2]), WALK_DOCUMENT, WALK_VIEWS)
        return 0
    if len(argv) >= 6 and argv[1] == '--frames':
        return compare_frames(os.path.abspath(argv[2]), int(argv[3]), int(argv[4]),
                              [os.path.abspath(a) for a in argv[5:]])
    if len(argv) != 4 or argv[3] not in CASES:
        return 'usage: walkthrough_movie.py PROGRAM WORK CASE, walkthrough_movie.py --files FOLDER, or ' + \
            'walkthrough_movie.py --frames MOVIE LEFT TOP PICTURE...; cases: ' + ', '.join(CASES)
    program, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_document(work)
    return CASES[argv[3]](program, work)


sys.exit(main(sys.argv))
