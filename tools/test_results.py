#!/usr/bin/env python3
"""Sums what the GoogleTest programs of a test run wrote to their result files.

    test_results.py RESULTS_FOLDER

Prints how many cases ran, passed, were skipped and failed, and names each failed case with its
file and line, so that a run of whole programs still says which case failed. Exits 1 when a case
failed, 0 otherwise (a program that died before writing its results is ctest's to report).
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def main(folder):
    ran = skipped = 0
    failed = []
    files = sorted(glob.glob(os.path.join(folder, "*.xml")))
    for path in files:
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as error:
            print(f"test results: {path} cannot be read: {error}", file=sys.stderr)
            continue
        for case in root.iter("testcase"):
            if case.get("status") != "run":
                continue
            if case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped += 1
                continue
            ran += 1
            for failure in case.iter("failure"):
                where = f"{case.get('file', '?')}:{case.get('line', '?')}"
                message = (failure.get("message") or "").splitlines()
                failed.append(f"{case.get('classname')}.{case.get('name')} ({where}): "
                              f"{message[0] if message else ''}")
                break
    print(f"test results: {ran + skipped} cases in {len(files)} test processes: "
          f"{ran - len(failed)} passed, {skipped} skipped, {len(failed)} failed")
    for line in failed:
        print(f"  FAILED {line}")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
