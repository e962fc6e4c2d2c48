#!/bin/sh
# Runs a command on a virtual X display of its own. The X server picks a free display number
# itself and tells it through a pipe (-displayfd), so runs started together on a shared machine
# never race for one number (xvfb-run -a does: both take the first free number, and one
# program ends up talking to the other's server, which refuses it).
# sh OnOwnDisplay.sh "SERVER ARGUMENTS" COMMAND [ARGUMENTS...]
server_args=$1
shift
dir=$(mktemp -d) || exit 1
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 130' INT TERM
mkfifo "$dir/number" || exit 1
# -noreset: a server resets when its last client goes, and while it resets it refuses the next
# connection (a case's program or tool that starts just after another ended finds no display).
# shellcheck disable=SC2086 # the server's arguments are words on purpose
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/number" 2>"$dir/server.log" &
pid=$!
if ! read -r number <"$dir/number" || [ -z "$number" ]; then
  echo "the virtual X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
# The number comes once the server listens, which on a loaded machine can be well before it
# answers: wait until it accepts a client (an X connection set-up answered with success), so that
# a program asking once does not find no display.
if ! python3 - "$number" <<'PROBE'
import socket, struct, sys, time
path = "/tmp/.X11-unix/X" + sys.argv[1]
deadline = time.monotonic() + 60
while True:
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(10)
            s.connect(path)
            s.sendall(struct.pack("<BxHHHH2x", ord("l"), 11, 0, 0, 0))
            if s.recv(1) == b"\x01":
                sys.exit(0)
    except OSError:
        pass
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.1)
PROBE
then
  echo "the virtual X server :$number does not answer:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
DISPLAY=:$number
export DISPLAY
"$@"
