#!/usr/bin/env bash
# Configures and builds named trees, each a preset of CMakePresets.json: win32 (SETUP.EXE, its
# tools and tests: what ships, what the tests, the demo and the benchmark run), native (the engine
# with clang: tests under sanitizers, fuzz targets), native-gcc (the same with g++) and
# bench-native (the engine with g++, optimised, for the benchmark).
#   bash scripts/build.sh [--target TARGET]... [TREE...]     default: win32 native native-gcc
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
trees=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) trees+=("$1"); shift ;;
  esac
done
[ ${#trees[@]} -gt 0 ] || trees=(win32 native native-gcc)
bash scripts/install-deps.sh
for tree in "${trees[@]}"; do
  cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree" -j "$(nproc)" "${targets[@]}"
done
