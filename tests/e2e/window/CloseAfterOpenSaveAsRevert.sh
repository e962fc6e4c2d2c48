#!/bin/sh
# File > Close in the real window on a virtual X display, chosen from the menu for a document with
# a file and no changes, as the run without a screen chooses it
# (../editing/close_after_open_save_as_revert.vls): after the document was opened through the
# Open dialog with no other document open, after Save As, and after Revert to Saved. Each time the
# screen shows the document as that run does, then none. First, two documents are closed by two
# Ctrl+W pressed while the program was stopped, so that both come in one pump: the second must act
# on the window the first one's close brought to the front. The dialogs are answered from the
# keyboard; the screens are kept in WORK.
#   sh CloseAfterOpenSaveAsRevert.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
cd "$work" || exit 1
cp "$editing/two_blocks.vl" . || exit 1
cp "$editing/two_blocks.vl" other.vl || exit 1
pid=
step=0
. "$editing/../shell/WindowSession.sh"
nothing="$editing/golden/nothing_open.png"
here_golden=$(dirname "$0")/golden
area="0 0 1024 768"

# Opens the file of that name through the Open dialog (Ctrl+O, the name typed into its list).
open_file() {
  brings_file_dialog "the Open dialog" key ctrl+o
  xdo type --delay 50 "$1"
  key Return
}
close_from_menu() { menu 99 92; }  # File: Close

"$velmora" --size 1024x768 two_blocks.vl other.vl >velmora.log 2>&1 &
pid=$!
# A run that ends between the two leaves no program stopped.
trap 'kill -CONT "$pid" 2>/dev/null' EXIT
window_came
settle
kill -STOP "$pid"
xdo key ctrl+w key ctrl+w
kill -CONT "$pid"
# Where the documents' windows were (the palettes beside them show what the last one left them).
area="64 20 716 748"
expect_step "$here_golden/no-document-window.png" 0
area="0 0 1024 768"
open_file two_blocks.vl
expect_step "$editing/golden/two_blocks_reopened.png" 0
close_from_menu
expect_step "$nothing" 0

open_file two_blocks.vl
brings_file_dialog "the Save dialog" menu 99 128   # File: Save As…
write_as saved.vl
expect_step "$editing/golden/saved_as.png" 0
close_from_menu
expect_step "$nothing" 0

open_file saved.vl
key ctrl+a                        # Edit: Select All
key Delete                        # and Clear
menu 99 146                       # File: Revert to Saved
expect_step "$editing/golden/saved_reverted.png" 0
close_from_menu
expect_step "$nothing" 0
end_session
exit 0
