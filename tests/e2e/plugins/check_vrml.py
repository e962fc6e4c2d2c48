"""Reads the VRML files the exporter's scripts wrote (every .wrl file of the working folders
given) with an independent VRML reader, tovrmlx3d: each is read without a warning or an error,
and its conversion holds as many Shape, IndexedFaceSet, IndexedLineSet, PixelTexture and
Viewpoint nodes as the file defines. The files named below must also hold what their scripts
say: the trailer's counts, and the Viewpoints' descriptions in order before the first Shape;
the empty files a script made for a cancelled export must still be empty. Exit 77 (skipped) when the reader is not installed."""
import glob
import os
import re
import shutil
import subprocess
import sys

NODE = re.compile(r'\b(Shape|IndexedFaceSet|IndexedLineSet|PixelTexture|Viewpoint) \{')
COUNT = re.compile(r'^#([A-Za-z ]+): (\d+)\.$', re.M)
KINDS = ['Trimeshes', 'Polyhedrons', 'Meshes', 'Polylines', 'VL Cubes', 'VL Polyhedron', 'VL Extrusion',
         'VL Polyline', 'VL Light Cube', 'VL Light Extrusion', 'Errors']
HEADER = "#VRML V2.0 utf8\n#This file was created by 'Wrlsmith', a Velmora plug-in\n"

# File: (the counts the trailer gives, besides noughts; the Viewpoints' descriptions). The scene
# document's own view, "Working View", comes first.
EXPECTED = {
    'empty.wrl': ({}, ['Working View']),
    'empty-again.wrl': ({}, ['Working View']),
    'counts.wrl': ({'Trimeshes': 1, 'Polylines': 1}, ['Working View']),
    'windowless.wrl': ({'Trimeshes': 1, 'Polylines': 1}, ['Working View']),
    'mesh.wrl': ({'Polylines': 1, 'Errors': 1}, ['Working View']),
    'views.wrl': ({'Trimeshes': 1}, ['Working View', 'North side', 'From the corner']),
}

# Made empty by a script and never to be written.
UNTOUCHED = {'export.wrl', 'unchanged.wrl'}


def node_counts(text):
    found = {}
    for match in NODE.finditer(text):
        found[match.group(1)] = found.get(match.group(1), 0) + 1
    return found


def check_contents(name, text):
    """What is wrong with the file's text, or an empty list."""
    faults = []
    if not text.startswith(HEADER) or not text.endswith('\n#EOF\n'):
        faults.append('no header or no "#EOF" at the end')
    if name not in EXPECTED:
        return faults
    counts, descriptions = EXPECTED[name]
    # The VL Light Cube line comes twice: both must hold the expected count.
    trailer = {}
    for kind, value in COUNT.findall(text):
        trailer.setdefault(kind, []).append(int(value))
    for kind in KINDS:
        wanted = counts.get(kind, 0)
        if any(v != wanted for v in trailer.get(kind, [None])):
            faults.append(f'#{kind}: {trailer.get(kind)} where {wanted} was expected')
    found = re.findall(r'description\t"([^"]*)"', text)
    if found != descriptions:
        faults.append(f'Viewpoints {found} where {descriptions} were expected')
    first_shape = text.find('Shape {')
    if first_shape >= 0 and text.rfind('Viewpoint {', 0, len(text)) > first_shape:
        faults.append('a Viewpoint after the first Shape')
    return faults


files = sorted(f for folder in sys.argv[1:] for f in glob.glob(os.path.join(folder, '*.wrl')))
if not files:
    print('no VRML files in', sys.argv[1:])
    sys.exit(1)
failed = False
for path in files:
    name = os.path.basename(path)
    text = open(path, encoding='utf-8').read()
    faults = ([] if text == '' else ['written']) if name in UNTOUCHED else check_contents(name, text)
    for fault in faults:
        print(f'{name}: {fault}')
    failed = failed or bool(faults)
if not shutil.which('tovrmlx3d'):
    print('tovrmlx3d (view3dscene) is not installed: the files were not read back')
    sys.exit(1 if failed else 77)
for path in files:
    name = os.path.basename(path)
    if name in UNTOUCHED:
        continue
    text = open(path, encoding='utf-8').read()
    run = subprocess.run(['tovrmlx3d', path], capture_output=True, text=True)
    converted = node_counts(run.stdout)
    if run.returncode != 0 or run.stderr.strip() or converted != node_counts(text):
        failed = True
        print(f'{name}: status {run.returncode}, written {node_counts(text)}, read {converted}')
        print(run.stderr)
    else:
        print(f'{name}: {converted}')
sys.exit(1 if failed else 0)
