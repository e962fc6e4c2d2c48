# The steps the sessions in the real window share (sourced by them; they set scripttest, editing,
# work and pid, and define fail). The document window is grabbed where the headless runs show it,
# from the X server's screen file Xvfb_screen0 of the working folder.
grab() { "$scripttest" grab Xvfb_screen0 63 21 689 572 "$1" 2>/dev/null; }
# Whether two pictures are the same but for PIXELS pixels (default 400: the mouse pointer the X
# screen shows).
same() { "$scripttest" compare "$1" "$2" "${3:-400}" >/dev/null 2>&1; }
# Polls the window until it shows the golden GOLDEN of the editing scripts, for up to a minute,
# keeping the last picture as FILE; a failure's message begins with WHAT.
# show_golden GOLDEN FILE [WHAT]
show_golden() {
  tries=0
  until grab "$2" && same "$2" "$editing/golden/$1"; do
    tries=$((tries + 1))
    [ "$tries" -ge 200 ] && fail "${3:-}the window never showed $1 (see $work/$2)"
    kill -0 "$pid" 2>/dev/null || fail "${3:-}velmora ended early"
    sleep 0.3
  done
}
