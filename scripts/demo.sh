#!/usr/bin/env bash
# Builds SETUP.EXE, makes a demo medium (build/demo/medium) and runs the setup on it under Wine.
# With a DISPLAY, the setup shows on it inside a Wine desktop window; use it as a user would.
# Without one, it runs on a private Xvfb display, accepts the suggested folder by pressing Enter,
# saves screenshots in build/demo/ and lists what was installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target setup win32
demo=$PWD/build/demo
bash scripts/make_demo_medium.sh build/win32/bin/SETUP.EXE "$demo/medium"
export TK_WINEPREFIX_TO_STOP=$demo/wineprefix
. scripts/xvfb.sh
. scripts/wine-prefix.sh
headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  start_xvfb
else
  trap stop_xvfb EXIT
fi
# The medium is drive D: with the label of a release medium.
tk_prepare_prefix "$demo/wineprefix" "d=$demo/medium=TARVIK81R"
# The folders the setup may suggest.
rm -rf "$WINEPREFIX/drive_c/Tarvik" "$WINEPREFIX/drive_c/Program Files/Tarvik"
echo "Running D:\\SETUP.EXE (the medium is $demo/medium)"
wine explorer /desktop=TarvikSetup,800x600 'D:\SETUP.EXE' -argv0 'D:\SETUP.EXE' &
setup_pid=$!
if [ $headless -eq 1 ]; then
  sleep 4
  import -window root -display "$DISPLAY" "$demo/1-install-folder.png"
  xdotool key Return
  sleep 3
  import -window root -display "$DISPLAY" "$demo/2-after-ok.png"
  for _ in $(seq 30); do kill -0 $setup_pid 2>/dev/null || break; sleep 1; done
  kill $setup_pid 2>/dev/null || true
  echo "Screenshots: $demo/1-install-folder.png $demo/2-after-ok.png"
  found=0
  for folder in "$WINEPREFIX/drive_c/Tarvik" "$WINEPREFIX/drive_c/Program Files/Tarvik"; do
    [ -d "$folder" ] || continue
    found=1
    echo "Installed into ${folder#$WINEPREFIX/}:"
    ls -l "$folder"
  done
  [ $found -eq 1 ] || echo "Nothing was installed."
else
  wait $setup_pid || true
fi
