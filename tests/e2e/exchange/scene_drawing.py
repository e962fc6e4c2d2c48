"""The house of the scene scripts (tests/e2e/scenes/house.vl) made into a 3D scene and exported as
a DXF drawing by the program without a screen, its scene geometry written as polyface meshes (the
"ACAD" option QD3DGeometry=POLYMESH, which the script runner's set-up lines cannot give). The
scene holds seven solids: its two cubes of wood materials (whose faces cross themselves in the
file), a sheet with faces on both sides, and four more of no material. Read back with an
independent DXF reader (ezdxf; skipped with exit 77 when it is not installed): the audit finds
nothing it cannot fix, and there is one polyface mesh for each solid, the wood cubes on the layers
of their materials and the rest on layer "0".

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
# The wood pictures are not there: each material's texture is reported once and the scene goes on.
with open(os.path.join(work, 'house.vls'), 'w') as script:
    script.write('expect front "house.vl - Walls"\n'
                 'command 10003\n'
                 'expect alert 4011\n'
                 'expect alert 4011\n'
                 'expect front "house.vl - 3D"\n'
                 'answer putfile house.dxf\n'
                 'command 2202\n'
                 'expect beeps 0\n'
                 'answer alert 151 2\n')
env = dict(os.environ, XDG_CONFIG_HOME=config)
run = subprocess.run([program, '--headless', 'house.vls', 'house.vl'], cwd=work, env=env,
                     capture_output=True, text=True, timeout=600)
print(run.stderr)
if run.returncode != 0:
    print('the program ended with', run.returncode)
    sys.exit(1)

try:
    from ezdxf import recover
except ImportError:
    print('python3-ezdxf is not installed: the drawing was not read back')
    sys.exit(77)

doc, loading = recover.readfile(os.path.join(work, 'house.dxf'))
faults = []
for label, auditor in (('loading', loading), ('audit', doc.audit())):
    if auditor.has_errors:
        faults.append(f'the {label} finds errors it cannot fix: {[e.message for e in auditor.errors]}')
meshes = collections.Counter()
for entity in doc.modelspace():
    if entity.dxftype() != 'POLYLINE' or entity.get_mode() != 'AcDbPolyFaceMesh':
        faults.append(f'{entity.dxftype()} on layer {entity.dxf.layer}: only polyface meshes were expected')
        continue
    faces = list(entity.faces())
    if not faces:
        faults.append(f'a polyface mesh on layer {entity.dxf.layer} has no faces')
    meshes[entity.dxf.layer] += 1
expected = {'0': 5, 'Oak Grain': 1, 'Pine Grain': 1}
print('polyface meshes by layer:', dict(meshes))
if dict(meshes) != expected:
    faults.append(f'polyface meshes by layer {dict(meshes)}, expected {expected}')
for fault in faults:
    print('house.dxf:', fault)
sys.exit(1 if faults else 0)
