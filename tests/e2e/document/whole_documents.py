"""Documents the program wrote that read whole are opened whole, however their last record ends:
each document fixture of these tests (document/ and editing/) holding objects (one of them every
kind of object in a group without a name, whose record ends "Name: "), given

  without the line end of its last line: it opens with every object, and alert 4024 says that its
      last line has no line end and names the object that line belongs to (a value cut with its
      line end cannot be told from a whole one), the document kept as read;
  without its last object's "numOpenings:" line (what may follow it kept): it opens with every
      object and says nothing;

and Revert to Saved onto each, after a change, reads the file again the same way (the same alert,
or none). Each is then saved, as is the fixture opened whole in the same run: both give the same
text but for the path line. A fixture without objects (plan.vl) lacking its last line end is told
the same way, without an object to name.

Arguments: the program, a working folder (made afresh)."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = [os.path.join(HERE, name) for name in ('every_kind.vl', 'nameless_group.vl', 'plan.vl')] + sorted(
    os.path.join(HERE, '..', 'editing', name) for name in os.listdir(os.path.join(HERE, '..', 'editing'))
    if name.endswith('.vl'))
RECORD = re.compile(r'^(Cube|Polyline|Extrusion|Polyhedron|Group):$', re.M)
KINDS = {'Cube': 'block', 'Polyline': 'polyline', 'Extrusion': 'extrusion', 'Polyhedron': 'polyhedron',
         'Group': 'group'}


def front_title(text, name):
    """The title of the document's window: its name and its current phase's."""
    current = re.search(r'^CurrPhase: (\d+)$', text, re.M).group(1)
    phase = re.search(r'^Phase: (.*)\n' + current + r' ', text, re.M).group(1)
    return f'{name} - {phase}'


def last_object(text):
    """How the notice names the object of the last line: 'object N (a block)', or None."""
    records = list(RECORD.finditer(text))
    if not records:
        return None
    last = records[-1]
    body = text[last.end():]
    kind = KINDS[last.group(1)]
    faces = re.search(r'^numFaces: (\d+)$', body, re.M)
    if kind == 'polyline' and faces and int(faces.group(1)) > 2:
        kind = 'extrusion'  # as the reader makes it
    names = re.findall(r'^Name:[ \t]*(.*)$', body, re.M)
    name = names[-1] if names else ''
    shown = f'the {kind} “{name}”' if name else ('an ' if kind[0] == 'e' else 'a ') + kind
    return f'object {len(records)} ({shown})'


def variants(text):
    """The fixture's variants: (suffix, text, alert text after the file's name or None)."""
    made = []
    where = last_object(text)
    of = f', in the record of {where},' if where else ''
    made.append(('unended', text[:-1],
                 f'may be incomplete: its last line{of} has no line end, so the file may have been cut inside '
                 'that line. Saving the document replaces the file with what was read.'))
    records = list(RECORD.finditer(text))
    openings = text.rfind('\nnumOpenings: 0\n')
    if records and records[-1].group(1) != 'Group' and openings > records[-1].start():
        made.append(('without-openings', text[:openings + 1] + text[openings + 16:], None))
    return made


def run_case(program, work, fixture, suffix, text, notice):
    """Runs one variant beside its whole fixture; a failure's description, or None."""
    folder = os.path.join(work, os.path.basename(fixture)[:-3] + '-' + suffix)
    config = os.path.join(folder, 'config')
    os.makedirs(config)
    whole_text = open(fixture, encoding='mac_roman', newline='').read()
    shutil.copy(fixture, os.path.join(folder, 'whole.vl'))
    with open(os.path.join(folder, 'cut.vl'), 'w', encoding='mac_roman', newline='') as out:
        out.write(text)
    told = [f'alert 4024 "“cut.vl” {notice}" -> 1'] if notice else []
    expect = '\nexpect alert 4024' if notice else ''
    script = (f'expect front "{front_title(whole_text, "cut.vl")}"{expect}\n'
              'command 4104\nkey a cmd\ntype 12\nkey return\n'
              f'command 7\nexpect command 7{expect}\n'
              f'expect front "{front_title(whole_text, "cut.vl")}"\n'
              'answer putfile cut-read.vl\ncommand 6\n'
              f'expect front "{front_title(whole_text, "cut-read.vl")}"\n'
              'command 4\n'
              f'expect front "{front_title(whole_text, "whole.vl")}"\n'
              'answer putfile whole-read.vl\ncommand 6\n'
              'expect same whole-read.vl cut-read.vl but line 2\n')
    with open(os.path.join(folder, 'case.vls'), 'w') as out:
        out.write(script)
    run = subprocess.run([program, '--headless', 'case.vls', 'whole.vl', 'cut.vl'], cwd=folder,
                         env=dict(os.environ, XDG_CONFIG_HOME=config), capture_output=True, text=True, timeout=600)
    said = [line for line in run.stderr.splitlines() if line.startswith('alert ')]
    problems = []
    if run.returncode != 0:
        problems.append(f'the program ended with {run.returncode}')
    if said != told * 2:
        problems.append('the alerts were\n  ' + '\n  '.join(said) + '\nnot\n  ' + '\n  '.join(told * 2))
    if problems:
        return f'{os.path.basename(fixture)} {suffix}: ' + '\n'.join(problems) + '\n' + run.stderr
    return None


def main(argv):
    if len(argv) != 3:
        return 'usage: whole_documents.py PROGRAM WORK'
    program, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures, cases = [], 0
    for fixture in FIXTURES:
        text = open(fixture, encoding='mac_roman', newline='').read()
        for suffix, cut, notice in variants(text):
            cases += 1
            failure = run_case(program, work, fixture, suffix, cut, notice)
            print(f'{os.path.basename(fixture)} {suffix}: ' + ('failed' if failure else 'opened whole'))
            if failure:
                failures.append(failure)
    if failures:
        return '\n\n'.join(failures)
    print(f'{cases} documents opened and reverted whole')
    return 0


sys.exit(main(sys.argv))
