#!/usr/bin/env bash
# Prepares the build's Wine prefix once, before tests start in parallel and would race to create it:
# a 32-bit prefix, and drive M: on a folder of the build that tests use as an installation medium.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$PWD/build/win32/wineprefix
run=build/win32/wine-run.sh
if [ ! -f "$prefix/system.reg" ]; then
  echo "Creating the Wine prefix (once, about 10 s)" >&2
  $run wineboot -i >/dev/null 2>&1
fi
mkdir -p build/win32/medium-m
ln -sfn "$PWD/build/win32/medium-m" "$prefix/dosdevices/m:"
$run wineboot -s >/dev/null 2>&1 || true
