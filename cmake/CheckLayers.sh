#!/usr/bin/env bash
# CheckLayers.sh ROOT MANIFEST: every include and every library link points down the layers.
#
# The manifest (written by Layers.cmake) names the folders of src/ in their order, ground first
# ("layer src/base"), and each library with its folder and the libraries it links directly
# ("lib vl_model src/model vl_base vl_paint ..."). Everything outside src/ (platform/, resources/,
# tests/support) lies below every layer and never reaches into src/. A file belongs to the
# longest layer folder that holds it (so src/paint/internal is src/paint); "src" itself holds only
# the files directly in it. A library's rooms are layers of their own, listed before its folder
# (src/views/pane before src/views), so a room includes only the rooms before it. A source file may include headers of its own layer and those below;
# a library may link libraries of layers below its own. Layers the manifest keeps apart ("apart
# src/a src/b ...": siblings over a shared layer below them) include and link none of each other,
# whatever their order. Headers are found by their names, as the one include root per library
# finds them, so a name that two folders share is refused too. Includes are read in both forms,
# as the preprocessor reads them (comments anywhere in the line and over its end, lines joined by
# a backslash): one in angle brackets is the project's own when the path it gives, its "." and
# ".." folders followed, ends the path of the project's header of that name (<sun/CRayTracer.h>,
# <../sun/CRayTracer.h>), and is checked as one in quotes is.
# Prints every fault and fails when there is any.
set -euo pipefail
root=$1
manifest=$(realpath "$2")
cd "$root"

# The includes of the files named, as the preprocessor reads them: "I FILE NAME" in quotes, "A FILE
# NAME" in angle brackets. Comments are blanks to it (also between "#" and "include" and the name,
# and over a line's end), a backslash at a line's end joins the next line, and a comment's opening
# inside a string or character literal opens none.
includes='
  FNR == 1 { logical = ""; commented = 0 }
  {
    line = $0
    # Most lines open no comment and continue none: nothing to take apart.
    if (!commented && logical == "" && index(line, "/*") == 0 && line !~ /\\$/) { Directive(line); next }
    while (line != "") {
      if (commented) {
        at = index(line, "*/")
        if (at == 0) { line = ""; break }
        line = substr(line, at + 2); commented = 0; logical = logical " "
        continue
      }
      c = substr(line, 1, 1); two = substr(line, 1, 2)
      if (two == "/*") { commented = 1; line = substr(line, 3); continue }
      if (two == "//") { line = ""; break }
      if (c == "\"" || c == "\047") {
        # A literal, its escapes taken as they stand, to its closing quote or the line'"'"'s end.
        n = length(line); i = 2
        while (i <= n && substr(line, i, 1) != c) i += substr(line, i, 1) == "\\" ? 2 : 1
        logical = logical substr(line, 1, i); line = substr(line, i + 1)
        continue
      }
      logical = logical c; line = substr(line, 2)
    }
    if (commented) next
    if (logical ~ /\\$/) { logical = substr(logical, 1, length(logical) - 1); next }
    Directive(logical); logical = ""
  }
  function Directive(text) {
    if (!match(text, /^[ \t]*#[ \t]*include[ \t]*("[^"]+"|<[^>]+>)/)) return
    text = substr(text, RSTART, RLENGTH)
    if (match(text, /"[^"]+"/)) print "I " FILENAME " " substr(text, RSTART + 1, RLENGTH - 2)
    else if (match(text, /<[^>]+>/)) print "A " FILENAME " " substr(text, RSTART + 1, RLENGTH - 2)
  }
'

{
  sed -n 's/^layer /L /p' "$manifest"
  sed -n 's/^apart /P /p' "$manifest"
  sed -n 's/^lib /K /p' "$manifest"
  for top in src platform resources; do
    [ -d "$top" ] && find "$top" -name '*.h' -printf 'H %p\n'
  done
  for top in src platform; do
    [ -d "$top" ] || continue
    find "$top" \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -printf 'F %p\n'
    find "$top" \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -exec awk "$includes" {} +
  done
} | awk '
  function dirname(p) { sub(/\/[^\/]*$/, "", p); return p }
  function basename(p) { sub(/^.*\//, "", p); return p }
  # A relative path with its "." folders left out and each ".." taking the folder before it, those
  # that reach above its start dropped: where it may lead under any include root.
  function folded(p,    parts, n, i, kept, k, out) {
    n = split(p, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) k--; continue }
      kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
  }
  # The layer index of a path (a file or a folder): -1 outside src/, -2 for a folder of src/
  # that has no place in the order.
  function layer_of(path, isfile,    d, best, bestlen, f) {
    if (path !~ /^src(\/|$)/) return -1
    d = isfile ? dirname(path) : path
    if (d == "src") return order["src"] != "" ? order["src"] : -2
    best = -2; bestlen = 0
    for (f in order) {
      if (f == "src") continue
      if ((d == f || index(d, f "/") == 1) && length(f) > bestlen) { best = order[f]; bestlen = length(f) }
    }
    return best
  }
  function fault(text) { print text; faults++ }
  # Whether two layers are kept apart: both in one "apart" line.
  function kept_apart(a, b) { return a != b && (names[a] in apart) && (names[b] in apart) && apart[names[a]] == apart[names[b]] }
  $1 == "L" { order[$2] = n++; names[order[$2]] = $2; next }
  $1 == "P" { for (i = 2; i <= NF; i++) apart[$i] = NR; next }
  $1 == "K" {
    libfolder[$2] = $3
    for (i = 4; i <= NF; i++) { deps[$2, i - 3] = $i }
    ndeps[$2] = NF - 3
    next
  }
  $1 == "H" {
    b = basename($2)
    if (b in header && dirname(header[b]) != dirname($2))
      fault("header name in two folders: " header[b] " and " $2)
    else header[b] = $2
    next
  }
  $1 == "F" {
    if (layer_of($2, 1) == -2) fault("folder not in the layer order: " dirname($2))
    next
  }
  $1 == "I" || $1 == "A" {
    b = basename($3)
    if (!(b in header)) next
    # <vector> or <SDL2/SDL.h> is a system header, whatever the project names its own; a path
    # through "." and ".." folders is the path they lead to (<../high/High.h> is <high/High.h>).
    given = $1 == "A" ? folded($3) : $3
    if ($1 == "A" && header[b] != given && substr(header[b], length(header[b]) - length(given)) != "/" given) next
    from = layer_of($2, 1); to = layer_of(header[b], 1)
    if (from == -1 && to >= 0)
      fault("include reaches into src/: " $2 " includes " header[b])
    else if (from >= 0 && to >= 0 && kept_apart(from, to))
      fault("include between layers kept apart: " $2 " (" names[from] ") includes " header[b] " (" names[to] ")")
    else if (from >= 0 && to > from)
      fault("include points up: " $2 " (" names[from] ") includes " header[b] " (" names[to] ")")
    next
  }
  END {
    for (lib in libfolder) {
      from = layer_of(libfolder[lib], 0)
      if (from == -2) { fault("library in a folder not in the layer order: " lib " (" libfolder[lib] ")"); continue }
      for (i = 1; i <= ndeps[lib]; i++) {
        dep = deps[lib, i]
        if (!(dep in libfolder)) continue
        to = layer_of(libfolder[dep], 0)
        if (from == -1 && to >= 0)
          fault("link reaches into src/: " lib " (" libfolder[lib] ") links " dep " (" libfolder[dep] ")")
        else if (from >= 0 && to >= 0 && kept_apart(from, to))
          fault("link between layers kept apart: " lib " (" names[from] ") links " dep " (" names[to] ")")
        else if (from >= 0 && to > from)
          fault("link points up: " lib " (" names[from] ") links " dep " (" names[to] ")")
        else if (from >= 0 && to == from && dep != lib)
          fault("two libraries in one layer: " lib " links " dep " (" names[to] ")")
      }
    }
    if (n == 0) fault("the manifest names no layers")
    if (faults) { print faults " fault(s)"; exit 1 }
    print "layers in order: " n
  }
'
