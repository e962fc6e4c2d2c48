"""What the writing scripts of this folder share: their arguments (the program and a working
folder, made afresh), the faults a script finds, and the alerts a run's log shows."""
import os
import re
import shutil
import sys

faults = []


def start():
    """The program and the working folder of the arguments (PROGRAM WORK), the folder made afresh."""
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return program, work


def check(condition, fault):
    if not condition:
        faults.append(fault)


def alerts(log):
    """The alerts in the log but the question of saving before quitting, in order: (number, their
    texts joined)."""
    return [(int(number), texts) for number, texts in re.findall(r'^alert (\d+) (.*?) -> \d+$', log, re.M | re.S)
            if number != '151']


def finish():
    """Prints the faults found and ends the script: 1 with faults, 0 without."""
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)
