#!/bin/sh
# A document whose last line has no line end, given at start in the real window on a virtual X
# display (run with -fbdir WORK; xdotool presses the keys): it opens with every object and the
# alert names the object of that line, every pixel its golden (its words and the Revert to Saved
# after it are checked without a screen by ../document/whole_documents.py).
# sh UnendedDocumentInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
head -c -1 "$here/../editing/block_turned.vl" >unended.vl || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 unended.vl >velmora.log 2>&1 &
pid=$!
timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
area="0 0 1024 768"
settle
area="288 215 448 158"
expect_step "$here/golden/unended-document.png" 0
key Return
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
