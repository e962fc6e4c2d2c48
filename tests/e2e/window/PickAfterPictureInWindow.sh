#!/bin/sh
# A click on a wall right after File > Export View as Picture… at half the window's size selects
# it, in the real window on a virtual X display (run with -fbdir WORK, so that the X server's
# screen is the file WORK/Xvfb_screen0; the mouse and keys driven by xdotool): Object Info names
# the wall as the run without a screen shows it (../editing/pick_after_picture_and_print.vls).
# The screens are kept in WORK.
# sh PickAfterPictureInWindow.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
cd "$work" || exit 1
cp "$editing/two_blocks.vl" . || exit 1
pid=
step=0
. "$editing/../shell/WindowSession.sh"

# The palette, where the run without a screen shows it.
palette="786 27 152 227"

start_with_select_tool two_blocks.vl
brings "440 410 150 40" "the picture's dialog" menu 99 257   # File: Export View as Picture…
click 453 428                     # the Percent field
key ctrl+a
xdo type --delay 50 "50"
key Return
written two_blocks.vl.pict
click 410 323                     # the nearer wall
area=$palette
expect_step "$editing/golden/picked-wall-info.png" 0
end_session
exit 0
