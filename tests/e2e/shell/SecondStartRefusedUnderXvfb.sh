#!/bin/sh
# Second starts that must not hand their files over, in the real window on a virtual X display
# (run with -fbdir WORK, so that the X server's screen is the file WORK/Xvfb_screen0). Each ends
# with status 1 or 4, says why, and nothing opens in the running window:
#   - a regular file at the socket's name: the running program says it leaves it alone and runs
#     without the channel; a later start names it too;
#   - a start on another X display (a second virtual server) is told which display Velmora runs
#     on, with files and without; the same display written another way (unix:N.0) hands them over;
#   - a start on a display that does not answer ends with 4 and the reason;
#   - a link at the socket's name, to a listener that would take anything, is not followed;
#   - while the program asks its quit questions a start is told it is quitting; after Cancel the
#     window is as it was.
# The screens are kept in WORK.
# sh SecondStartRefusedUnderXvfb.sh VELMORA SCRIPTTEST SHELL_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/plan.vl" plan.vl && cp "$here/plan.vl" "plan copy.vl" || exit 1
pid=
other_pid=
listener_pid=
step=0
. "$here/WindowSession.sh"
config=$XDG_CONFIG_HOME/velmora
socket=$config/velmora.socket
finish() {
  for p in $other_pid $listener_pid; do kill "$p" 2>/dev/null; done
}
trap finish EXIT

# A later start (NAME, the status it must end with, a pattern its words must match, then the
# command) that must end within a minute.
refused_start() {
  name=$1 status=$2 pattern=$3
  shift 3
  timeout 60 "$@" >"$name.log" 2>&1
  got=$?
  [ "$got" -eq "$status" ] || fail "step $step: the start $name exited with $got, not $status: $(cat "$name.log")"
  grep -q -- "$pattern" "$name.log" || fail "step $step: the start $name said: $(cat "$name.log")"
}

# A regular file at the socket's name is left alone and said, by the running program and by a
# later start.
mkdir -p "$config"
rm -f "$socket"
echo kept >"$socket"
"$velmora" --size 1024x768 >first.log 2>&1 &
pid=$!
left_alone="velmora.socket is a regular file, not Velmora's socket: it is left alone"
tries=0
until grep -qs "$left_alone" first.log; do
  tries=$((tries + 1))
  [ "$tries" -ge 300 ] && fail "the running program did not say what is at its socket's name: $(cat first.log)"
  alive
  sleep 0.2
done
refused_start regular 1 "$left_alone" "$velmora" plan.vl
[ "$(cat "$socket")" = kept ] || fail "the regular file at the socket's name was changed"
end_session
rm -f "$socket"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
area="0 0 1024 768"
start_session "$here/golden/first-pass.png"
[ -S "$socket" ] || fail "the running program has no socket"

# A second X server, on a number it chooses.
mkfifo other.number || exit 1
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>other.number 2>other-xvfb.log &
other_pid=$!
read -r other <other.number || fail "the second X server did not start: $(cat other-xvfb.log)"
tries=0
until DISPLAY=:$other timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -ge 200 ] && fail "the second X server :$other does not answer"
  sleep 0.3
done
here_display=$DISPLAY

elsewhere="on the display \"$here_display\", not on this start's \":$other\""
refused_start elsewhere 1 "$elsewhere: the files were not opened" env DISPLAY=:$other "$velmora" plan.vl "plan copy.vl"
refused_start elsewhere-alone 1 "$elsewhere" env DISPLAY=:$other "$velmora"
expect_step "$here/golden/first-pass.png"

# The same display, named another way.
number=${here_display#:}
timeout 60 env DISPLAY="unix:$number.0" "$velmora" plan.vl "plan copy.vl" >same.log 2>&1 ||
  fail "a start on unix:$number.0 exited with $?: $(cat same.log)"
[ -s same.log ] && fail "a start on unix:$number.0 said: $(cat same.log)"
expect_step "$here/golden/second-start.png"

# A display without a server.
silent=$((other + 1))
while [ -e "/tmp/.X11-unix/X$silent" ] || [ -e "/tmp/.X$silent-lock" ]; do silent=$((silent + 1)); done
refused_start silent 4 "the display \":$silent\" does not answer" env DISPLAY=:$silent "$velmora" plan.vl
alive

# A link at the socket's name, to a listener that would take anything: not followed.
mv "$socket" "$config/moved.socket" || fail "the socket could not be moved"
python3 - "$work/listener.socket" <<'LISTENER' &
import os, socket, sys
path = sys.argv[1]
s = socket.socket(socket.AF_UNIX)
# Bound through its folder's descriptor: a socket's address holds only a short path, and the
# work folder may lie deeper than that.
folder = os.open(os.path.dirname(path), os.O_PATH | os.O_DIRECTORY)
s.bind(f"/proc/self/fd/{folder}/{os.path.basename(path)}")
os.close(folder)
s.listen(1)
s.settimeout(120)
try:
    c, _ = s.accept()
except OSError:
    sys.exit(0)
open(path + ".request", "wb").write(c.recv(65536))
c.sendall(b"ok\n")
LISTENER
listener_pid=$!
tries=0
until [ -S "$work/listener.socket" ]; do
  tries=$((tries + 1))
  [ "$tries" -ge 100 ] && fail "the stand-in listener did not start"
  sleep 0.1
done
ln -s "$work/listener.socket" "$socket"
refused_start link 1 "velmora.socket is a symbolic link, not Velmora's socket: it is left alone" "$velmora" plan.vl
[ -L "$socket" ] || fail "the link at the socket's name was removed"
[ -e "$work/listener.socket.request" ] && fail "a start followed the link: $(cat "$work/listener.socket.request")"
kill "$listener_pid" 2>/dev/null
listener_pid=
rm "$socket"
mv "$config/moved.socket" "$socket"

# The quit's questions: the front document changed (a block drawn), Quit asks whether to save it.
click 18 138
drag 280 240 380 320
away
settle
grab before-quit.png
key ctrl+q
expect_step "$here/golden/quit-questions.png"
refused_start quitting 1 "quitting: the file was not opened" "$velmora" plan.vl
key Escape                       # presses Cancel, as the question's Cancel button
# The window as it was (the location bar aside, which followed the pointer), and nothing comes
# later either.
step=$((step + 1))
away
expect_area "step-$step.png" before-quit.png
sleep 2
expect_area "step-$step.png" before-quit.png 400 1
# The quit cancelled, a later start is taken again.
later_start after-cancel
alive
end_session
exit 0
