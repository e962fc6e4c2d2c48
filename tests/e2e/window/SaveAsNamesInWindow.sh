#!/bin/sh
# File > Save As… of a native document in the real window on a virtual X display (a run without a
# screen cancels the native document's save dialogs; a scene's are run there by
# ../scenes/save_as_typed_names.vls): a name typed with a "/" is refused in words and nothing is
# written, neither in the folder it names nor beside it; a document whose file on disk is named
# "c:d.vl" is offered that name, and confirmed (after the replace question) it writes that same
# file. The dialogs are answered from the keyboard; the screens are kept in WORK.
#   sh SaveAsNamesInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
mkdir -p docs/subdir || exit 1
cp "$here/../editing/two_blocks.vl" "docs/c:d.vl" || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"
# What the documents' folder holds, its sub-folder's files too.
listing() { (cd docs && find . | LC_ALL=C sort | tr '\n' ' '); }
before=$(listing)
inode() { stat -c %i "docs/c:d.vl"; }
old=$(inode)

# Started in the documents' folder, where the save dialog opens.
(cd docs && exec "$velmora" --size 1024x768 "c:d.vl") >velmora.log 2>&1 &
pid=$!
window_came
area="0 0 1024 768"
settle
area="299 148 427 323"            # the save dialog and the alerts over it
menu 99 128                       # File: Save As…, offering the document's own name
expect_step "$here/golden/save-as-own-name.png" 0
key ctrl+a
xdo type --delay 50 subdir/new.vl
key Return
expect_step "$here/golden/save-as-slash-refused.png" 0
key Return
key Escape                        # the dialog stayed: cancelled
settle
[ "$(listing)" = "$before" ] || fail "step $step: the refused name wrote a file: $(listing)"
[ "$(inode)" = "$old" ] || fail "step $step: the refused name replaced c:d.vl"

menu 99 128                       # File: Save As…, its name confirmed
key Return
expect_step "$here/golden/save-as-replace-own.png" 0
key Return
tries=0
until [ "$(inode)" != "$old" ]; do
  tries=$((tries + 1))
  [ "$tries" -ge 300 ] && fail "step $step: c:d.vl was never written again: $(listing)"
  alive
  sleep 0.2
done
[ "$(listing)" = "$before" ] || fail "step $step: Save As wrote another file: $(listing)"
end_session
exit 0
