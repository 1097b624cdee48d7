#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to ctest (for example -R Meter).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec bash scripts/run-tests.sh "$@"
