"""Alerts whose words are what a case checks, as the program without a screen echoes them on
stderr (alert ID "its text, the substitution texts put in" -> answer): each case makes its files,
runs the program on a script, and finds every alert line it expects, word for word.

  layers_past_phases  a drawing of 40,000 lines, each on a layer of its own (written here, not
                      kept), imported into a new document: the document has phase numbers for the
                      first 32,763 layers; the notice says how many layers went to which phase.
  material_unit       a material preference file whose texture line gives the unit "inches",
                      which the texture unit table does not have: the alert names the line, the
                      field and the value.
  records_past_the_bound  Import Text Records of a text of 300,000 blocks (written here, not kept),
                      more objects than one import makes: refused at once, naming the file and
                      the bound.
  groups_too_deep     a document whose group nests as deep as a document may (1,022 levels),
                      opened, everything selected and grouped: the alert names the bound.
  record_not_perspective  Record in the walk-through editor of a scene made from an axonometric
                      view: the alert names the view and Views > Perspective.
  record_ended_by_the_plan  a recording in the walk-through editor of a scene in perspective, the
                      scene then switched to its plan: the recording ends and the alert names the
                      plan and Views > Perspective.
  shadow_times_empty  the shadow times of a site whose regulation area lies nearer to it than the
                      regulation distances: the file is written empty and the notice says why.
  shadow_times_role_missing  the shadow times of a scene without a building, twice: the first
                      activation of the plug-in says the building is missing, and the notice after
                      the empty file does not say it again; the second export's notice does.

Arguments: the program, a working folder (made afresh), the case. With --files CASE FOLDER only
the case's files are written into FOLDER (the configuration's into FOLDER/config), for the same
steps in the real window (../window/NoticesInWindow.sh)."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scenes'))
from model_documents import block, grouped  # noqa: E402


def layers_past_phases(work, config):
    """Writes the drawing; answers the script and the alert lines expected."""
    layers = 40000
    with open(os.path.join(work, 'layers.dxf'), 'w') as out:
        out.write('0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n'
                  f'0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n{layers + 1}\n'
                  '0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n')
        for i in range(layers):
            out.write(f'0\nLAYER\n2\nL{i}\n70\n0\n62\n7\n6\nCONTINUOUS\n')
        out.write('0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n')
        for i in range(layers):
            out.write(f'0\nLINE\n8\nL{i}\n10\n{i % 200}\n20\n{i // 200}\n11\n{i % 200}.5\n21\n{i // 200}\n')
        out.write('0\nENDSEC\n0\nEOF\n')
    script = ('expect front "Untitled - Existing"\n'
              'answer getfile layers.dxf\n'
              'menu "File" "Import DWG/DXF…"\n'
              'expect alert 4021\n'
              'answer alert 151 2\n')
    # A new document's phases end at number 4: the layers L0 to L32762 take 5 to 32,767, and the
    # other 7,237 go to the first phase.
    return script, ['alert 4021 "“layers.dxf” was imported. The entities of 7,237 layers went to the first '
                    'phase, “Existing”: a document has no more than 32,767 phases." -> 1']


def material_unit(work, config):
    """Writes the preference file; answers the script and the alert lines expected."""
    textures = os.path.join(config, 'velmora', 'Textures')
    os.makedirs(textures, exist_ok=True)
    with open(os.path.join(textures, 'VL Material Prefs'), 'w') as out:
        out.write('# VL Material Prefs\n// comment\n'
                  'Brick\tProperties\t0.65\t0.3\t0.22\t1\t0.05\t\n'
                  '\n'
                  '"Roof Tiles"\tTiled_Texture\troof.pict\t1\t0.2\t2\t24\tinches\n'
                  'Bulb\tPoint_Light\t1\t1\t1\t1\tkQ3AttenuationTypeNone\t\n')
    script = 'expect alert 4012\n'
    return script, ['alert 4012 "The “VL Material Prefs” file could not be read past line 5. The texture unit '
                    '“inches” of the material “Roof Tiles” is not a unit name the file reads (mm, cm, ", in, \', feet, '
                    'ft, kfeet, kmeters, m, meters, km, mi). The materials before it are kept." -> 1']


def records_past_the_bound(work, config):
    """Writes the text records; answers the script and the alert lines expected."""
    with open(os.path.join(work, 'blocks.txt'), 'w') as out:
        out.write('0 1.0 A 2.0 B\n0 1.0\n0 0.0\n0 1 2\n')
        for i in range(300000):
            x, y = i % 1000 * 12, i // 1000 * 12
            out.write(f'Block 1 2 3\n1\n{x} {y} 0 8\n{x + 10} {y} 0 8\n2\n{x + 10} {y + 1} 0 8\n{x} {y + 1} 0 8\n')
    script = ('expect front "Untitled - Existing"\n'
              'answer getfile blocks.txt\n'
              'command 2100\n'
              'expect alert 4020\n'
              'answer alert 151 2\n')
    return script, ['alert 4020 "Velmora could not complete the operation because Velmora was unable to read the '
                    'file. “blocks.txt”: The text file makes more than 250,000 objects, the most one import makes. '
                    'Nothing was imported." -> 1']


def groups_too_deep(work, config):
    """Writes the document; answers the script and the alert lines expected."""
    deepest = 1022  # the scene library's 1,024 levels less the scene's own two
    with open(os.path.join(work, 'nested.vl'), 'w') as out:
        out.write('4\n//\tnested\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n' + block('core', 0, 4) +
                  grouped(1, deepest))
    script = ('answer getfile nested.vl\n'
              'command 3\n'
              'expect front "nested.vl - Site"\n'
              'command 23\n'
              'command 5005\n'
              'expect alert 2011\n'
              'answer alert 151 2\n')
    return script, [f'alert 2011 "The objects were not grouped: groups are nested more than {deepest} levels deep."'
                    ' -> 1']


def record_not_perspective(work, config):
    """A scene made from an axonometric view, whose camera cannot be a key frame: Record is refused
    in words that name the view and what to choose. Answers the script and the alert line."""
    script = ('expect front "Untitled - Existing"\n'
              'menu "Views" "Axonometric"\n'
              'menu "Windows" "New 3D Scene Window"\n'
              'expect front "Untitled - 3D"\n'
              'menu "Views" "Walkthrough…"\n'
              # Record, in the editor's window (its content at 100, 100)
              'click 135 322\n'
              'expect alert 6030\n'
              'answer alert 151 2\n')
    return script, ['alert 6030 "Record takes key frames from a perspective view only, and the scene shows an '
                    'axonometric view. Choose Views > Perspective in the scene window, then Record." -> 1']


def record_ended_by_the_plan(work, config):
    """A recording in a scene in perspective; Views > Plan ends it in the words of Record's refusal.
    Answers the script and the alert line."""
    script = ('expect front "Untitled - Existing"\n'
              'menu "Windows" "New 3D Scene Window"\n'
              'expect front "Untitled - 3D"\n'
              'menu "Views" "Walkthrough…"\n'
              # Record, in the editor's window (its content at 100, 100), and a step
              'click 135 322\n'
              'key up\n'
              'menu "Views" "Plan"\n'
              'expect alert 6030\n'
              'answer alert 151 2\n')
    return script, ['alert 6030 "Record takes key frames from a perspective view only, and the scene shows the plan. '
                    'Choose Views > Perspective in the scene window, then Record." -> 1']


def shadow_times_empty(work, config):
    """The roles' materials in the preference file; a building, its site and a regulation area drawn
    20 pixels (3 feet) outside the site, nearer than the regulation distances (5 and 10 feet): the
    shadow times are written, empty, and a notice says why. Answers the script and the alert line."""
    textures = os.path.join(config, 'velmora', 'Textures')
    os.makedirs(textures, exist_ok=True)
    with open(os.path.join(textures, 'VL Material Prefs'), 'w') as out:
        for role in ('UMB_Building', 'UMB_Site', 'UMB_Area1'):
            out.write(f'{role}\tProperties\t1.0\t1.0\t0.8\t0.8\t0.8\n')
    open(os.path.join(work, 'empty.txt'), 'w').close()
    outline = 'click 18 120\n{}expect front "Untitled - Existing"\n'
    corners = lambda l, t, r, b: ''.join(f'click {x} {y}\n' for x, y in ((l, t), (r, t), (r, b), (l, b), (l, t)))
    script = ('expect front "Untitled - Existing"\n'
              'menu "Views" "Plan"\n'
              'click 18 138\n'
              'drag 300 250 to 380 330 steps 8\n'
              'expect front "Untitled - Existing"\n'
              'choose 880 238 "UMB_Building"\n'
              'click 888 170\nkey a cmd\ntype 30\'\nkey return\n' +
              outline.format(corners(150, 100, 600, 500)) + 'choose 880 238 "UMB_Site"\n' +
              outline.format(corners(130, 80, 620, 520)) + 'choose 880 238 "UMB_Area1"\n'
              'menu "Windows" "New 3D Scene Window"\n'
              'expect front "Untitled - 3D"\n'
              'answer putfile shadows.txt\n'
              'menu "Views" "Analysis" "Export Shadow Times…"\n'
              'expect alert 7015\n'
              'expect same shadows.txt empty.txt\n'
              'answer alert 151 2\nanswer alert 151 2\n')
    return script, ['alert 7015 "“shadows.txt” was written and holds no check point. No check point lies in a '
                    'regulation area: check points lie on the perimeter lines at the regulation distances outside the '
                    'site (Regulation… in Shadow Settings…), and only those inside an area count." -> 1']


def shadow_times_role_missing(work, config):
    """A scene without a building (../plugins/shadow-empty.3dmf), its shadow times exported twice.
    Answers the script and the alert lines."""
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'plugins', 'shadow-empty.3dmf'), work)
    script = ('answer getfile shadow-empty.3dmf\n'
              'command 3\n'
              'expect front "shadow-empty.3dmf - 3D"\n'
              'answer putfile shadows.txt\n'
              'menu "Views" "Analysis" "Export Shadow Times…"\n'
              'expect alert 7014\n'
              'expect alert 7015\n'
              'answer putfile again.txt\n'
              'menu "Views" "Analysis" "Export Shadow Times…"\n'
              'expect alert 7015\n')
    missing = 'The model has no building: give the buildings the material “UMB_Building”.'
    return script, [f'alert 7014 "{missing}" -> 1',
                    'alert 7015 "“shadows.txt” was written and holds no check point." -> 1',
                    f'alert 7015 "“again.txt” was written and holds no check point. {missing}" -> 1']


CASES = {'layers_past_phases': layers_past_phases, 'material_unit': material_unit,
         'records_past_the_bound': records_past_the_bound, 'groups_too_deep': groups_too_deep,
         'record_not_perspective': record_not_perspective, 'record_ended_by_the_plan': record_ended_by_the_plan,
         'shadow_times_empty': shadow_times_empty, 'shadow_times_role_missing': shadow_times_role_missing}


def main(argv):
    if len(argv) == 4 and argv[1] == '--files' and argv[2] in CASES:
        work = os.path.abspath(argv[3])
        CASES[argv[2]](work, os.path.join(work, 'config'))
        return 0
    if len(argv) != 4 or argv[3] not in CASES:
        return 'usage: alert_texts.py PROGRAM WORK CASE, or alert_texts.py --files CASE FOLDER; cases: ' + \
            ', '.join(CASES)
    program, work, case = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    config = os.path.join(work, 'config')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(config)
    script, expected = CASES[case](work, config)
    with open(os.path.join(work, case + '.vls'), 'w') as out:
        out.write(script)
    run = subprocess.run([program, '--headless', case + '.vls'], cwd=work,
                         env=dict(os.environ, XDG_CONFIG_HOME=config), capture_output=True, text=True, timeout=1200)
    print(run.stderr)
    if run.returncode != 0:
        return f'the program ended with {run.returncode}'
    lines = run.stderr.splitlines()
    missing = [line for line in expected if line not in lines]
    if missing:
        return 'no alert said:\n' + '\n'.join(missing)
    return 0


sys.exit(main(sys.argv))
