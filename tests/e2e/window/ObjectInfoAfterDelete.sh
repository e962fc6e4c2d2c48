#!/bin/sh
# Object Info after a Delete, in the real window on a virtual X display (run with -fbdir WORK, so
# that the X server's screen is the file WORK/Xvfb_screen0; the mouse and keys driven by
# xdotool), each step shown as the run without a screen shows it
# (../scenes/object_info_after_delete.vls): the block selected, shown; the Delete key, no object;
# the Vert field clicked and 10' typed, still no object; Undo, the block as it was; the Redo of
# the Clear, no object; Undo, the block. The screens are kept in WORK.
# sh ObjectInfoAfterDelete.sh VELMORA SCRIPTTEST SCENES_DIR WORK
set -u
velmora=$1 scripttest=$2 scenes=$3 work=$4
cd "$work" || exit 1
cp "$scenes/brick_block.vl" . || exit 1
pid=
step=0
. "$scenes/../shell/WindowSession.sh"

# The palette, where the run without a screen shows it.
area="786 27 152 227"
block="$scenes/golden/object-info-block.png"
none="$scenes/../editing/golden/object-info-nothing-selected.png"

"$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
pid=$!
window_came
settle
key ctrl+a                        # Edit: Select All
expect_step "$block" 0
key Delete
expect_step "$none" 0
click 888 169                     # the Vert field
key ctrl+a
xdo type --delay 50 "10'"
key Return
expect_step "$none" 0
key ctrl+z                        # Edit: Undo
expect_step "$block" 0
key ctrl+z                        # Edit: Redo of the Clear
expect_step "$none" 0
key ctrl+z
expect_step "$block" 0
end_session
exit 0
