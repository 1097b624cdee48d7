#!/usr/bin/env bash
# Runs the tests of the trees as they are built: the Win32 tests under Wine on a private Xvfb
# display, then the native engine tests (clang and g++ builds). Extra arguments go to every ctest
# run (e.g. -R Meter).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
. scripts/wine-prefix.sh
# Three prefixes, each with a server of its own: the main one, the runs prefix of more whole runs,
# and the registry prefix of the tests that change the registry, atoms or DACLs
# (tests/CMakeLists.txt). They are prepared at once.
others="$PWD/build/win32/wineprefix-runs $PWD/build/win32/wineprefix-registry"
export TK_WINEPREFIX_TO_STOP="$PWD/build/win32/wineprefix $others"
start_xvfb
prepared=()
for prefix in $others; do
  ( tk_prepare_test_prefix "$PWD/build/win32" "$prefix" ) &
  prepared+=($!)
done
tk_prepare_test_prefix "$PWD/build/win32"
wait "${prepared[@]}"
jobs=$(nproc)
status=0
# Twice as many Win32 tests as processors: many of them wait on a dialog, a box or another program
# for much of their time (two wait fifteen real seconds for a busy file), and the locks keep the
# ones that must not overlap apart.
ctest --test-dir build/win32 -j "$((jobs * 2))" --output-on-failure --timeout "${TK_TEST_TIMEOUT:-60}" "$@" || status=1
for tree in build/native build/native-gcc; do
  if [ -d "$tree" ]; then
    ctest --test-dir "$tree" -j "$jobs" --output-on-failure "$@" || status=1
  fi
done
exit $status
