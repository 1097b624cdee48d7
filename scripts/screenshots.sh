#!/usr/bin/env bash
# Regenerates the dialog pictures in docs/: each dialog shown by tools/showdialogs.cpp inside a Wine
# virtual desktop (so that captions and frames are drawn) on a private Xvfb display, captured with
# ImageMagick and cropped to the dialog with a small margin; once at 96 DPI (docs/NAME.png) and once
# at 144 DPI (docs/NAME-144.png), the program not being DPI-aware.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target showdialogs win32
. scripts/xvfb.sh
. scripts/wine-prefix.sh
start_xvfb
mkdir -p docs
# Inside the build tree: the test prefix reaches it as drive B: and has no drive onto the root.
work=$(mktemp -d "$PWD/build/win32/screens.XXXXXX")
trap 'rm -rf "$work"; stop_xvfb' EXIT
# A prefix of its own, laid out as the tests' but with the screen's DPI setting changed.
prefix=$PWD/build/win32/wineprefix-screens
margin=12
for dpi in 96 144; do
  suffix=
  [ "$dpi" = 96 ] || suffix=-$dpi
  tk_prepare_test_prefix "$PWD/build/win32" "$prefix"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # Preparing it again restarts its server, so that every process reads the new setting and the
  # desktop process belongs to this display.
  tk_prepare_test_prefix "$PWD/build/win32" "$prefix"
  for dialog in installto progress; do
    rm -f "$work/rect.txt"
    tk_in_desktop shot 1024x768 "$(tk_windows_path build/win32/bin/showdialogs.exe)" "$dialog" \
      "$(tk_windows_path "$work/rect.txt")" >/dev/null 2>&1 &
    shown=$!
    for _ in $(seq 100); do
      [ -s "$work/rect.txt" ] && break
      sleep 0.1
    done
    [ -s "$work/rect.txt" ] || { echo "the $dialog dialog did not appear at $dpi DPI" >&2; exit 1; }
    sleep 1
    read -r left top width height < <(tr -d '\r' < "$work/rect.txt")
    import -window root -display "$DISPLAY" "$work/screen.png"
    convert "$work/screen.png" -crop "$((width + 2 * margin))x$((height + 2 * margin))+$((left - margin))+$((top - margin))" \
      +repage "docs/$dialog$suffix.png"
    echo "docs/$dialog$suffix.png: ${width}x${height} at $left,$top ($dpi DPI)"
    wait "$shown" || true
  done
done
