"""Runs test programs that save drawings with VL_WRITTEN_DRAWINGS set, so that every file a save
completes is kept (WrittenDrawings.cpp), then has other programs read every one: each ASCII DXF
file of every version by ezdxf's recover.readfile (a binary one by ezdxf.readfile, as recover reads
text only), whose loading and audit must find no error, and each AC1012/AC1014 DWG file by the DWG
peers of the build tree: the first must read it whole, the second at least its header, classes,
tables, blocks and entities (it gives up on the IMAGEDEF object, reading it as a table entry with
one handle more than the object holds). Fixes the audit makes are listed; a fix that is not one
the file's own layout calls for (FIXES below) fails the check. Skips (77) without ezdxf; a DWG peer
that is not installed is skipped.

Run as: written_drawings.py <peers folder> <script folder> <test program>..."""
import json
import os
import re
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print('python3-ezdxf is not installed')
    sys.exit(77)

peers, scripts, programs = sys.argv[1], sys.argv[2], sys.argv[3:]

# Fixes of the audit that the layout of what we write calls for, each with why.
# Each: the fix's message, the versions it may be made for (the kept file's name holds the
# version), why.
FIXES = [
    (r'^Fixed invalid owner handle in (DICTIONARY|MLINESTYLE|DICTIONARYVAR)\(#[0-9A-F]+\)$', r'AC101[24]',
     'the OBJECTS section writes dictionaries, multiline styles and dictionary variables without an owner (330)'),
    (r'^Removed entry "[^"]*" with invalid handle in DICTIONARY\(#[0-9A-F]+\)$', r'AC1012',
     'AC1012 files leave out the objects of the classes AC1014 brought, the dictionaries keep their entries'),
]
# The errors after which the second DWG peer has read every section but the objects.
OBJECTS_ONLY = (0, 12)

failures = []
with tempfile.TemporaryDirectory() as kept:
    env = dict(os.environ, VL_WRITTEN_DRAWINGS=kept)
    for program in programs:
        run = subprocess.run([program, '--gtest_brief=1'], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            failures.append(f'{os.path.basename(program)} failed:\n{run.stdout[-4000:]}')
    names = sorted(os.listdir(kept))
    dxf = [n for n in names if n.endswith('.dxf')]
    dwg = [n for n in names if n.endswith('.dwg')]
    print(f'{len(dxf)} DXF and {len(dwg)} DWG files written')

    fixes = 0
    for name in dxf:
        path = os.path.join(kept, name)
        try:
            with open(path, 'rb') as f:
                binary = f.read(18) == b'AutoCAD Binary DXF'
            if binary:
                doc, loading = ezdxf.readfile(path), None
            else:
                doc, loading = recover.readfile(path)
            audit = doc.audit()
        except Exception as error:  # the reader gave up on the file
            failures.append(f'{name}: not read: {error}')
            continue
        for label, auditor in (('loading', loading), ('audit', audit)):
            if auditor is None:
                continue
            for error in auditor.errors:
                failures.append(f'{name}: {label} error: {error.message}')
            for fix in auditor.fixes:
                fixes += 1
                allowed = [why for pattern, versions, why in FIXES
                           if re.search(pattern, fix.message) and re.search(r'\.' + versions + r'\.', name)]
                print(f'{name}: {label} fix: {fix.message}' + (f' ({allowed[0]})' if allowed else ''))
                if not allowed:
                    failures.append(f'{name}: {label} fix not called for: {fix.message}')
    print(f'{fixes} fixes')

    later = []
    for name in dwg:
        with open(os.path.join(kept, name), 'rb') as f:
            if f.read(6) in (b'AC1012', b'AC1014'):
                later.append(name)
    print(f'{len(later)} AC1012/AC1014 DWG files')
    for script, package, whole in (
            ('dwg_peer.mjs', 'libredwg-web', lambda r: r.get('opened')),
            ('dwg_peer_dxfrw.mjs', 'libdxfrw-web', lambda r: r.get('error') in OBJECTS_ONLY and r.get('layers'))):
        if not os.path.exists(os.path.join(peers, 'node_modules', '@mlightcad', package, 'package.json')):
            print(f'{package} is not installed (the dwg_peer target): its reading is skipped')
            continue
        for start in range(0, len(later), 50):
            batch = later[start:start + 50]
            run = subprocess.run(['node', os.path.join(scripts, script), peers] +
                                 [os.path.join(kept, n) for n in batch],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            lines = [l for l in run.stdout.splitlines() if l.startswith('{')]
            if run.returncode != 0 or len(lines) != len(batch):
                failures.append(f'{package} stopped in {batch}')
                continue
            for name, line in zip(batch, lines):
                if not whole(json.loads(line)):
                    failures.append(f'{name}: {package} cannot read it: {line}')

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
