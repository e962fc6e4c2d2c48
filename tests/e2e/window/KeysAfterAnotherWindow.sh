#!/bin/sh
# The keys once another program's window took them and closed, in the real window on a virtual X
# display without a window manager (run with -fbdir WORK, so that the X server's screen is the file
# WORK/Xvfb_screen0; the mouse and keys driven by xdotool): the keys then go to nobody
# (KeysTakenAway.py), and a click in the program's window gives them back to it, as a user expects
# of a window clicked: Ctrl+N opens a second document, and a name typed into the field of the Save
# dialog (File > Save As...) names the file written. The screens are kept in WORK.
# sh KeysAfterAnotherWindow.sh VELMORA SCRIPTTEST FOLDER WORK
# FOLDER is this script's folder.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
area="0 0 1024 768"
window_came
settle
python3 "$here/KeysTakenAway.py" >taken.log 2>&1 || fail "the keys were not taken away: $(cat taken.log)"
click 400 300                     # into the document window's view
settle
grab before-new.png
key ctrl+n
step=1
until_changed before-new.png "Ctrl+N after a click in the window opened no document"
brings_file_dialog "the Save dialog" menu 99 127   # File: Save As...
write_as typed.vl
end_session
exit 0
