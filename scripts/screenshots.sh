#!/usr/bin/env bash
# Regenerates the dialog pictures in docs/: each dialog shown by tools/showdialogs.cpp inside a Wine
# virtual desktop (so that captions and frames are drawn) on a private Xvfb display, captured with
# ImageMagick and cropped to the dialog with a small margin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target showdialogs win32
. scripts/xvfb.sh
. scripts/wine-prefix.sh
export TK_WINEPREFIX_TO_STOP=$PWD/build/win32/wineprefix
start_xvfb
# The prefix of the tests; preparing it restarts its server, so that the desktop process belongs to
# this display.
tk_prepare_test_prefix "$PWD/build/win32"
run=build/win32/wine-run.sh
mkdir -p docs
# Inside the build tree: the test prefix reaches it as drive B: and has no drive onto the root.
work=$(mktemp -d "$PWD/build/win32/screens.XXXXXX")
trap 'rm -rf "$work"; stop_xvfb' EXIT
margin=12
for dialog in installto progress; do
  rm -f "$work/rect.txt"
  $run explorer /desktop=shot,640x480 B:\\bin\\showdialogs.exe "$dialog" "B:\\${work#$PWD/build/win32/}\\rect.txt" \
    >/dev/null 2>&1 &
  shown=$!
  for _ in $(seq 100); do
    [ -s "$work/rect.txt" ] && break
    sleep 0.1
  done
  [ -s "$work/rect.txt" ] || { echo "the $dialog dialog did not appear" >&2; exit 1; }
  sleep 1
  read -r left top width height < <(tr -d '\r' < "$work/rect.txt")
  import -window root -display "$DISPLAY" "$work/screen.png"
  convert "$work/screen.png" -crop "$((width + 2 * margin))x$((height + 2 * margin))+$((left - margin))+$((top - margin))" \
    +repage "docs/$dialog.png"
  echo "docs/$dialog.png: ${width}x${height} at $left,$top"
  wait "$shown" || true
done
