"""Reads what export_drawing.vls wrote. With an independent DXF reader (ezdxf): the audit finds
nothing it cannot fix, the layers are "0" and the phases', every point of the model drawing is a
vertex of the model as its plan shows it (x, -y) times the export scale 12, its $EXTMIN and
$EXTMAX are the extents of those points, and the view drawing of the plan is that plan, flat. The
model's DWG export is read whole by the DWG peers of the build tree (its third argument; each
skipped when not installed). The Radiance files pass a grammar check of their
primitives; the documents the drawing and the text records were imported into hold the model's
vertices again (times 12, then 0.083333) on phases named after the layers, and the text's block
with its opening."""
import json
import os
import re
import subprocess
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print('python3-ezdxf is not installed')
    sys.exit(77)

work, model_path = sys.argv[1], sys.argv[2]
peers = sys.argv[3] if len(sys.argv) > 3 else ''
scripts = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'exchange', 'toolkit', 'write')
SCALE = 12.0

# The model's vertices: the four-number lines of its objects (x y z 1).
vertices = []
for line in open(model_path, encoding='latin-1'):
    words = line.split()
    if len(words) == 4 and words[3] == '1':
        try:
            vertices.append(tuple(float(w) for w in words[:3]))
        except ValueError:
            pass

def points(entity):
    kind = entity.dxftype()
    if kind == 'LINE':
        return [entity.dxf.start, entity.dxf.end]
    if kind == '3DFACE':
        return [entity.dxf.vtx0, entity.dxf.vtx1, entity.dxf.vtx2, entity.dxf.vtx3]
    if kind == 'POLYLINE':
        return [v.dxf.location for v in entity.vertices]
    return []

def read(name):
    # The loading's own audit (the upgrade of an R13 file included), then a second one.
    doc, loading = recover.readfile(f'{work}/{name}')
    for label, auditor in (('loading', loading), ('audit', doc.audit())):
        if auditor.has_errors:
            sys.exit(f'{name}: the {label} finds errors it cannot fix: {[e.message for e in auditor.errors]}')
        for fix in auditor.fixes:
            print(f'{name}: the {label} fixes: {fix.message}')
    return doc

failures = []
doc = read('plan.dxf')
layers = sorted(layer.dxf.name for layer in doc.layers)
print('layers:', layers)
# The reader adds its own "Defpoints" as it loads.
if sorted(set(layers) - {'Defpoints'}) != sorted(['0', 'SITE', 'WALLS', 'ROOF']):
    failures.append(f'layers {layers}')
used = set()
count = 0
for entity in doc.modelspace():
    used.add(entity.dxf.layer)
    for p in points(entity):
        count += 1
        model = (p[0] / SCALE, -p[1] / SCALE, p[2] / SCALE)
        if not any(all(abs(a - b) <= 1e-6 * max(1.0, abs(b)) for a, b in zip(model, v)) for v in vertices):
            failures.append(f'{entity.dxftype()} point {tuple(p)} is no model vertex seen in plan')
print('entities on layers:', sorted(used), 'points:', count)
# The header's extents are those of what the drawing holds.
every = [p for e in doc.modelspace() for p in points(e)]
if every:
    low = [min(p[i] for p in every) for i in range(3)]
    high = [max(p[i] for p in every) for i in range(3)]
    for name, want in (('$EXTMIN', low), ('$EXTMAX', high)):
        got = doc.header.get(name)
        if got is None or any(abs(a - b) > 1e-6 * max(1.0, abs(b)) for a, b in zip(got, want)):
            failures.append(f'{name} is {got}, the drawing reaches {want}')

# The model as DWG (a ".dwg" name), read whole by each DWG peer that is installed.
with open(f'{work}/plan.dwg', 'rb') as f:
    stamp = f.read(6)
if stamp != b'AC1012':
    failures.append(f'plan.dwg begins {stamp!r}, not as a DWG file of the default version AC1012')
for script, package, whole in (('dwg_peer.mjs', 'libredwg-web', lambda r: r.get('opened')),
                               ('dwg_peer_dxfrw.mjs', 'libdxfrw-web', lambda r: r.get('read') and r.get('error') == 0)):
    if not peers or not os.path.exists(os.path.join(peers, 'node_modules', '@mlightcad', package, 'package.json')):
        print(f'{package} is not installed: plan.dwg is not read by it')
        continue
    run = subprocess.run(['node', os.path.join(scripts, script), peers, f'{work}/plan.dwg'],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = [l for l in run.stdout.splitlines() if l.startswith('{')]
    if not lines or not whole(json.loads(lines[0])):
        failures.append(f'{package} cannot read plan.dwg: {run.stdout[-400:]}')
    else:
        print(f'{package} reads plan.dwg: {lines[0][:200]}')
if count == 0:
    failures.append('no entity in plan.dxf')
if not used.issuperset({'SITE', 'WALLS', 'ROOF'}):
    failures.append(f'the phases\' layers hold no entities: {sorted(used)}')

view = read('view.dxf')
flat = 0
for entity in view.modelspace():
    for p in points(entity):
        flat += 1
        if p[2] != 0:
            failures.append(f'view point {tuple(p)} is not flat')
if flat == 0:
    failures.append('no entity in view.dxf')

# The view drawing of the plan is the plan itself, flat: each model point (x, y) laid on the view's
# plane at its true size and the export scale, (12 x, -12 y) as the model drawing has it. The
# checks below find its scale against the plan's (it must be 1) and then every point.
def flat(doc):
    return [(p[0], p[1]) for e in doc.modelspace() for p in points(e)]
plan2d, view2d = flat(doc), flat(view)
if plan2d and view2d:
    px = [p[0] for p in plan2d]; py = [p[1] for p in plan2d]
    vx = [p[0] for p in view2d]; vy = [p[1] for p in view2d]
    k = (max(vx) - min(vx)) / (max(px) - min(px)) if max(px) > min(px) else 0
    ky = (max(vy) - min(vy)) / (max(py) - min(py)) if max(py) > min(py) else 0
    if abs(k - 1) > 1e-6 or abs(ky - 1) > 1e-6:
        failures.append(f'the view drawing is not the plan at its size: {k} across, {ky} up')
    else:
        tol = 1e-3 * max(1.0, max(px) - min(px))
        for v in view2d:
            p = ((v[0] - min(vx)) / k + min(px), (v[1] - min(vy)) / k + min(py))
            if not any(abs(p[0] - q[0]) <= tol and abs(p[1] - q[1]) <= tol for q in plan2d):
                failures.append(f'view point {v} is no plan point seen unmirrored')
                break
    print(f'view drawing: {len(view2d)} points, the plan times {k:.4f}')

# Radiance: every primitive a modifier, a type, an identifier and three counted argument lists.
def grammar(name):
    words = []
    for line in open(f'{work}/{name}'):
        if not line.startswith(('#', '!')):
            words += line.split()
    i, count = 0, 0
    while i < len(words):
        if i + 3 > len(words):
            return f'{name}: a primitive cut short'
        i += 3
        for kind in (str, int, float):
            if i >= len(words):
                return f'{name}: a primitive cut short'
            n = int(words[i]); i += 1
            values = words[i:i + n]
            if len(values) != n:
                return f'{name}: a primitive cut short'
            if kind is not str:
                try:
                    [kind(v) for v in values]
                except ValueError:
                    return f'{name}: {values} are no numbers'
            i += n
        count += 1
    print(f'{name}: {count} primitives')
    return None if count else f'{name}: no primitive'
for name in ('house.rad', 'house.mat'):
    problem = grammar(name)
    if problem:
        failures.append(problem)
project = open(f'{work}/house.rif').read()
for line in ('scene= house.rad', 'materials= house.mat', 'PICTURE= house'):
    if f'\n{line}\n' not in project:
        failures.append(f'house.rif has no line "{line}"')
if '\nPICTURE= walk\n' not in open(f'{work}/walk.rif').read():
    failures.append('walk.rif does not name its pictures after itself')

# The imported documents: their objects' vertices and their phases.
def document(path):
    text = open(path, encoding='latin-1').read()
    verts = []
    for line in text.splitlines():
        words = line.split()
        if len(words) == 4 and words[3] == '1':
            try:
                verts.append(tuple(float(w) for w in words[:3]))
            except ValueError:
                pass
    return text, verts
imported, imported_vertices = document(f'{work}/imported.vl')
for phase in ('SITE', 'WALLS', 'ROOF'):
    if f'Phase: {phase}\n' not in imported:
        failures.append(f'imported.vl has no phase {phase}')
seen = [v for v in vertices]
for v in imported_vertices:
    if not any(all(abs(a - b) <= 1e-5 * max(1.0, abs(b)) for a, b in zip(v, m)) for m in seen):
        failures.append(f'imported vertex {v} is no model vertex')
        break
print('imported vertices:', len(imported_vertices))
# Face for face: one imported vertex for every point the model drawing holds.
if len(imported_vertices) != count:
    failures.append(f'{len(imported_vertices)} vertices imported from {count} points')
if not imported_vertices:
    failures.append('imported.vl holds no vertices')
with_blocks, block_vertices = document(f'{work}/with_blocks.vl')
added = [v for v in block_vertices if v not in imported_vertices]
expected_block = {(x, y, z) for x in (6.0, 18.0) for y in (6.0, 7.5) for z in (0.0, 9.0)}
if not expected_block.issubset(set(added)):
    failures.append(f'the text block is not where its records put it: {sorted(set(added))[:8]}')
if 'numOpenings: 1' not in with_blocks:
    failures.append('the text block has no opening')

if failures:
    sys.exit('\n'.join(failures[:20]))
print('drawings, Radiance files and imports read back as written')
