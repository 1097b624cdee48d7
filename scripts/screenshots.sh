#!/usr/bin/env bash
# Regenerates the dialog pictures in docs/: each dialog shown by tools/showdialogs.cpp inside a Wine
# virtual desktop (so that captions and frames are drawn) on a private Xvfb display, captured with
# ImageMagick and cropped to the dialog with a small margin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
. scripts/xvfb.sh
prefix=$PWD/build/win32/wineprefix
export TK_WINEPREFIX_TO_STOP=$prefix
start_xvfb
run=build/win32/wine-run.sh
if [ ! -f "$prefix/system.reg" ]; then
  $run wineboot -i >/dev/null 2>&1
fi
# The caption buttons are glyphs of the Marlett font; this Wine does not find the copy in its data
# folder, so put one where every Wine program loads fonts from.
if [ ! -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi
# The desktop process must belong to this display: stop any server left from another one.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
margin=12
for dialog in installto progress; do
  rm -f "$work/rect.txt"
  $run explorer /desktop=shot,640x480 build/win32/bin/showdialogs.exe "$dialog" 'Z:'"${work//\//\\}"'\rect.txt' \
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
