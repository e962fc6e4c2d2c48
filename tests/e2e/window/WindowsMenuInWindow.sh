#!/bin/sh
# The Windows menu of sixty document windows in the real window on a virtual X display (its steps
# without a screen are ../shell/windows_menu_sixty.vls): the menu runs past the screen's bottom.
# Clicked on its title it stays open and the keys choose in it (Up from no item goes to the last);
# held open with the mouse, the pointer resting on the strip at its bottom scrolls it until its last
# item shows, and let go on that item, its window comes to the front. The screens are kept in WORK.
#   sh WindowsMenuInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
window_came
area="0 0 1024 768"
settle
n=1
while [ "$n" -lt 60 ]; do           # File: New, to "Untitled 60"
  xdo key --delay 150 ctrl+n
  n=$((n + 1))
done
# The last item, sorted by title, is "Untitled 9": its window, in front of the others.
front9="90 72 680 563"

brings "560 100 80 300" "the Windows menu" click 517 9   # Windows, let go on its title
key Up
key Return
area=$front9
expect_step "$here/golden/windows-menu-front.png" 0
area="0 0 1024 768"
key ctrl+n                          # "Untitled 61" in front

settle
xdo mousemove --sync 517 9 mousedown 1 sleep 0.3 mousemove --sync 560 757
# The menu scrolled to its end, the pointer resting on its bottom strip (below the area).
step=$((step + 1))
area="482 20 175 728"
expect_area "step-$step.png" "$here/golden/windows-menu-scrolled.png" 0
xdo mousemove --sync 560 729 sleep 0.3 mouseup 1
area=$front9
expect_step "$here/golden/windows-menu-front.png" 0
end_session
exit 0
