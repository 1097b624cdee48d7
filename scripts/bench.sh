#!/usr/bin/env bash
# Benchmark: the Deflate decoder and CRC-32 against zlib and libdeflate (natively and as Win32
# programs under Wine), and whole-archive extraction by tkunzip against Info-ZIP unzip, bsdtar
# and, under Wine, the bare cost of writing the same files. Makes its data under build/bench-data
# on first use (real text, binaries and already-compressed files of this system); a few minutes.
#   bash scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
data=$root/build/bench-data
out=/dev/shm/tk-bench-$$
trap 'rm -rf "$out"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT

# The programs measured: natively an optimised tree without sanitizers, and the Win32 tree that ships.
native=build/bench-native
win32=build/win32
bash scripts/build.sh --target inflate_bench --target tkunzip bench-native >/dev/null
bash scripts/build.sh --target inflate_bench --target tkunzip --target write_files win32 >/dev/null

if [ ! -f "$data/done" ]; then
  echo "Making the benchmark data in $data (once)" >&2
  rm -rf "$data"
  mkdir -p "$data/mixed"
  python3 - "$data" <<'PY'
import gzip, os, sys
data = sys.argv[1]
mixed = os.path.join(data, "mixed")

def files(roots, accept):
    for r in roots:
        for d, _, names in sorted(os.walk(r)):
            for n in sorted(names):
                p = os.path.join(d, n)
                if os.path.isfile(p) and not os.path.islink(p) and accept(p):
                    yield p

def is_text(p):
    try:
        with open(p, "rb") as f:
            b = f.read(4096)
        return b and b"\0" not in b and not p.endswith((".gz", ".xz", ".bz2", ".png", ".jar", ".zip"))
    except OSError:
        return False

# One large entry: 100 MiB of real text (headers, documentation, man pages).
text_target = 100 * 1024 * 1024
with open(os.path.join(data, "text.bin"), "wb") as out:
    written = 0
    for p in files(["/usr/include", "/usr/share/doc", "/usr/share/man", "/usr/share/perl"],
                   lambda p: is_text(p) or p.endswith(".gz")):
        try:
            b = gzip.open(p).read() if p.endswith(".gz") else open(p, "rb").read()
        except Exception:
            continue
        if b"\0" in b[:4096]:
            continue
        out.write(b[: text_target - written])
        written += min(len(b), text_target - written)
        if written >= text_target:
            break

# The mixed archive's files, flat with unique names: text, binaries, already-compressed files.
n = 0
def take(paths, budget, limit_each=8 << 20):
    global n
    used = 0
    for p in paths:
        size = os.path.getsize(p)
        if size == 0 or size > limit_each:
            continue
        with open(p, "rb") as f:
            b = f.read()
        name = "%05d_%s" % (n, os.path.basename(p))[:60]
        with open(os.path.join(mixed, name), "wb") as f:
            f.write(b)
        n += 1
        used += size
        if used >= budget:
            return
take(files(["/usr/include", "/usr/share/doc", "/usr/share/perl", "/usr/src"], is_text), 50 << 20, 256 << 10)
take(files(["/usr/bin", "/usr/lib/x86_64-linux-gnu", "/usr/libexec"], lambda p: not is_text(p) and not p.endswith((".gz", ".png", ".jar"))), 45 << 20)
take(files(["/usr/share", "/usr/lib"], lambda p: p.endswith((".gz", ".png", ".jar", ".xz"))), 25 << 20)

# The pack for the file writer: name length, content length, name, content.
import struct
with open(os.path.join(data, "mixed.pack"), "wb") as pk:
    for name in sorted(os.listdir(mixed)):
        b = open(os.path.join(mixed, name), "rb").read()
        pk.write(struct.pack("<II", len(name), len(b)) + name.encode() + b)
with open(os.path.join(data, "single.pack"), "wb") as pk:
    b = open(os.path.join(data, "text.bin"), "rb").read()
    pk.write(struct.pack("<II", 8, len(b)) + b"text.bin" + b)
PY
  (cd "$data/mixed" && ls > ../mixed.list && zip -q -X ../mixed.zip -@ < ../mixed.list \
     && zip -q -X -P benchpass ../mixed-enc.zip -@ < ../mixed.list)
  (cd "$data" && zip -q -X single.zip text.bin && zip -q -X -P benchpass single-enc.zip text.bin)
  sed "s|^|$data/mixed/|" "$data/mixed.list" > "$data/mixed.paths"
  touch "$data/done"
fi

. scripts/xvfb.sh
. scripts/wine-prefix.sh
start_xvfb
tk_prepare_prefix "$root/$win32/wineprefix"
wine=$win32/wine-run.sh

entries=$(wc -l < "$data/mixed.list")
mixed_mb=$(du -sm --apparent-size "$data/mixed" | cut -f1)
echo "== Data: mixed archive $entries entries, $mixed_mb MB ($(du -m "$data/mixed.zip" | cut -f1) MB zipped); single entry 100 MiB of text"
echo
echo "== Inflate and CRC-32 (best of 3; MB/s of decoded data)"
$native/bench/inflate_bench single "$data/text.bin"
$native/bench/inflate_bench mixed "@$data/mixed.paths"
$wine $win32/bin/inflate_bench.exe single "$data/text.bin" 2>/dev/null
$wine $win32/bin/inflate_bench.exe mixed "@$data/mixed.paths" 2>/dev/null

# Wall time in seconds and peak resident memory of one command, best of two runs.
measure() {
  local best="" mem="" t m
  for _ in 1 2; do
    rm -rf "$out"; mkdir -p "$out"
    /usr/bin/time -f "%e %M" -o "$out.time" "$@" >/dev/null 2>&1 || { echo "failed"; return; }
    read -r t m < "$out.time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; mem=$m; fi
  done
  echo "$best ${mem}KB"
}

# The same for a command whose exit status does not matter (time notes a failing status on a line
# of its own before the figures).
measure_status() {
  local best="" t m
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$out.time" "$@" >/dev/null 2>&1 || true
    read -r t m < <(tail -n 1 "$out.time")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}

tk_native=$(ls $native/tools/tkunzip/tkunzip 2>/dev/null | head -1 || true)
tk_win32=$(ls $win32/bin/tkunzip.exe 2>/dev/null | head -1 || true)
echo
echo "== Whole-archive extraction to tmpfs (seconds wall, peak RSS)"
for a in mixed single; do
  zipf=$data/$a.zip
  u=$(measure unzip -o -qq -j "$zipf" -d "$out")
  b=$(measure bsdtar -xf "$zipf" -C "$out")
  if [ -n "$tk_native" ]; then
    t=$(measure "$tk_native" -d "$out" "$zipf")
    te=$(measure "$tk_native" -P benchpass -d "$out" "$data/$a-enc.zip")
  else
    t="n/a"; te="n/a"
  fi
  [ "$a" = single ] && native_single=$t
  printf '%-7s tkunzip %s | unzip -o -qq -j %s | bsdtar %s | tkunzip encrypted %s\n' "$a" "$t" "$u" "$b" "$te"
  if [ "$t" != "n/a" ]; then
    awk -v t="${t%% *}" -v u="${u%% *}" -v e="${te%% *}" \
      'BEGIN{printf "        tkunzip/unzip %.2f, encrypted/plain %.2f\n", t/u, e/t}'
  fi
done

echo
echo "== Win32 under Wine (seconds wall)"
# What starting a Win32 program under Wine costs by itself: tkunzip.exe with a bad command line.
start=n/a
if [ -n "$tk_win32" ]; then
  start=$(measure_status $wine "$tk_win32")
  printf 'Wine start of tkunzip.exe (usage only) %s\n' "$start"
fi
for a in mixed single; do
  w=$(measure $wine $win32/bin/write_files.exe "$data/$a.pack" "$out")
  if [ -n "$tk_win32" ]; then
    t=$(measure $wine "$tk_win32" -d "$out" "$data/$a.zip")
  else
    t="n/a"
  fi
  printf '%-7s tkunzip.exe %s | writing the same files %s\n' "$a" "$t" "$w"
  if [ "$t" != "n/a" ]; then
    awk -v t="${t%% *}" -v w="${w%% *}" 'BEGIN{printf "        tkunzip.exe/writing %.2f\n", t/w}'
    if [ "$a" = single ] && [ "${native_single:-n/a}" != "n/a" ]; then
      awk -v t="${t%% *}" -v n="${native_single%% *}" -v s="${start%% *}" \
        'BEGIN{printf "        tkunzip.exe under Wine/native tkunzip %.2f, without the Wine start %.2f\n", t/n, (t-s)/n}'
    fi
  fi
done
