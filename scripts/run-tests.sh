#!/usr/bin/env bash
# Runs the tests of both trees as they are built: the Win32 tests under Wine on a private Xvfb
# display, then the native engine tests. Extra arguments go to both ctest runs (e.g. -R Meter).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
prefix=$PWD/build/win32/wineprefix
export TK_WINEPREFIX_TO_STOP=$prefix
start_xvfb
bash scripts/wine-prefix.sh
jobs=$(nproc)
status=0
ctest --test-dir build/win32 -j "$jobs" --output-on-failure --timeout "${TK_TEST_TIMEOUT:-60}" "$@" || status=1
if [ -d build/native ]; then
  ctest --test-dir build/native -j "$jobs" --output-on-failure "$@" || status=1
fi
exit $status
