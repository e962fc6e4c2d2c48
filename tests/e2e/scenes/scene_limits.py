"""Scenes at the limits of their files, run by the program without a screen as a user takes the
steps; the alerts' texts (which a script cannot check) are read from the log.

textures: materials of a picture of 16,384 by 2,048 pixels, and of one of 8,192 by 4,096, make a
    scene that saves into a file in proportion to what the renderers draw of them (2,048 pixels a
    side) and opens again; the pictures are read once, whatever the count of materials naming
    them. A scene of nine different pictures of 2,048 pixels saves as a binary file; saved as a
    text file (twice the size, more than a scene file may be) over that file, the save stops, says
    why and keeps the file as it was, leaving no temporary file.
nesting: a document of groups nested as deep as a document keeps them (1,022 levels) refuses one
    more level of Group naming the bound, becomes a scene that saves and opens again; one level
    deeper is refused on opening with that reason. Scene files of groups as deep as a scene keeps
    a file's (1,023 levels) open; deeper ones (1,024, and 1,025, past the scene library's own
    bound) open on what was read before them, refused naming that bound.
drawing: the scene of tests/e2e/scenes/house.vl exported as a DXF drawing says which of its
    objects the drawing left out: its four polylines.
large_mesh: a scene file of one triangle mesh of 70,225 points, each with its normal, opens and
    exports its view as the same picture as the mesh whose points also each have the surface's
    colour (lists the renderer builds; without them it draws the mesh's own), shaded by the
    normals.

Arguments: MODE PROGRAM WORK (a working folder, made afresh)."""
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import zlib

from model_documents import block, grouped

mode, program, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
here = os.path.dirname(os.path.abspath(__file__))
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
faults = []


def textures(config):
    """The Textures folder of a configuration folder of the working folder (made when missing): each
    document's materials are the only ones of its pictures there."""
    folder = os.path.join(work, config, 'velmora', 'Textures')
    os.makedirs(folder, exist_ok=True)
    return folder


def check(condition, fault):
    if not condition:
        faults.append(fault)


def run(name, script, *files, config='config'):
    """Runs the program on the script's lines with the files and the configuration folder; answers
    its log of alerts and dialogs."""
    with open(os.path.join(work, name + '.vls'), 'w') as out:
        out.write(script)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, config), ASAN_OPTIONS='detect_leaks=0')
    ran = subprocess.run([program, '--headless', name + '.vls', *files], cwd=work, env=env,
                         capture_output=True, text=True, timeout=1200)
    log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
    print(f'--- {name}\n{log}')
    check(ran.returncode == 0, f'{name}: the program ended with {ran.returncode}')
    return log


def alerts(log, number):
    """The texts of the alerts of that number in the log, in order."""
    return re.findall(rf'^alert {number} "(.*)" -> \d+$', log, re.M)


def png(folder, name, width, height, colour, stripe=64):
    """A picture of the Textures folder: rows of stripes (64 pixels wide unless given), one row
    repeated, so that it is small as a file however many pixels it has."""
    stripe = b''.join(bytes(colour(x // stripe)) * stripe for x in range((width + stripe - 1) // stripe))[:3 * width]
    raw = (b'\0' + stripe) * height
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


KINDS = ('Tiled_Texture', 'Full_Face_Texture', 'Centered_Texture')


def document(name, pictures):
    """A native document of one cube for each picture named, each of a texture material of its own."""
    text = '4\n//\t%s\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n\nnumMaterials: %d\n\n' \
           'Material: none\n0\n' % (name, len(pictures) + 1)
    for i, picture in enumerate(pictures):
        text += (f'\nMaterial: Picture {i + 1}\n{i + 3}\nMaterialType: {KINDS[i % 3]}\nPictureFile: {picture}\n'
                 'Opacity: 1\nSpecularReflectivity: 0.25\nSmoothnessExponent: 2\nTextureWidthAndHeight: 2, 3\n')
    for i in range(len(pictures)):
        text += block(f'wall {i + 1}', 3 * i, 3 * i + 2, material=i + 3)
    with open(os.path.join(work, name), 'w') as out:
        out.write(text)


def scene_saved(source, saved, extra=''):
    """The lines that make the scene of a native document and save it as a binary file."""
    return (f'expect front "{source} - Site"\ncommand 10003\nexpect front "{source} - 3D"\n'
            f'answer putfile {saved}\ncommand 6\nexpect front "{saved} - 3D"\n{extra}')


def peak_megabytes():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024


if mode == 'textures':
    side = 2048  # kQ3TextureMaximumSide, what the renderers draw of a picture at most
    png(textures('shared'), 'wide.png', 16384, 2048, lambda i: (200, 100, 55) if i % 2 else (60, 100, 195))
    png(textures('shared'), 'tall.png', 4096, 8192, lambda i: (30 * (i % 8), 90, 120))
    document('shared.vl', ['wide.png'] * 4 + ['tall.png'])
    log = run('shared', scene_saved('shared.vl', 'shared.3dmf',
                                    'command 4\nanswer getfile shared.3dmf\ncommand 3\n'
                                    'expect front "shared.3dmf - 3D"\n'), 'shared.vl', config='shared')
    check(not alerts(log, 4020), 'the scene of five textured materials did not save or open again')
    size = os.path.getsize(os.path.join(work, 'shared.3dmf')) if os.path.exists(os.path.join(work, 'shared.3dmf')) else 0
    # The two pictures at most 2,048 pixels a side, four bytes a pixel, each once: 2,048 by 256
    # and 1,024 by 2,048.
    most = 4 * (side * 256 + 1024 * side) + (1 << 20)
    peak = peak_megabytes()
    print(f'shared.3dmf: {size} bytes (at most {most}); peak memory {peak} MB')
    check(0 < size <= most, f'shared.3dmf holds {size} bytes, more than the two pictures as drawn ({most})')
    # Each picture is decoded once, whole, for a moment; what stays is what the renderers draw.
    # (Read once for each material at its full size, the five took several gigabytes.)
    check(peak < 1200, f'the scene of five materials took {peak} MB')

    # Of more colours than a colour table holds: kept at 32 bits a pixel, 16 MB each.
    for i in range(9):
        png(textures('distinct'), f'square-{i}.png', side, side,
            lambda x, i=i: (x % 256, (x // 256 * 32 + i) % 256, (x * 7) % 256), 1)
    document('distinct.vl', [f'square-{i}.png' for i in range(9)])
    log = run('distinct-binary', scene_saved('distinct.vl', 'kept.3dmf'), 'distinct.vl', config='distinct')
    kept = os.path.join(work, 'kept.3dmf')
    check(os.path.exists(kept) and not alerts(log, 4020), 'the scene of nine pictures was not saved as a binary file')
    before = open(kept, 'rb').read() if os.path.exists(kept) else b''
    # Save As, the text format chosen in the dialog (its item 15), over the file saved before.
    log = run('distinct-text', 'expect front "distinct.vl - Site"\ncommand 10003\nexpect front "distinct.vl - 3D"\n'
                               'command 6\nclick item 15\nanswer putfile kept.3dmf\nwait 2\nexpect alert 4020\n'
                               'answer alert 151 2\n', 'distinct.vl', config='distinct')
    refused = alerts(log, 4020)
    check(len(refused) == 1 and '“kept.3dmf”' in refused[0] and 'larger than 256 MB' in refused[0],
          f'the text save was not refused once, naming the file and the bound: {refused}')
    after = open(kept, 'rb').read() if os.path.exists(kept) else b''
    check(before and after == before, 'the refused save did not keep the file as it was')
    left = [name for name in os.listdir(work) if name.startswith('VL Temp')]
    check(not left, f'the refused save left {left}')
    print(f'peak memory of the runs: {peak_megabytes()} MB')

elif mode == 'nesting':
    deepest = 1022  # CGroup::kMaxNesting: the scene library's 1,024 levels less the scene's own two
    for depth in (deepest, deepest + 1):
        text = ('4\n//\tnested\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n' + block('core', 0, 4) +
                grouped(1, depth))
        with open(os.path.join(work, f'nested-{depth}.vl'), 'w') as out:
            out.write(text)
    reason = f'groups are nested more than {deepest} levels deep'
    log = run('deepest', 'expect front "nested-1022.vl - Site"\ncommand 23\ncommand 5005\nexpect alert 2011\n' +
              scene_saved('nested-1022.vl', 'deep.3dmf', 'command 4\nanswer getfile deep.3dmf\ncommand 3\n'
                          'expect front "deep.3dmf - 3D"\nanswer alert 151 2\n'), 'nested-1022.vl')
    check(alerts(log, 2011) == [f'The objects were not grouped: {reason}.'],
          f'Group one level deeper was not refused naming the bound: {alerts(log, 2011)}')
    for other in (4016, 4019, 4020):
        check(not alerts(log, other), f'the deepest document did not become a scene saved and opened again: {other}')
    check(os.path.exists(os.path.join(work, 'deep.3dmf')), 'deep.3dmf was not written')
    log = run('deeper', 'command 1\n', 'nested-1023.vl')
    check(f'refused: {reason}' in log, 'a document one level deeper was not refused with the reason')
    # Scene files written by another program: groups as deep as a scene keeps a file's (the scene
    # library's 1,024 levels less the scene's own group of objects) open and show; one level
    # deeper, and one deeper than the library keeps, are refused naming that bound.
    for levels in (1023, 1024, 1025):
        with open(os.path.join(work, f'deep-{levels}.3dmf'), 'w') as out:
            out.write('3DMetafile ( 1 6 Normal NULL )\n' + 'BeginGroup ( DisplayGroup ( ) )\n' * levels +
                      'Point ( 0 0 0 )\n' + 'EndGroup ( )\n' * levels)
        log = run(f'deep-scene-{levels}', f'expect front "deep-{levels}.3dmf - 3D"\nanswer alert 151 2\n',
                  f'deep-{levels}.3dmf')
        refused = alerts(log, 4020)
        if levels == 1023:
            check(not refused, f'the scene file of 1,023 levels was refused: {refused}')
        else:
            check(len(refused) == 1 and f'“deep-{levels}.3dmf”: Groups are nested more than 1023 levels deep.' in
                  refused[0], f'the scene file of {levels} levels was not refused naming the bound: {refused}')

elif mode == 'drawing':
    shutil.copy(os.path.join(here, 'house.vl'), work)
    # Its two wood pictures are not there: each material's texture is reported once.
    log = run('drawing', 'expect front "house.vl - Walls"\ncommand 10003\nexpect alert 4011\nexpect alert 4011\n'
                         'expect front "house.vl - 3D"\nanswer putfile house-scene.dxf\ncommand 2202\n'
                         'expect alert 4061\nanswer alert 151 2\n', 'house.vl')
    told = alerts(log, 4061)
    check(told == ['“house-scene.dxf” was written without the scene\'s 4 polylines: '
                   'a drawing of a scene holds its triangle meshes only.'],
          f'the export did not say which objects it left out: {told}')
    check(os.path.getsize(os.path.join(work, 'house-scene.dxf')) > 0 if os.path.exists(
        os.path.join(work, 'house-scene.dxf')) else False, 'house-scene.dxf was not written')

elif mode == 'large_mesh':
    def sheet(name, colours):
        """A text scene file: a square sheet of side by side points, its normals leaning toward its
        edges, and with colours a white at each point, the surface's own."""
        side = 265
        lines = ['3DMetafile ( 1 6 Normal NULL )', 'Container (', 'TriMesh (',
                 f'{2 * (side - 1) ** 2} 0 0 0 {side * side} {2 if colours else 1}']
        for y in range(side - 1):
            for x in range(side - 1):
                at = y * side + x
                lines += [f'{at} {at + 1} {at + side + 1}', f'{at} {at + side + 1} {at + side}']
        points = [(-0.9 + 1.8 * x / (side - 1), -0.9 + 1.8 * y / (side - 1)) for y in range(side) for x in range(side)]
        lines += [f'{px:.5f} {py:.5f} 0' for px, py in points]
        lines += ['-0.9 -0.9 0 0.9 0.9 0 False', ')', 'AttributeArray (', '3 0 2 0 0']
        lines += [f'{0.6 * px:.5f} {0.4 * py:.5f} 1' for px, py in points]
        lines += [')']
        if colours:
            lines += ['AttributeArray (', '5 0 2 1 0'] + ['1 1 1'] * len(points) + [')']
        lines += [')']
        with open(os.path.join(work, name), 'w') as out:
            out.write('\n'.join(lines) + '\n')

    shown = {}
    for name, colours in (('own.3dmf', False), ('built.3dmf', True)):
        sheet(name, colours)
        picture = name.replace('.3dmf', '.png')
        run(name, f'expect front "{name} - 3D"\nmenu "Scene" "Frame Model"\nanswer putfile {picture}\n'
                  'menu "Scene" "Export Image…"\nkey return\n', name)
        path = os.path.join(work, picture)
        if not os.path.exists(path):
            check(False, f'{picture} was not written')
            continue
        with open(path, 'rb') as f:
            shown[name] = f.read()
        colours_shown = subprocess.run(['gm', 'identify', '-format', '%k', path], capture_output=True, text=True)
        check(colours_shown.returncode == 0 and int(colours_shown.stdout.strip() or 0) > 20,
              f'{picture} is not shaded by the normals: {colours_shown.stdout.strip()} colours')
    check(len(shown) == 2 and shown['own.3dmf'] == shown['built.3dmf'],
          'the mesh drawn from its own lists does not look as the mesh whose lists are built')

else:
    sys.exit(f'no such mode: {mode}')

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
