"""Writings raced by another process without any tool in the program, as a user who may rename
files in the folder could race them: a watcher of the folder (inotify) waits for the writing's
temporary file to be closed after writing, which tells it that the file is about to be put in
place, and at once renames a file of its own to the temporary file's name. Each writing, run
many times, ends in one of two ways: done, its own file at the name and no alert; or refused in one
alert naming the file and why, the old file at the name. Never with the planted file at the name.

Arguments: PROGRAM WORK (a working folder, made afresh)."""
import ctypes
import os
import shutil
import struct
import subprocess
import threading

from writing_runs import OPENED, SITE_OPENED, alerts, check, finish, read, start

here = os.path.dirname(os.path.abspath(__file__))
program, work = start()
MODEL = os.path.join(here, '..', 'exchange', 'model.vl')
SITE = os.path.join(here, '..', 'plugins', 'shadow-site.3dmf')
OLD = b'old\n'
PLANTED = b'planted\n'
RUNS = 20

# (what, the file opened, the script, the name written)
CASES = [
    ('the walk-through movie', MODEL,
     OPENED + 'expect dialog 1072\nanswer putfile proj/walk.mov\ncommand 6015\nexpect dialog 1028\nclick item 1\n',
     'walk.mov'),
    ('the ratio report', SITE, SITE_OPENED + 'answer putfile proj/bairitsu.txt\ncommand 100004\n', 'bairitsu.txt'),
]

IN_CLOSE_WRITE = 0x8
libc = ctypes.CDLL(None, use_errno=True)


class Watcher(threading.Thread):
    """Renames `planted` to the name of the first temporary file of `prefix` closed after writing
    in `folder`; `took` tells whether it did."""

    def __init__(self, folder, prefix, planted):
        super().__init__(daemon=True)
        self.folder, self.prefix, self.planted = folder, prefix, planted
        self.took = False
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), 'inotify')

    def run(self):
        while not self.took:
            try:
                events = os.read(self.fd, 65536)
            except OSError:
                return
            at = 0
            while at < len(events):
                _, mask, _, size = struct.unpack_from('iIII', events, at)
                name = events[at + 16:at + 16 + size].rstrip(b'\0').decode(errors='replace')
                at += 16 + size
                if mask & IN_CLOSE_WRITE and name.startswith(self.prefix) and not self.took:
                    try:
                        os.rename(self.planted, os.path.join(self.folder, name))
                        self.took = True
                    except OSError:
                        pass

    def stop(self):
        os.close(self.fd)


for what, given, text, name in CASES:
    done = refused = raced = 0
    for run in range(RUNS):
        folder = os.path.join(work, f'{what.replace(" ", "-")}-{run}')
        proj = os.path.join(folder, 'proj')
        os.makedirs(proj)
        shutil.copy(given, folder)
        with open(os.path.join(proj, name), 'wb') as out:
            out.write(OLD)
        planted = os.path.join(folder, 'planted')
        with open(planted, 'wb') as out:
            out.write(PLANTED)
        with open(os.path.join(folder, 'run.vls'), 'w') as out:
            out.write(text + 'answer alert 151 2\n' * 3)
        watcher = Watcher(proj, f'.{name}.tmp-', planted)
        watcher.start()
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'config'), ASAN_OPTIONS='detect_leaks=0')
        try:
            ran = subprocess.run([program, '--headless', 'run.vls', os.path.basename(given)], cwd=folder, env=env,
                                 capture_output=True, text=True, timeout=300)
        finally:
            watcher.stop()
        log = '\n'.join(line for line in ran.stderr.splitlines() if 'Progress' not in line)
        label = f'{what}, run {run + 1}'
        check(ran.returncode == 0, f'{label}: the program ended with {ran.returncode}:\n{log[-2000:]}')
        shown = alerts(log)
        written = read(os.path.join(proj, name))
        raced += watcher.took
        check(written != PLANTED, f'{label}: the planted file took the name {name}, alerts {shown}')
        if not shown:
            done += 1
            check(written not in (None, OLD, PLANTED), f'{label}: no alert, and {name} is not the file written')
        else:
            refused += 1
            text_shown = shown[0][1]
            check(len(shown) == 1 and text_shown.count(f'“{name}”') == 1
                  and 'replaced while it was written' in text_shown,
                  f'{label}: the alerts do not name {name} once and say why: {shown}')
            check(written == OLD, f'{label}: refused, and {name} is not the old file')
    print(f'{what}: {RUNS} runs, the watcher renamed its file in {raced}; {done} done, {refused} refused')
    check(raced > 0, f'{what}: the watcher never took the temporary file\'s name: no race was run')

finish()
