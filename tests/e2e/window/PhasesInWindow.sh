#!/bin/sh
# A phase hidden in a second view window (Settings > Phases, Hide All, Apply) is hidden in the
# document's own window when that comes to the front, in the real window on a virtual X display
# (every window, every display and the other settings of the document: DocumentSettingsTest).
# The screens are kept in WORK.
# sh PhasesInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/../editing/two_blocks.vl" . || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

start_on two_blocks.vl
area="70 45 660 500"
grab before.png
menu 517 29                      # Windows: New View Window
brings "820 490 90 15" "the Phases window" menu 199 323   # Settings: Phases
click 836 497                    # Hide All: the blocks' phase "Site"
click 884 497                    # Apply
click 600 31                     # the document's window, by its title bar
# Both blocks gone, every pixel as the window draws them afresh.
expect_step "$here/golden/phases-hidden-document-pane.png" 0
same step-1.png before.png 0 && fail "step 1: the document's window shows the blocks as before"
end_session
exit 0
