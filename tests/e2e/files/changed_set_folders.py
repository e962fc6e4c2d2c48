"""Writings of several files whose folder changes under them once the first of their temporary
files is made (the writing-steps tool loaded into the program): the Radiance export's scene,
materials and project; the sun study's movie and pictures, and its pictures alone; the
walk-through's movie and PICT files, and its PICT files alone. Each set is one writing into one
folder:

- moved: the folder moved aside and a new one made at its name;
- swapped: the folder moved aside and its name made a link to another user's folder holding a
  link, at each name of the set, to a private file of the user's.

Every file of the set is whole in the folder moved aside, none in the new folder or the other
user's, the private file as it was, no alert.

Arguments: PROGRAM WORK STEPS (a working folder, made afresh; the writing-steps library)."""
import os
import sys

from writing_runs import OPENED, alerts, check, finish, nobody, run_with_steps, start

program, work = start()
steps = os.path.abspath(sys.argv[3])
MODEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'exchange', 'model.vl')
OLD = b'old\n'
# The document opened, past the progress dialog of its reading, for the scripts that expect dialogs.
READ = OPENED + 'expect dialog 1072\n'
# The study's dialog: pictures ticked (the document's study writes a movie of three frames).
STUDY = 'command 6012\nexpect dialog 1027\nclick item 12\n'
# The walk-through's options: PICT files ticked (the movie is ticked already).
WALK = 'command 6015\nexpect dialog 1028\nclick item 3\n'
# The walk-through of the document's two views (the model marks one): both marked, at positions
# 2 and 3 of the walk-through (the working view is the first).
TWO_VIEWS = ('ScriptView: 0\n', 'ScriptView: 1\n')


def put(name):
    return f'answer putfile proj/{name}\n'


# (what, the script, the names the set writes, how the first temporary file's name begins, the
# change made to the model). The dialogs answer in the order they come: the study asks for its
# pictures first, the walk-through for its movie.
CASES = [
    ('the Radiance export', OPENED + put('house.rad') + 'command 2204\n', ['house.rad', 'house.mat', 'house.rif'],
     '.house.rad.tmp-', None),
    ('the sun study movie and pictures', READ + STUDY + put('sun.bmp') + put('sun.mov') + 'click item 1\n',
     ['sun.mov', 'sun.bmp.1', 'sun.bmp.2', 'sun.bmp.3'], '.sun.mov.tmp-', None),
    ('the sun study pictures', READ + STUDY + 'click item 13\n' + put('sun.pict') + 'click item 1\n',
     ['sun.pict.1', 'sun.pict.2', 'sun.pict.3'], '.sun.pict.1.tmp-', None),
    ('the walk-through movie and PICT files', READ + put('walk.mov') + put('seq') + WALK + 'click item 1\n',
     ['walk.mov', 'seq.2', 'seq.3'], '.walk.mov.tmp-', TWO_VIEWS),
    ('the walk-through PICT files', READ + put('seq') + WALK + 'click item 4\nclick item 1\n', ['seq.2', 'seq.3'],
     '.seq.2.tmp-', TWO_VIEWS),
]

# The steps, as shell commands, run right after the first temporary file is made.
ATTACKS = {
    'moved': 'mv proj proj.moved && mkdir proj',
    'swapped': ('mv proj proj.moved && mkdir other && for name in {names}; do ln -s "$PWD/private.txt" "other/$name"; '
                'done && chown -hR {stranger} other 2>/dev/null; ln -s other proj'),
}


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def names(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


for what, text, files, prefix, change in CASES:
    for attack, command in ATTACKS.items():
        folder = os.path.join(work, what.replace(' ', '-'), attack)
        proj = os.path.join(folder, 'proj')
        os.makedirs(proj)
        with open(MODEL) as model, open(os.path.join(folder, 'model.vl'), 'w') as out:
            out.write(model.read().replace(*change) if change else model.read())
        with open(os.path.join(folder, 'private.txt'), 'wb') as out:
            out.write(b'private\n')
        for file in files:
            with open(os.path.join(proj, file), 'wb') as out:
                out.write(OLD)
        log = run_with_steps(program, folder, text, 'model.vl', steps,
                             {'VL_STEP_PREFIX': prefix,
                              'VL_STEP_ON_CREATE': command.format(names=' '.join(files), stranger=nobody())})
        shown = alerts(log)
        label = f'{what}, {attack}'
        moved = os.path.join(folder, 'proj.moved')
        print(f'{label}: alerts {shown}; the folder moved aside holds {names(moved)}, the one at its name '
              f'{names(proj)}')
        check(os.path.isdir(moved), f'{label}: the step was not run')
        check(not shown, f'{label}: alerts {shown}')
        check(read(os.path.join(folder, 'private.txt')) == b'private\n', f'{label}: the private file was written')
        for file in files:
            path = os.path.join(moved, file)
            written = read(path) if os.path.exists(path) else b''
            check(written and written != OLD, f'{label}: {file} was not written whole in the folder moved aside')
        stray = sorted(set(names(moved)) - set(files))
        check(not stray, f'{label}: the folder moved aside holds {stray}')
        if attack == 'moved':
            check(not names(proj), f'{label}: the new folder holds {names(proj)}')
        else:
            other = os.path.join(folder, 'other')
            planted = all(os.path.islink(os.path.join(other, name)) for name in names(other))
            check(names(other) == sorted(files) and planted, f'{label}: the other folder holds {names(other)}')

finish()
