"""The house of the scene scripts (tests/e2e/scenes/house.vl) made into a 3D scene and exported as
a DXF drawing by the program without a screen, its scene geometry written as polyface meshes (the
"ACAD" option QD3DGeometry=POLYMESH, which the script runner's set-up lines cannot give): once
with the scene's geometry converted to triangle meshes, and once with the conversion switched off
(the scene then holds meshes, which the export converts in a copy). The scene holds seven solids:
its two cubes of wood materials (whose faces cross themselves in the file), a sheet with faces on
both sides, and four more of no material. Read back with an independent DXF reader (ezdxf;
skipped with exit 77 when it is not installed): the audit finds nothing it cannot fix, and each
drawing holds one polyface mesh for each solid, the wood cubes on the layers of their materials
and the rest on layer "0". Then once more in a fresh configuration folder, which has no "ACAD"
section yet: that first export is written as the section it makes says, with 3D faces only.

Arguments: the program, a working folder (made afresh)."""
import collections
import os
import shutil
import subprocess
import sys

program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
here = os.path.dirname(os.path.abspath(__file__))
config = os.path.join(work, 'config')
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(config, 'velmora'))
with open(os.path.join(config, 'velmora', 'vl.ini'), 'w') as ini:
    ini.write('[ACAD]\nVersion=ACAD11\nGeometry=FACES\nQD3DGeometry=POLYMESH\n'
              'ExportScaleFactor=12\nImportScaleFactor=0.083333\n')
shutil.copy(os.path.join(here, '..', 'scenes', 'house.vl'), work)

def export(name, meshes, config=config):
    """Runs the program on a script that makes the scene and exports it as name; with meshes, the
    conversion to triangle meshes is switched off first (10112), so the scene holds meshes."""
    # The wood pictures are not there: each material's texture is reported once, and the scene
    # goes on.
    with open(os.path.join(work, name + '.vls'), 'w') as script:
        script.write(('command 10112\n' if meshes else '') +
                     'expect front "house.vl - Walls"\n'
                     'command 10003\n'
                     'expect alert 4011\n'
                     'expect alert 4011\n'
                     'expect front "house.vl - 3D"\n'
                     f'answer putfile {name}\n'
                     'command 2202\n'
                     'expect beeps 0\n'
                     'answer alert 151 2\n')
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    run = subprocess.run([program, '--headless', name + '.vls', 'house.vl'], cwd=work, env=env,
                         capture_output=True, text=True, timeout=600)
    print(run.stderr)
    if run.returncode != 0:
        print('the program ended with', run.returncode)
        sys.exit(1)


# Of triangle meshes, and of the meshes the scene holds with the conversion switched off.
export('house.dxf', False)
export('house-meshes.dxf', True)
fresh = os.path.join(work, 'fresh-config')
os.makedirs(os.path.join(fresh, 'velmora'))
export('house-first.dxf', False, fresh)

try:
    from ezdxf import recover
except ImportError:
    print('python3-ezdxf is not installed: the drawings were not read back')
    sys.exit(77)

faults = []
with open(os.path.join(fresh, 'velmora', 'vl.ini')) as ini:
    written = ini.read()
if 'QD3DGeometry=FACES' not in written:
    faults.append(f'the first export wrote no QD3DGeometry=FACES into vl.ini: {written!r}')
doc, loading = recover.readfile(os.path.join(work, 'house-first.dxf'))
faces = collections.Counter(entity.dxf.layer for entity in doc.modelspace() if entity.dxftype() == '3DFACE')
others = collections.Counter(entity.dxftype() for entity in doc.modelspace() if entity.dxftype() != '3DFACE')
print('house-first.dxf: 3D faces by layer:', dict(faces), 'other entities:', dict(others))
if others or not faces or set(faces) != {'0', 'Oak Grain', 'Pine Grain'}:
    faults.append(f'house-first.dxf: 3D faces by layer {dict(faces)}, other entities {dict(others)}: '
                  'only 3D faces on the three layers were expected')
for name in ('house.dxf', 'house-meshes.dxf'):
    doc, loading = recover.readfile(os.path.join(work, name))
    for label, auditor in (('loading', loading), ('audit', doc.audit())):
        if auditor.has_errors:
            faults.append(f'{name}: the {label} finds errors it cannot fix: {[e.message for e in auditor.errors]}')
    meshes = collections.Counter()
    for entity in doc.modelspace():
        if entity.dxftype() != 'POLYLINE' or entity.get_mode() != 'AcDbPolyFaceMesh':
            faults.append(f'{name}: {entity.dxftype()} on layer {entity.dxf.layer}: only polyface meshes were expected')
            continue
        if not list(entity.faces()):
            faults.append(f'{name}: a polyface mesh on layer {entity.dxf.layer} has no faces')
        meshes[entity.dxf.layer] += 1
    expected = {'0': 5, 'Oak Grain': 1, 'Pine Grain': 1}
    print(f'{name}: polyface meshes by layer:', dict(meshes))
    if dict(meshes) != expected:
        faults.append(f'{name}: polyface meshes by layer {dict(meshes)}, expected {expected}')
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
