#!/bin/sh
# Settings > Show Grid turned on in a second view window (plan) shows in the document's own
# axonometric window when that comes to the front, in the real window on a virtual X display
# (without a screen, with a third window and the grid turned off again:
# ../editing/grid_every_window.vls, whose screen the pane must show). The screens are kept in WORK.
# sh GridInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/../editing/two_blocks.vl" . || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

start_on two_blocks.vl
menu 330 48                      # Views: Axonometric
menu 517 29                      # Windows: New View Window
menu 330 30                      # Views: Plan, in the new window
menu 199 47                      # Settings: Show Grid
click 600 31                     # the document's window, by its title bar
area="70 45 660 500"
expect_step "$here/golden/grid-on-document-pane.png"
end_session
exit 0
