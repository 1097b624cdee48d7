# Sourced by the scripts: starts one Xvfb on a free display for this shell and stops it on exit,
# together with the Wine servers of the prefixes listed in TK_WINEPREFIX_TO_STOP (separated by spaces).
# Xvfb picks the display itself (-displayfd): it takes the first number whose lock file it can
# create, which is atomic, so two starters at once never share a display, and a display another
# program uses (its lock file there) is never taken. It writes the number once it accepts
# connections.
start_xvfb() {
  local fifo number=
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/tk-xvfb.XXXXXX")
  mkfifo "$fifo" || { echo "cannot start Xvfb: no fifo $fifo" >&2; return 1; }
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  # Ends with the number, or at end of file when Xvfb exits without one.
  read -r number < "$fifo" || true
  rm -f "$fifo"
  if [ -n "$number" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    export DISPLAY=:$number
    trap stop_xvfb EXIT
    return 0
  fi
  echo "cannot start Xvfb" >&2
  XVFB_PID=
  return 1
}

stop_xvfb() {
  local prefix
  for prefix in ${TK_WINEPREFIX_TO_STOP:-}; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
