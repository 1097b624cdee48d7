#!/usr/bin/env bash
# Runs the raw-Deflate fuzz target for a number of seconds (default 600) from a seed corpus of
# zlib streams and hand-built ones that tests/fuzz/make_inflate_seeds.py writes under build/native/fuzz-corpus.
#   bash scripts/fuzz_inflate.sh [FUZZER [SECONDS]]     an empty or no FUZZER builds the one of build/native
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${1:-}" ]; then
  fuzzer=$1
else
  bash "$root/scripts/build.sh" --target inflate_fuzz native >/dev/null
  fuzzer=$root/build/native/tests/fuzz/inflate_fuzz
fi
seconds=${2:-600}
corpus=$root/build/native/fuzz-corpus
# The seeds are written on every run (the same names each time), so a corpus made before a seed was
# added gets it; inputs the fuzzer found are kept beside them.
python3 "$root/tests/fuzz/make_inflate_seeds.py" "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
exec "$fuzzer" -max_total_time="$seconds" -max_len=70000 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$root/build/native/" "$work" 2>&1 | tail -n 20
