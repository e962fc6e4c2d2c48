"""A document's own sky and ground, as its settings lines give them ("SkyColor:", "GroundColor:",
"GroundPlaneVisible:"), in every window of it, as a user opens it:

  own        a red sky and a blue ground: the document opened and shaded, then Windows > New View
             Window, then Edit > Select All, Duplicate and File > Revert to Saved, shaded again
             and another new view window, then Views > Walkthrough… and Views > Make Walkthrough
             Movie… in the reverted document's window. Every picture (the screen with all the
             windows, each movie frame) shows red and blue, and nowhere the default sky
             (198, 231, 255) or ground (123, 148, 115).
  no_ground  the same red sky with "GroundPlaneVisible: 0": the ground is neither the file's blue
             nor the default green, in the windows and in the movie.

Arguments: the program, a working folder (made afresh), the case. Skipped (77) without ffmpeg or
GraphicsMagick, which read the movie and the pictures back."""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'walkthru'))
from picture_pixels import pixels  # noqa: E402
DOCUMENT = 'sky.vl'
RED, BLUE = (255, 0, 0), (0, 0, 255)
DEFAULT_SKY, DEFAULT_GROUND = (198, 231, 255), (123, 148, 115)
# Two saved views ticked for the walkthrough, both looking over the ground toward the horizon.
VIEWS = ('View: Low\n2\nViewType: Perspective\nEyePoint: 60 -80 12\nLookPoint: -5 -10 6\nScriptView: 1\n\n'
         'View: Other\n3\nViewType: Perspective\nEyePoint: -70 60 12\nLookPoint: -5 -10 6\nScriptView: 1\n\n')
SHADED = 'command 6013\nmove 1000 700\nwait 1\n'
# A new view window takes its source's display.
SHOWN = 'move 1000 700\nwait 1\n'
SCRIPT = (f'expect front "{DOCUMENT} - Existing"\n' + SHADED + 'snapshot opened.png\n'
          'menu "Windows" "New View Window"\n' + SHOWN + 'snapshot second.png\n'
          f'menu "Windows" "{DOCUMENT} - Existing"\n'
          'menu "Edit" "Select All"\nmenu "Edit" "Duplicate"\n'
          'menu "File" "Revert to Saved"\n'
          f'expect front "{DOCUMENT} - Existing"\n' + SHADED + 'snapshot reverted.png\n'
          'menu "Windows" "New View Window"\n' + SHOWN + 'snapshot reverted-second.png\n'
          f'menu "Windows" "{DOCUMENT} - Existing"\n'
          'menu "Views" "Walkthrough…"\n'
          f'menu "Windows" "{DOCUMENT} - Existing"\n'
          'answer putfile walk.mov\nmenu "Views" "Make Walkthrough Movie…"\nclick item 1\n')


def write_document(folder, ground_plane):
    with open(os.path.join(HERE, '..', 'walkthru', 'house.vl')) as source:
        text = source.read()
    text = text.replace('GroundPlaneVisible: 1', f'GroundPlaneVisible: {ground_plane}')
    text = text.replace('GroundColor: 32110  37355  29490', 'GroundColor: 0  0  65535')
    text = text.replace('SkyColor: 51110  58320  65535', 'SkyColor: 65535  0  0')
    first_object = text.index('Cube:')
    with open(os.path.join(folder, DOCUMENT), 'w') as out:
        out.write(text[:first_object] + VIEWS + text[first_object:])


def colours(path):
    """How often each colour is in the picture."""
    _, _, rows = pixels(path)
    counts = {}
    for row in rows:
        for rgb in row:
            counts[rgb] = counts.get(rgb, 0) + 1
    return counts


def near(counts, colour, reach):
    """How many pixels lie within reach of the colour in each component (the screen and the
    movie's codec keep fewer bits of each)."""
    return sum(n for rgb, n in counts.items() if max(abs(a - b) for a, b in zip(rgb, colour)) <= reach)


def check(name, counts, reach, ground):
    failures = []
    if near(counts, RED, reach) < 1000:
        failures.append(f'{name}: no red sky ({near(counts, RED, reach)} pixels)')
    blue = near(counts, BLUE, reach)
    if ground and blue < 1000:
        failures.append(f'{name}: no blue ground ({blue} pixels)')
    if not ground and blue:
        failures.append(f'{name}: a blue ground ({blue} pixels) although the ground plane is off')
    for default, what in ((DEFAULT_SKY, 'sky'), (DEFAULT_GROUND, 'ground')):
        if near(counts, default, reach):
            failures.append(f'{name}: the default {what} {default} ({near(counts, default, reach)} pixels)')
    return failures


def main(program, work, case):
    if not shutil.which('ffmpeg') or not shutil.which('gm'):
        print('ffmpeg or gm is missing')
        return 77
    ground = case == 'own'
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'config'))
    write_document(work, 1 if ground else 0)
    with open(os.path.join(work, 'sky.vls'), 'w') as out:
        out.write(SCRIPT)
    done = subprocess.run([program, '--headless', 'sky.vls', DOCUMENT], cwd=work, capture_output=True, text=True,
                          env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, 'config')), timeout=600)
    print(done.stderr)
    if done.returncode != 0:
        return f'the program ended with {done.returncode}'
    failures = []
    for name in ('opened.png', 'second.png', 'reverted.png', 'reverted-second.png'):
        failures += check(name, colours(os.path.join(work, name)), 8, ground)
    movie = os.path.join(work, 'walk.mov')
    if not os.path.exists(movie):
        return 'no walk.mov'
    subprocess.run(['ffmpeg', '-v', 'error', '-i', movie, os.path.join(work, 'frame-%d.png')], check=True, timeout=120)
    frames = sorted(name for name in os.listdir(work) if name.startswith('frame-'))
    if len(frames) != 2:
        return f'the movie holds the frames {frames}, not two'
    for name in frames:
        failures += check(name, colours(os.path.join(work, name)), 16, ground)
    return '\n'.join(failures) if failures else 0


if __name__ == '__main__':
    outcome = main(*sys.argv[1:4])
    if isinstance(outcome, str):
        print(outcome)
        sys.exit(1)
    sys.exit(outcome)
