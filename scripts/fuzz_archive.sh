#!/usr/bin/env bash
# A longer fuzzing run of the engine over whole archives (the test command runs 20 s of it).
#   scripts/fuzz_archive.sh [SECONDS] [extra libFuzzer options]     default 600 s; add -jobs=N -workers=N to use more cores
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bash scripts/build.sh --target fuzz_archive native >/dev/null
corpus=build/fuzz/archive-corpus
mkdir -p "$corpus" build/fuzz/artifacts
python3 tests/unzip/make_archives.py build/fuzz/archives >/dev/null
cp -n build/fuzz/archives/seeds/* "$corpus"/
# From build/fuzz, where libFuzzer also leaves the logs of -jobs runs (fuzz-N.log).
cd build/fuzz
../native/tests/fuzz/fuzz_archive archive-corpus -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix=artifacts/ "$@"
