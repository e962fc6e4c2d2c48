#!/bin/sh
# File > Open… of a file holding a zero byte, refused, in the real window on a virtual X display:
# the document in front stays as it was, so that Edit > Select All and Clear empty it. model.vl
# holds 12 objects, two of them not selectable; duplicated to 24 first, the document saved after
# the Clear holds 2, as the run without a screen finds (../document/refused_windows.py). The
# screens are kept in WORK.
#   sh RefusedOpenInWindow.sh VELMORA SCRIPTTEST EXCHANGE_DIR WORK
set -u
velmora=$1 scripttest=$2 exchange=$3 work=$4
cd "$work" || exit 1
cp "$exchange/model.vl" . || exit 1
printf '//\tzero.vl\n\000\n' >zero.vl || exit 1
pid=
step=0
. "$exchange/../shell/WindowSession.sh"

# The count of objects a saved document names on its third line.
objects() { sed -n 's|^//.Number of Objects: \([0-9]*\).*|\1|p' "$1"; }

start_on model.vl
key ctrl+a                        # Edit: Select All
key ctrl+d                        # Edit: Duplicate
settle
grab duplicated.png
key ctrl+o                        # File: Open…
xdo type --delay 50 zero.vl
key Return
step=1
settle
grab refused.png
same refused.png duplicated.png 0 && fail "step $step: no alert refused zero.vl"
key Return                        # the alert's OK
until_changed refused.png "the alert never went"
step=2
key ctrl+a                        # Edit: Select All
key Delete                        # Edit: Clear
menu 99 128                       # File: Save As…
write_as out.vl
count=$(objects out.vl)
[ "$count" = 2 ] || fail "step $step: the document saved after Select All and Clear holds $count objects, not 2"
end_session
exit 0
