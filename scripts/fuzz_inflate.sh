#!/usr/bin/env bash
# Runs the raw-Deflate fuzz target for a number of seconds (default 600) from a seed corpus of
# zlib streams that tests/fuzz/make_inflate_seeds.py makes on first use under build/native/fuzz-corpus.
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
if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
  python3 "$root/tests/fuzz/make_inflate_seeds.py" "$corpus"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
exec "$fuzzer" -max_total_time="$seconds" -max_len=70000 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$root/build/native/" "$work" 2>&1 | tail -n 20
