#!/bin/sh
# Object Info once the document of its object goes, in the real window on a virtual X display
# (run with -fbdir WORK, so that the X server's screen is the file WORK/Xvfb_screen0; the mouse
# and keys driven by xdotool), each step shown as the run without a screen shows it
# (../scenes/object_info_gone_document.vls): the block's Vert typed and the document reverted,
# no object; the block selected again, a scene window made and the document's window closed with
# Ctrl+W, no object, and a click on the Vert field and keys typed change nothing. The screens
# are kept in WORK.
# sh ObjectInfoGoneDocument.sh VELMORA SCRIPTTEST SCENES_DIR WORK
set -u
velmora=$1 scripttest=$2 scenes=$3 work=$4
cd "$work" || exit 1
cp "$scenes/brick_block.vl" . || exit 1
pid=
step=0
. "$scenes/../shell/WindowSession.sh"

# The palette, where the run without a screen shows it.
palette="786 27 152 227"
whole="0 0 1024 768"
block="$scenes/golden/object-info-block.png"
none="$scenes/golden/object-info-scene-front.png"

"$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
pid=$!
window_came
area=$palette
settle
xdo key ctrl+a                    # Edit: Select All
expect_step "$block" 0
click 888 169                     # the Vert field
key ctrl+a
xdo type --delay 50 "10'"
key Return
area=$whole
menu 99 145                       # File: Revert to Saved
area=$palette
expect_step "$scenes/../editing/golden/object-info-nothing-selected.png" 0
key ctrl+a
expect_step "$block" 0
area=$whole
menu 517 47                       # Windows: New 3D Scene Window
area=$palette
expect_step "$none" 0
area=$whole
menu 517 91                       # Windows: brick_block.vl - Walls, after the scene in its menu
area=$palette
expect_step "$block" 0
key ctrl+w
expect_step "$none" 0
click 888 169
xdo type --delay 50 "30'"
key Return
expect_step "$none" 0
end_session
exit 0
