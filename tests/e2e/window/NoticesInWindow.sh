#!/bin/sh
# Three alerts that say why, in the real window on a virtual X display (run with -fbdir WORK, so
# that the X server's screen is the file WORK/Xvfb_screen0; the mouse and keys driven by xdotool),
# where a run without a screen answers them unseen (../notices/alert_texts.py checks their words):
# the material preference file's line refused with its field and value, shown as the program
# starts, a drawing import's notice of the layers that went to the first phase, and the Group
# command's refusal of a group nested past the bound. The files are
# the same cases' (alert_texts.py --files). Each alert must show its golden, every pixel; the
# screens are kept in WORK.
# sh NoticesInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
for case in material_unit layers_past_phases groups_too_deep; do
  python3 "$here/../notices/alert_texts.py" --files "$case" "$work" || exit 1
done
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
# Alert 4012 over the start-up screen.
area="288 208 448 178"
expect_step "$here/golden/material-prefs-refused.png" 0
key Return
area="0 0 1024 768"
settle
menu 99 189                       # File: Import DWG/DXF…
settle
xdotool type --delay 50 layers.dxf
key Return
# The import's notice, over the document.
area="278 195 468 218"
expect_step "$here/golden/layers-notice.png" 0
key Return
# A document of groups as deep as a document keeps them, all grouped once more: the refusal names
# the bound.
area="0 0 1024 768"
key ctrl+o                       # File: Open…
xdotool type --delay 50 nested.vl
key Return
# The document reads the material preference file too, and hears of its refused line again.
area="288 208 448 178"
expect_step "$here/golden/material-prefs-refused.png" 0
key Return
area="0 0 1024 768"
settle
key ctrl+a                       # Edit: Select All
key ctrl+g                       # Objects: Group
area="308 228 408 118"
expect_step "$here/golden/group-refused.png" 0
key Return
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
