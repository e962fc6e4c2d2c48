#!/bin/sh
# A document cut inside its count of objects, given at start in the real window on a virtual X
# display (run with -fbdir WORK; xdotool presses the keys): the alert that refuses it and says
# why, every pixel its golden, as the run without a screen shows it
# (../document/cut_in_its_count.vls).
# sh CutFileInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/../document/cut_in_its_count.vl" . || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 cut_in_its_count.vl >velmora.log 2>&1 &
pid=$!
timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
area="0 0 1024 768"
settle
area="288 208 448 178"
expect_step "$here/golden/cut-document-refused.png" 0
key Return
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
