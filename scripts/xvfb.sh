# Sourced by the scripts: starts one Xvfb on a free display for this shell and stops it on exit,
# together with the Wine servers of the prefixes listed in TK_WINEPREFIX_TO_STOP (separated by spaces).
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e /tmp/.X11-unix/X$n ] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e /tmp/.X11-unix/X$n ]; then
      export DISPLAY=:$n
      trap stop_xvfb EXIT
      return 0
    fi
  done
  echo "cannot start Xvfb" >&2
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
