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
# finds them, so a name that two folders share is refused too. Includes are read in both forms:
# one in angle brackets is the project's own when the path it gives ends the path of the
# project's header of that name (<sun/CRayTracer.h>), and is checked as one in quotes is.
# Prints every fault and fails when there is any.
set -euo pipefail
root=$1
manifest=$(realpath "$2")
cd "$root"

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
    find "$top" \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -exec \
      grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' {} + |
      sed -E -e 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/I \1 \2/' \
        -e 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/A \1 \2/'
  done
} | awk '
  function dirname(p) { sub(/\/[^\/]*$/, "", p); return p }
  function basename(p) { sub(/^.*\//, "", p); return p }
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
    # <vector> or <SDL2/SDL.h> is a system header, whatever the project names its own.
    if ($1 == "A" && header[b] != $3 && substr(header[b], length(header[b]) - length($3)) != "/" $3) next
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
