"""Reads the VRML files an export script wrote (every .wrl file of its working folder) with an
independent VRML reader, tovrmlx3d: each is read without a warning or an error, and its
conversion holds as many Shape, IndexedFaceSet, IndexedLineSet, PixelTexture and Viewpoint nodes
as the file defines. Exit 77 (skipped) when the reader is not installed."""
import glob
import os
import re
import shutil
import subprocess
import sys

if not shutil.which('tovrmlx3d'):
    print('tovrmlx3d (view3dscene) is not installed')
    sys.exit(77)

NODE = re.compile(r'\b(Shape|IndexedFaceSet|IndexedLineSet|PixelTexture|Viewpoint) \{')


def counts(text):
    found = {}
    for match in NODE.finditer(text):
        found[match.group(1)] = found.get(match.group(1), 0) + 1
    return found


work = sys.argv[1]
files = sorted(glob.glob(os.path.join(work, '*.wrl')))
if not files:
    print('no VRML files in', work)
    sys.exit(1)
failed = False
for path in files:
    text = open(path, encoding='utf-8').read()
    run = subprocess.run(['tovrmlx3d', path], capture_output=True, text=True)
    converted = counts(run.stdout)
    if run.returncode != 0 or run.stderr.strip() or converted != counts(text):
        failed = True
        print(f'{os.path.basename(path)}: status {run.returncode}, written {counts(text)}, read {converted}')
        print(run.stderr)
    else:
        print(f'{os.path.basename(path)}: {converted}')
sys.exit(1 if failed else 0)
