#!/usr/bin/env bash
# Benchmark: the Deflate decoder, CRC-32 and the bare cipher against zlib and libdeflate (natively
# and as Win32 programs under Wine); whole-archive extraction by tkunzip against Info-ZIP unzip,
# against the Wine floor (writing the same files from a static buffer and decoding the same
# streams with libdeflate), and against the native build; and the whole installation by SETUP.EXE beside tkunzip.exe in a Wine virtual desktop,
# over an earlier installation against a fresh one, its fixed cost in stages from its log's times, and its memory.
# Every ratio comes from alternating rounds and is printed as the median with its range, beside the
# Wine server requests of one run of each program (counted first, under a server started with
# -d1, untimed), and the machine's load before and after. The data is generated from a fixed seed
# (bench/make_data.py) under build/bench-data on first use.
#   bash scripts/bench.sh            (TK_BENCH_ROUNDS=N for more rounds; default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
data=$root/build/bench-data
out=/dev/shm/tk-bench-$$
rounds=${TK_BENCH_ROUNDS:-7}
# The programs measured: natively an optimised tree without sanitizers (the preset bench-native),
# and the Win32 tree that ships (the one the tests run).
native=build/bench-native
win32=build/win32
prefix=$root/$win32/wineprefix

bench_configure() {
  bench_libdeflate_i686
  bash scripts/build.sh --target inflate_bench --target inflate_shapes --target tkunzip --target tkmedium bench-native >/dev/null
  bash scripts/build.sh --target inflate_bench --target inflate_bench_altword --target inflate_shapes --target tkunzip \
    --target write_files --target setup --target setup_bench --target progress_bench --target standin_main win32 >/dev/null
}

# libdeflate for i686, a benchmark dependency only (natively the package libdeflate-dev serves):
# Debian's source package, fetched with apt-get through a source list of its own under
# build/apt-src (the machine's apt configuration stays as it is), its lib/*.c (and the x86 CPU
# feature probe they call) built with i686-w64-mingw32-gcc -O2 into build/libdeflate-i686, where
# bench/CMakeLists.txt finds libdeflate.a and libdeflate.h. Done once.
bench_libdeflate_i686() {
  local dest=$root/build/libdeflate-i686 apt=$root/build/apt-src
  [ -f "$dest/libdeflate.a" ] && [ -f "$dest/libdeflate.h" ] && return
  echo "Building libdeflate for i686 from Debian's source package in $dest (once)" >&2
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src" "$dest"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    > "$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
              -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -qq update
  (cd "$apt/src" && apt-get "${opts[@]}" -qq source --download-only libdeflate)
  local tarball
  tarball=$(ls "$apt"/src/libdeflate_*.orig.tar.* | head -n 1)
  rm -rf "$dest/src" && mkdir -p "$dest/src"
  tar -xf "$tarball" -C "$dest/src" --strip-components=1
  local objs=() f
  for f in "$dest"/src/lib/*.c "$dest"/src/lib/x86/*.c; do
    i686-w64-mingw32-gcc -O2 -c -I"$dest/src" "$f" -o "$dest/$(basename "$f" .c).o"
    objs+=("$dest/$(basename "$f" .c).o")
  done
  i686-w64-mingw32-ar rcs "$dest/libdeflate.a" "${objs[@]}"
  cp "$dest/src/libdeflate.h" "$dest/libdeflate.h"
}

# The prefix of the Win32 tree, prepared by the shared routine; its server is kept running for the
# whole benchmark, so that every program start costs the same. The programs name the data by drive
# Z:, which the tests take out of the same prefix: it is put back.
bench_prefix() {
  . scripts/wine-prefix.sh
  tk_prepare_prefix "$prefix" "z=/"
}

# Removes what this run put on tmpfs, and stops its Xvfb and its prefix's Wine server.
bench_cleanup() {
  rm -rf "$out" "$out".*
  stop_xvfb
}

# The data sets and their archives, the same bytes on every machine: Info-ZIP zip at its level 6,
# and Python's zipfile (zlib at level 6) for the decoder rows.
bench_data() {
  local stamp="generator $(sha1sum bench/make_data.py | cut -c1-12), Python archives, files500, files10000, files1000large"
  [ -f "$data/done" ] && [ "$(cat "$data/done")" = "$stamp" ] && return
  echo "Making the benchmark data in $data (once, about a minute)" >&2
  rm -rf "$data"
  mkdir -p "$data"
  python3 bench/make_data.py "$data"
  local s
  for s in mixed small; do
    (cd "$data/$s" && zip -q -r -D -X ../$s.zip . && zip -q -r -D -X -P benchpass ../$s-enc.zip .)
  done
  (cd "$data/files1000" && zip -q -r -D -X ../files1000.zip .)
  (cd "$data/files1000large" && zip -q -r -D -X ../files1000large.zip .)
  # Every other file of the 1,000: half the entries of the same product, the other size from which
  # SETUP.EXE's cost per entry is told apart from its fixed cost.
  (cd "$data/files1000" && ls | sort | awk 'NR % 2 == 1' | zip -q -D -X -@ ../files500.zip)
  (cd "$data/one" && zip -q -X ../one.zip one.txt)
  (cd "$data" && zip -q -X single.zip text.bin && zip -q -X -P benchpass single-enc.zip text.bin)
  (cd "$data" && zip -q -X single200.zip text200.bin)
  # The mixed set's files in one folder, as the setup lays them out, for the flat floor.
  sed 's/^.*\\//' "$data/mixed.files" > "$data/mixed.flat.files"
  (cd "$data/mixed" && find . -type f | sort | sed "s|^\.|$data/mixed|") > "$data/mixed.paths"
  python3 - "$data" <<'EOF'
import os, sys, zipfile
data = sys.argv[1]
for name, top in (("small", "small"), ("mixed", "mixed"), ("single", None)):
    with zipfile.ZipFile(os.path.join(data, name + "-py.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        if top is None:
            z.write(os.path.join(data, "text.bin"), "text.bin")
            continue
        base = os.path.join(data, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for f in sorted(files):
                path = os.path.join(folder, f)
                z.write(path, os.path.relpath(path, base))
EOF
  echo "$stamp" > "$data/done"
}

bench_configure
bench_data
. scripts/xvfb.sh
export TK_WINEPREFIX_TO_STOP=$prefix
start_xvfb
trap bench_cleanup EXIT  # after start_xvfb: its own trap is replaced here, and called from ours
bench_prefix
wine=$root/$win32/wine-run.sh

# The media of the SETUP.EXE rows, laid out by tkmedium as a packager would: each data set with
# the stand-in main program as tarvik32.ex_ for a product (its files linked, not copied, into one
# flat folder beside the data, as the setup installs them and tkmedium takes them; ln stops on two
# files of one name), the seven companion files and SETUP.EXE. tkmedium packs at zlib's level 6,
# as the data sets' own archives are; tkunzip.exe's rows extract the medium's archive too.
bench_media() {
  local s product
  rm -rf "$out.companions"
  mkdir -p "$out.companions"
  for name in README.TXT TARVIK.TXT LICENSE.TXT VENDOR.TXT WHATSNEW.TXT FILE_ID.DIZ ORDER.TXT; do
    printf '%s of the benchmark medium.\r\n' "$name" > "$out.companions/$name"
  done
  for s in files1000 files500 files1000large mixed files10000 single200 single one; do
    product=$data/product-$s
    rm -rf "$product"
    mkdir -p "$product"
    case $s in
      files1000 | files1000large | mixed | files10000) find "$data/$s" -type f -exec ln -t "$product" {} + ;;
      files500) (cd "$data/files1000" && ls | sort | awk 'NR % 2 == 1' | xargs ln -t "$product") ;;
      single200) ln "$data/text200.bin" "$product/" ;;
      single) ln "$data/text.bin" "$product/" ;;
      one) ln "$data/one/one.txt" "$product/" ;;
    esac
    cp $win32/bin/standin_main.exe "$product/tarvik32.ex_"
    rm -rf "$out.medium-$s"
    $native/tools/tkmedium/tkmedium --setup $win32/bin/SETUP.EXE --product "$product" \
      --companions "$out.companions" "$out.medium-$s" >/dev/null
  done
}

# setup_bench.exe in the benchmark's virtual desktop: OUTPUT ROUNDS DESTROOT MEDIUM... (ROUNDS 0: one
# run each, for counts and memory), its own output thrown away.
run_setup_bench() {
  local output=$1 rounds=$2 dest=$3
  shift 3
  TK_STANDIN_SECONDS=0 tk_in_desktop tkbench 1024x768 "$(tk_windows_path "$win32/bin/setup_bench.exe")" \
    "$(tk_windows_path "$output")" "$rounds" "$(tk_windows_path "$root/$win32/bin/tkunzip.exe")" "$(tk_windows_path "$dest")" \
    "$(tk_windows_path "$root/$win32/bin/standin_main.exe")" "$(tk_windows_path "$data/one.zip")" "$@" >/dev/null 2>&1 || true
}

# The SETUP.EXE rows, ROUNDS rounds into OUTPUT. The over= media are the over-install rows (over an
# earlier installation of the same medium against a fresh one); the /LOG runs give the stages of
# SETUP.EXE's fixed cost from the log's times.
setup_bench() {
  mkdir -p "$out"
  run_setup_bench "$1" "$2" "$out" \
    "files1000|$(tk_windows_path "$out.medium-files1000")" "files500|$(tk_windows_path "$out.medium-files500")" \
    "files1000large|$(tk_windows_path "$out.medium-files1000large")" \
    "mixed|$(tk_windows_path "$out.medium-mixed")" "files10000|$(tk_windows_path "$out.medium-files10000")" \
    "single200|$(tk_windows_path "$out.medium-single200")" "single100|$(tk_windows_path "$out.medium-single")" \
    "one|$(tk_windows_path "$out.medium-one")" \
    "files1000-log|$(tk_windows_path "$out.medium-files1000")|/LOG=$(tk_windows_path "$out.setup.log")" \
    "one-log|$(tk_windows_path "$out.medium-one")|/LOG=$(tk_windows_path "$out.setup-one.log")" \
    "over=over-mixed|$(tk_windows_path "$out.medium-mixed")" \
    "over=over-files10000|$(tk_windows_path "$out.medium-files10000")"
  # The mixed over-install once more with its folders on this machine's disk, where an installation
  # goes (the rows above are on tmpfs); its lines join the others', its own one-entry runs left out.
  local disk=$root/build/bench-disk
  rm -rf "$disk"
  mkdir -p "$disk"
  run_setup_bench "$1.disk" "$2" "$disk" "over=over-mixed-disk|$(tk_windows_path "$out.medium-mixed")"
  grep -v '^[0-9]* - ' "$1.disk" >> "$1" || true
  rm -rf "$disk" "$1.disk"
}

# The Wine server requests of one run of every Wine program of the rows: the prefix's server
# restarted with -d1 (every request logged), each program run once, untimed (SETUP.EXE's runs
# watched for their memory too); then the server as the timed rounds use it again.
bench_counts() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -f -p -d1 2> "$out.server.log" &  # -p: it outlives gaps between the runs
  local server=$!
  TK_DATA=$data TK_OUT=$out TK_NATIVE=$root/$native/tools/tkunzip/tkunzip TK_WINE=$wine TK_BIN=$root/$win32/bin \
    python3 bench/rounds.py --count "$out.unixpids"
  # The memory of SETUP.EXE and tkunzip.exe, read from /proc while these runs go (Wine's counters
  # give no private bytes of another process): bench/proc_memory.py.
  python3 bench/proc_memory.py "$out.memory" SETUP.EXE tkunzip.exe &
  local sampler=$!
  setup_bench "$out.setuppids" 0
  kill -TERM $sampler
  wait $sampler || true
  wineserver -k 2>/dev/null || true
  wait $server 2>/dev/null || true
  python3 bench/server_requests.py --table "$out.server.log" "$out.unixpids" "$out.setuppids" "$counts"
  rm -f "$out.server.log"
  bench_prefix
}

load() { printf '%s (load average over 1, 5, 15 min; %s processors)' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"; }

echo "== Load before: $(load)"
echo "== Data (bench/make_data.py, seed fixed): small $(wc -l < "$data/small.files") files, $(du -sm --apparent-size "$data/small" | cut -f1) MB ($(du -m "$data/small.zip" | cut -f1) MB zipped);" \
     "mixed $(wc -l < "$data/mixed.files") files, $(du -sm --apparent-size "$data/mixed" | cut -f1) MB ($(du -m "$data/mixed.zip" | cut -f1) MB zipped);" \
     "single 100 MiB of text ($(du -m "$data/single.zip" | cut -f1) MB zipped); zip -X level 6"
echo
counts=$out.counts.json
bench_media
echo "Counting the Wine server requests of one run of each program (untimed)" >&2
bench_counts

echo "== Inflate (every deflated entry of each archive: Info-ZIP zip -6 and Python's zipfile), CRC-32 and the"
echo "   bare cipher (MB/s; median and range over 7 alternating rounds); the Win32 rows under Wine, also with the"
echo "   other width of the decoder's bit buffer"
for s in single mixed small; do
  $native/bench/inflate_bench "$s zip" "$data/$s.zip"
  $native/bench/inflate_bench --decoder-only "$s zipfile" "$data/$s-py.zip"
done
for s in single mixed small; do
  $wine $win32/bin/inflate_bench.exe "$s zip" "$data/$s.zip" 2>/dev/null
  $wine $win32/bin/inflate_bench.exe --decoder-only "$s zipfile" "$data/$s-py.zip" 2>/dev/null
  $wine $win32/bin/inflate_bench_altword.exe --decoder-only "$s zip, other word" "$data/$s.zip" 2>/dev/null
  $wine $win32/bin/inflate_bench_altword.exe --decoder-only "$s zipfile, other word" "$data/$s-py.zip" 2>/dev/null
done
echo

TK_DATA=$data TK_OUT=$out TK_NATIVE=$root/$native/tools/tkunzip/tkunzip TK_WINE=$wine TK_BIN=$root/$win32/bin \
  TK_ROUNDS=$rounds TK_COUNTS=$counts python3 bench/rounds.py

echo
setup_bench "$out.setup.txt" "$rounds"
python3 bench/setup_rows.py "$out.setup.txt" "$counts" "$data" "$out.setuppids" "$out.memory"
echo
echo "== The steps of one progress report on the real progress dialog, in the same desktop (microseconds)"
tk_in_desktop tkbench 1024x768 "$(tk_windows_path "$win32/bin/progress_bench.exe")" "$(tk_windows_path "$out.steps.txt")" >/dev/null 2>&1 || true
cat "$out.steps.txt" 2>/dev/null || echo "progress_bench wrote no figures"
rm -f "$out.steps.txt"
echo
echo "== Load after: $(load)"
