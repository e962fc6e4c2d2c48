#!/bin/sh
# A click where the plan shows a block right after File > Import DWG/DXF… selects it, in the real
# window on a virtual X display (run with -fbdir WORK, so that the X server's screen is the file
# WORK/Xvfb_screen0; the mouse and keys driven by xdotool): the import fits the plan to the
# drawing on the ground, and Object Info names the block, then the drawing's closed outline
# clicked on its side, as the run without a screen shows them
# (../editing/plan_pick_after_import.vls). Then in a new document's axonometric view a site plan
# whose parts lie thousands of units apart: a click on one of its lines selects it
# (../editing/axonometric_pick_after_import.vls). The drawings are chosen in the Import dialog by
# their names typed into the list. The screens are kept in WORK.
# sh PickAfterImportInWindow.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
cd "$work" || exit 1
cp "$editing/two_blocks.vl" . || exit 1
cp "$editing/../exchange/plan-ac1009.dxf" "$editing/../exchange/site-far-apart.dxf" . || exit 1
pid=
step=0
. "$editing/../shell/WindowSession.sh"

# The palette, where the run without a screen shows it.
palette="786 27 152 227"

start_with_select_tool two_blocks.vl
menu 330 30                       # Views: Plan
brings_file_dialog "the Import dialog" menu 99 189   # File: Import DWG/DXF…
xdo type --delay 50 plan-ac1009.dxf
key Return
click 17 46                       # the select tool
click 600 540                     # nothing
click 117 506                     # the block, where the fitted plan shows it
area=$palette
expect_step "$editing/golden/plan-picked-block-after-import.png" 0
click 600 540
click 220 146                     # the side of the drawing's closed outline
expect_step "$editing/golden/plan-picked-outline-after-import.png" 0
end_session

"$velmora" --size 1024x768 >velmora.log 2>&1 &   # a new document
pid=$!
window_came
area="0 0 1024 768"
settle
menu 330 48                       # Views: Axonometric
brings_file_dialog "the Import dialog" menu 99 189   # File: Import DWG/DXF…
xdo type --delay 50 site-far-apart.dxf
key Return
click 17 46                       # the select tool
click 600 540                     # nothing
click 587 405                     # an upright line of the site plan
area=$palette
expect_step "$editing/golden/axonometric-picked-line-after-import.png" 0
end_session
exit 0
