#!/bin/sh
# SDL's X11 video driver refused on a display that answers every other client, as a loaded X server
# can make it for a moment (SDL then falls back to a driver that shows nothing): the program starts
# the X11 driver again and runs; refused for good, it says SDL's own reason and ends, and never
# that no display can be reached. The refusing is done by the library that VL_SDL_X11_REFUSAL names,
# put before Xlib with LD_PRELOAD (SdlX11Refusal.c).
#   sh X11Refused.sh VELMORA SCRIPTTEST FOLDER WORK      (on an X display of its own)
set -u
velmora=$1 work=$4
shim=${VL_SDL_X11_REFUSAL:?the refusing library is not named}
cd "$work" || exit 1
fail() {
  echo "$*" >&2
  exit 1
}
[ -s "$shim" ] || fail "no refusing library at $shim"

LD_PRELOAD=$shim VL_REFUSE_SDL_X11=once "$velmora" --size 640x480 --snapshot-after 30 once.png >once.log 2>&1
status=$?
[ "$status" -eq 0 ] && [ -s once.png ] ||
  fail "with SDL's X11 driver refused once on $DISPLAY, velmora exited with $status:
$(cat once.log)"
! grep -q "no display" once.log || fail "velmora blamed the display: $(cat once.log)"

LD_PRELOAD=$shim VL_REFUSE_SDL_X11=always "$velmora" --size 640x480 --snapshot-after 30 always.png >always.log 2>&1
status=$?
[ "$status" -ne 0 ] && [ ! -e always.png ] ||
  fail "with SDL's X11 driver refused for good velmora exited with $status: $(cat always.log)"
grep -q "SDL's X11 video driver does not start on the display \"$DISPLAY\": " always.log ||
  fail "velmora did not say SDL's reason: $(cat always.log)"
! grep -q "no display" always.log || fail "velmora blamed the display: $(cat always.log)"
exit 0
