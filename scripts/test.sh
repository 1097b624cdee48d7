#!/usr/bin/env bash
# Builds everything and runs every test: the Win32 tests under Wine on a private Xvfb display,
# then the native engine tests (clang and g++ builds). Extra arguments go to both ctest runs (for example -R Meter).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
. scripts/xvfb.sh
prefix=$PWD/build/win32/wineprefix
export TK_WINEPREFIX_TO_STOP=$prefix
start_xvfb
# Create the prefix once, before tests start in parallel and would race to create it.
if [ ! -f "$prefix/system.reg" ]; then
  echo "Creating the Wine prefix (once, about 10 s)" >&2
  build/win32/wine-run.sh wineboot -i >/dev/null 2>&1
fi
build/win32/wine-run.sh wineboot -s >/dev/null 2>&1 || true
jobs=$(nproc)
status=0
ctest --test-dir build/win32 -j "$jobs" --output-on-failure "$@" || status=1
ctest --test-dir build/native -j "$jobs" --output-on-failure "$@" || status=1
ctest --test-dir build/native-gcc -j "$jobs" --output-on-failure "$@" || status=1
exit $status
