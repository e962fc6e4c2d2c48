#!/usr/bin/env python3
"""Sums a test run: the cases the GoogleTest programs wrote to their result files, and every test
ctest ran (test programs and scripts), from ctest's JUnit file.

    test_results.py RESULTS_FOLDER CTEST_JUNIT_FILE

Prints how many cases ran, passed, were skipped and failed, naming each failed case with its file
and line; then names each test that failed (a program that died before writing its cases'
results, a script) with the last line it wrote, and each test ctest did not run (a program not
found) with ctest's reason; and closes with the line of the tests: how many passed, were skipped
(a test that skipped itself, or one disabled) and failed. Exits 1 when a case or a test failed, or when ctest's results cannot be
read, 0 otherwise.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def first_line(text):
    lines = (text or "").strip().splitlines()
    return lines[0] if lines else ""


def sum_cases(folder):
    """The GoogleTest cases: (cases, programs, passed, skipped, failed lines)."""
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
                failed.append(f"{case.get('classname')}.{case.get('name')} ({where}): "
                              f"{first_line(failure.get('message'))}")
                break
    return ran + skipped, len(files), ran - len(failed), skipped, failed


# ctest's words for a test that skipped itself (its skip return code, or output matching its skip
# expression). Any other test ctest did not run (a program not found, a required file missing, a
# fixture that failed) counts as failed, as ctest itself counts it.
SKIPPED_BY_ITSELF = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")


def reason_of(test, failure):
    """ctest's reason for a failed test where it gives one, else the last line the test wrote
    (a script's own words on why it failed)."""
    reason = first_line(failure.get("message") if failure is not None else "")
    if not reason:
        output = (test.findtext("system-out") or "").strip().splitlines()
        reason = output[-1].strip() if output else "failed without a word"
    return reason if len(reason) <= 200 else reason[:197] + "..."


def sum_tests(path):
    """Every test ctest ran: (tests, passed, skipped, failed lines), or None when unreadable."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        print(f"test results: ctest's results {path} cannot be read: {error}", file=sys.stderr)
        return None
    passed = skipped = 0
    failed = []
    for test in root.iter("testcase"):
        failure = test.find("failure")
        skip = test.find("skipped")
        if failure is not None or test.get("status") == "fail":
            failed.append(f"{test.get('name')}: {reason_of(test, failure)}")
        elif test.get("status") == "disabled":
            skipped += 1
        elif skip is not None or test.get("status") == "notrun":
            if skip is not None and skip.get("message", "").startswith(SKIPPED_BY_ITSELF):
                skipped += 1
            else:
                failed.append(f"{test.get('name')}: not run: {reason_of(test, skip)}")
        else:
            passed += 1
    return passed + skipped + len(failed), passed, skipped, failed


def main(folder, junit):
    cases, programs, passed, skipped, failed = sum_cases(folder)
    print(f"test results: {cases} cases in {programs} test processes: "
          f"{passed} passed, {skipped} skipped, {len(failed)} failed")
    for line in failed:
        print(f"  FAILED {line}")
    tests = sum_tests(junit)
    if tests is None:
        return 1
    count, passed, skipped, failed_tests = tests
    for line in failed_tests:
        print(f"  FAILED test {line}")
    print(f"test results: {count} tests (test programs and scripts): "
          f"{passed} passed, {skipped} skipped, {len(failed_tests)} failed")
    return 1 if failed or failed_tests else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
