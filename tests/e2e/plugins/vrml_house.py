"""A house (four walls, three windows cut through two of them, a roof, one wall of a picture
material) made into a scene and exported twice by the program without a screen: the program ends
as the script says, both files are the same (the same names for the shared texture), the file
holds the picture, a Viewpoint for the scene's view and one for the saved view, a trimesh for each
of the five objects and no errors, and an independent VRML reader (tovrmlx3d) reads it with the
same node counts; that part is skipped (exit 77) when the reader is not installed.

Arguments: the program, the build's plug-in folder, a working folder (made afresh). The
configuration folder is made inside it with the picture in its "Textures" folder, which the
script runner's set-up lines cannot give."""
import os
import re
import shutil
import subprocess
import sys

program, plugins, work = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
here = os.path.dirname(os.path.abspath(__file__))
config = os.path.join(work, 'config')
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(config, 'velmora', 'Textures'))
os.makedirs(os.path.join(work, 'data', 'VL Plug-ins'))
shutil.copy(os.path.join(plugins, 'VRML Export'), os.path.join(work, 'data', 'VL Plug-ins'))
# Any picture of the image library's formats serves as the brick texture.
shutil.copy(os.path.join(here, '..', '..', 'plugins', 'vrml', 'golden', 'vrml-progress-50.png'),
            os.path.join(config, 'velmora', 'Textures', 'house-brick.png'))
shutil.copy(os.path.join(here, 'vrml_house.vl'), work)
with open(os.path.join(work, 'house.vls'), 'w') as script:
    script.write('expect front "vrml_house.vl - Site"\n'
                 'command 10003\n'
                 'expect front "vrml_house.vl - 3D"\n'
                 'answer putfile house.wrl\n'
                 'command 100001\n'
                 'answer putfile house-again.wrl\n'
                 'command 100001\n'
                 'expect same house.wrl house-again.wrl\n'
                 'expect beeps 0\n'
                 'answer alert 151 2\n')
env = dict(os.environ, XDG_CONFIG_HOME=config, VELMORA_DATA_DIR=os.path.join(work, 'data'))
run = subprocess.run([program, '--headless', 'house.vls', 'vrml_house.vl'], cwd=work, env=env,
                     capture_output=True, text=True, timeout=600)
print(run.stderr)
if run.returncode != 0:
    print('the program ended with', run.returncode)
    sys.exit(1)

text = open(os.path.join(work, 'house.wrl'), encoding='utf-8').read()
faults = []
trailer = dict((k, int(v)) for k, v in re.findall(r'^#([A-Za-z ]+): (\d+)\.$', text, re.M))
if trailer.get('Trimeshes') != 5 or trailer.get('Errors') != 0:
    faults.append(f'trailer {trailer}: 5 trimeshes and no errors were expected')
if re.findall(r'description\t"([^"]*)"', text) != ['Working View', 'From the garden']:
    faults.append('the Viewpoints are not the scene\'s view and "From the garden"')
if len(re.findall(r'DEF NODE\d+ PixelTexture \{', text)) != 1:
    faults.append('the brick picture is not defined once')
for fault in faults:
    print('house.wrl:', fault)
if faults:
    sys.exit(1)

if not shutil.which('tovrmlx3d'):
    print('tovrmlx3d (view3dscene) is not installed: the file was not read back')
    sys.exit(77)
NODE = re.compile(r'\b(Shape|IndexedFaceSet|IndexedLineSet|PixelTexture|Viewpoint) \{')


def counts(vrml):
    found = {}
    for match in NODE.finditer(vrml):
        found[match.group(1)] = found.get(match.group(1), 0) + 1
    return found


read = subprocess.run(['tovrmlx3d', os.path.join(work, 'house.wrl')], capture_output=True, text=True)
print('written', counts(text), 'read', counts(read.stdout))
if read.returncode != 0 or read.stderr.strip() or counts(read.stdout) != counts(text):
    print(read.stderr)
    sys.exit(1)
