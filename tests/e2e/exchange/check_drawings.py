"""Reads the drawings export_drawing.vls wrote with an independent DXF reader (ezdxf): the audit
finds nothing it cannot fix, the layers are "0" and the phases', and every point of the model
drawing is a vertex of the model as its plan shows it (x, -y) times the export scale 12."""
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print('python3-ezdxf is not installed')
    sys.exit(77)

work, model_path = sys.argv[1], sys.argv[2]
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
    doc, auditor = recover.readfile(f'{work}/{name}')
    auditor = doc.audit()
    if auditor.has_errors:
        sys.exit(f'{name}: the audit finds errors it cannot fix: {[e.message for e in auditor.errors]}')
    for fix in auditor.fixes:
        print(f'{name}: the audit fixes: {fix.message}')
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

if failures:
    sys.exit('\n'.join(failures[:20]))
print('drawings read back as written')
