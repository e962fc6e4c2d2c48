#!/bin/sh
# Documents given at start in the real window on a virtual X display (run with -fbdir WORK;
# xdotool presses the keys), each alert every pixel its golden, as the runs without a screen show
# them: a document cut inside its count of objects, refused saying why
# (../document/cut_in_its_count.vls), and one whose last line has no line end, opened whole with
# the notice naming the object of that line (its words and its revert are checked by
# ../document/whole_documents.py).
# sh CutFileInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/../document/cut_in_its_count.vl" . || exit 1
head -c -1 "$here/../editing/block_turned.vl" >unended.vl || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

# The program started on the document, each in a settings folder of its own; its alert, which
# AREA shows, is the golden, then answered.
#   alert_at_start DOCUMENT GOLDEN AREA
alert_at_start() {
  export XDG_CONFIG_HOME="$work/config-$1"
  "$velmora" --size 1024x768 "$1" >"velmora-$1.log" 2>&1 &
  pid=$!
  window_came
  area="0 0 1024 768"
  settle
  area=$3
  expect_step "$here/golden/$2" 0
  key Return
  end_session
}

alert_at_start cut_in_its_count.vl cut-document-refused.png "288 208 448 178"
alert_at_start unended.vl unended-document.png "288 215 448 158"
exit 0
