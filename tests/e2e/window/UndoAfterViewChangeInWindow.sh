#!/bin/sh
# A wall cut in the perspective view and put back by Undo after Views > Plan is drawn in the plan,
# and a click where the plan shows it selects it, in the real window on a virtual X display (run
# with -fbdir WORK, so that the X server's screen is the file WORK/Xvfb_screen0; the mouse and
# keys driven by xdotool): the window and Object Info show what the run without a screen shows
# (../editing/undo_after_view_change.vls). Then the nearer block cut, zoom out double-clicked (the
# objects fitted) and Undo: the block is drawn in the fitted view as a fresh projection draws it,
# and a click where the window shows it selects it (../editing/fit_then_undo.vls). The screens are
# kept in WORK.
# sh UndoAfterViewChangeInWindow.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
cd "$work" || exit 1
cp "$editing/two_blocks.vl" . || exit 1
pid=
step=0
. "$editing/../shell/WindowSession.sh"

# The document's window and the palette, where the run without a screen shows them.
window="63 21 689 572"
palette="786 27 152 227"
whole="0 0 1024 768"

start_with_select_tool two_blocks.vl
click 410 323                     # the nearer wall
key ctrl+x                        # Edit: Cut
key ctrl+1                        # Views: Plan
key ctrl+z                        # Edit: Undo
area=$window
expect_step "$editing/golden/undone-in-plan.png" 0
area=$whole
click 600 450                     # nothing
click 413 300                     # the wall, where the plan shows it
area=$palette
expect_step "$editing/golden/picked-wall-info.png" 0
end_session

cp "$editing/two_blocks.vl" . || exit 1
start_with_select_tool two_blocks.vl
click 410 323                     # the nearer wall
key ctrl+x                        # Edit: Cut
settle
xdo mousemove --sync 18 323 click --repeat 2 --delay 80 1   # zoom out, double-clicked
key ctrl+z                        # Edit: Undo
area=$window
expect_step "$editing/golden/fit-undone.png" 0
area=$whole
click 17 46                       # the select tool
click 600 520                     # nothing
click 67 300                      # the wall, where the fitted view shows it
area=$palette
expect_step "$editing/golden/picked-wall-info.png" 0
end_session
exit 0
