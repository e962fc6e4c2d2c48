#!/bin/sh
# A second start while Velmora runs, in the real window on a virtual X display (run with -fbdir
# WORK, so that the X server's screen is the file WORK/Xvfb_screen0): `velmora plan.vl "plan
# copy.vl"` hands its files to the running program, which opens them in order (the last one in
# front), and ends at once with 0, saying nothing; a start without files only brings the running
# one to the front. Under a window manager (openbox, where it is installed) a minimized window
# comes back for a later start. The screens are kept in WORK.
# sh SecondStartUnderXvfb.sh VELMORA SCRIPTTEST SHELL_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/plan.vl" plan.vl && cp "$here/plan.vl" "plan copy.vl" || exit 1
pid=
step=0
. "$here/WindowSession.sh"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
area="0 0 1024 768"
start_session "$here/golden/first-pass.png"

later_start second plan.vl "plan copy.vl"
expect_step "$here/golden/second-start.png"
later_start third
expect_step "$here/golden/second-start.png"

if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >openbox.log 2>&1 &
  window=$(xdo search --name '^Velmora$' | head -n 1)
  # Minimized once the window manager has taken the window in.
  tries=0
  until timeout 10 xdotool windowminimize --sync "$window" 2>/dev/null &&
    ! xdo search --onlyvisible --name '^Velmora$' >/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -ge 100 ] && fail "the window was never minimized"
    sleep 0.3
  done
  later_start fourth
  tries=0
  until xdo search --onlyvisible --name '^Velmora$' >/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -ge 100 ] && fail "the minimized window did not come back for a later start"
    alive
    sleep 0.3
  done
fi
end_session
exit 0
