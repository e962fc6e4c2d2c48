#!/bin/sh
# Named pipes given as documents in the real window, on a virtual X display (run with -fbdir WORK,
# so that the X server's screen is the file WORK/Xvfb_screen0): `velmora pipe.vl` shows at once the
# alert that names the pipe and says what it is, and after it the first document; a second start
# with a scene that is a pipe is answered at once (it ends with 0, saying nothing) and its alert
# comes up in the running program; a third start with two documents is answered too, and they
# open. Nothing writes to the pipes: a program that waited on one would never draw again, and
# every later start would find it unreachable. The screens are kept in WORK.
# sh NonRegularFilesUnderXvfb.sh VELMORA SCRIPTTEST SHELL_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/plan.vl" plan.vl && cp "$here/plan.vl" "plan copy.vl" || exit 1
mkfifo pipe.vl pipe.3dmf || exit 1
pid=
step=0
. "$here/WindowSession.sh"
# A program held by a pipe goes with the test, however it ends.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

"$velmora" --size 1024x768 pipe.vl >velmora.log 2>&1 &
pid=$!
area="0 0 1024 768"
start_session "$here/golden/pipe-refused.png"
key Return
expect_step "$here/golden/first-pass.png"

later_start second pipe.3dmf
expect_step "$here/golden/pipe-scene-refused.png"
key Return
later_start third plan.vl "plan copy.vl"
expect_step "$here/golden/second-start.png"
end_session
exit 0
