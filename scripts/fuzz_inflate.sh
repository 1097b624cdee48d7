#!/usr/bin/env bash
# Runs the raw-Deflate fuzz target for a number of seconds (default 600) from a seed corpus of
# zlib streams that it makes on first use under build/native/fuzz-corpus.
#   bash scripts/fuzz_inflate.sh [fuzzer [seconds]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=${1:-$root/build/native/inflate_fuzz}
seconds=${2:-600}
corpus=$root/build/native/fuzz-corpus
if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
  mkdir -p "$corpus"
  python3 - "$corpus" <<'PY'
import sys, zlib, os, random
out = sys.argv[1]
random.seed(1)
texts = [b"", b"a", b"hello hello hello hello", bytes(range(256)) * 3,
         b"".join(random.choice([b"the ", b"zip ", b"entry ", b"\n"]) for _ in range(3000)),
         bytes(random.getrandbits(8) for _ in range(2000)), b"x" * 40000]
n = 0
for t in texts:
    for level in (0, 1, 6, 9):
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FIXED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE):
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
            s = c.compress(t) + c.flush()
            with open(os.path.join(out, "seed%03d" % n), "wb") as f:
                f.write(bytes([n & 7]) + s)
            n += 1
PY
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
exec "$fuzzer" -max_total_time="$seconds" -max_len=70000 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$root/build/native/" "$work" 2>&1 | tail -n 20
