#!/usr/bin/env python3
"""Checks that every source compiles on its own, with what it includes itself.

Unity batches hide a header a source uses but does not include: another source of the batch brings
it in. This pass takes each command of a build tree configured without unity batches (the `alone`
preset) and has the compiler check the source's syntax alone: no code is made, so it costs a
fraction of a build. The shared precompiled header of standard and GoogleTest headers stays, as in
every build with clang; --no-pch drops it too, as a build without precompiled headers (GCC's) has
it, at about twice the cost.

    tools/compile_alone.py BUILD_DIR [-j JOBS] [--no-pch]

Prints each source that does not compile alone with the compiler's words, and exits 1 if any."""
import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Flags that take the next word as their value and only name outputs.
OUTPUT_FLAGS = {"-o", "-MT", "-MF", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD"}


def syntax_only(arguments, keep_pch):
    """The compile command without its outputs (and its precompiled header unless kept), checking
    syntax only."""
    kept = []
    words = iter(arguments)
    for word in words:
        if word in OUTPUT_FLAGS:
            next(words, None)
        elif word in DROPPED or (word == "-Winvalid-pch" and not keep_pch):
            continue
        elif word == "-Xclang" and not keep_pch:
            value = next(words, "")
            if value in ("-include-pch", "-include"):
                # "-Xclang -include-pch -Xclang FILE": the file comes behind a second -Xclang.
                next(words, None)
                next(words, None)
            else:
                kept += [word, value]
        elif word.startswith("-include") and "cmake_pch" in word and not keep_pch:
            continue
        else:
            kept.append(word)
    return kept + ["-fsyntax-only"]


def check(entry, keep_pch):
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    done = subprocess.run(syntax_only(arguments, keep_pch), cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stdout + done.stderr


def sources(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    build = os.path.realpath(build_dir)
    seen = set()
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        # Files the build makes (precompiled-header donors, unity batches, generated sources) are
        # not ours to check; a source built by several targets is checked once.
        if path.startswith(build + os.sep) or path in seen:
            continue
        seen.add(path)
        yield entry


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--no-pch", action="store_true", help="drop the shared precompiled header too")
    args = parser.parse_args()
    entries = list(sources(args.build_dir))
    failed = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for path, status, words in pool.map(lambda e: check(e, not args.no_pch), entries):
            if status != 0:
                failed += 1
                print(f"compile_alone: {path} does not compile on its own:\n{words}", file=sys.stderr)
    print(f"compile_alone: {len(entries) - failed} of {len(entries)} sources compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
