#!/usr/bin/env bash
# Makes what the run tests build their media from with tkmedium (no product file is named like a
# companion file, whose copy would replace it): OUT/product-ok (a small product
# whose main program is the stand-in MAIN_STANDIN), OUT/product-text (its main program a line of
# text, so that a damage report names fixed CRC values), OUT/product-data (64 KiB of data for the meter), OUT/product-device (an
# entry that a test renames after a device), OUT/product-big (many entries, so that a
# run lasts long enough to be cancelled) and OUT/companions (the seven companion files). Damaged
# media are byte edits of tkmedium's output.
#   make_setup_products.sh OUT MAIN_STANDIN
set -euo pipefail
out=$1
standin=$2
# seeded_files SEED SIZE NAME...: incompressible files of SIZE bytes, the same on every machine
# (Python's generator from the fixed seed, one stream over the files in turn).
seeded_files() {
  python3 - "$@" <<'PY'
import random, sys
rng = random.Random(int(sys.argv[1]))
size = int(sys.argv[2])
for path in sys.argv[3:]:
    with open(path, "wb") as f:
        f.write(rng.randbytes(size))
PY
}
rm -rf "$out/product-ok" "$out/product-text" "$out/product-data" "$out/product-mid" "$out/product-device" "$out/product-big" "$out/companions"
mkdir -p "$out/product-ok" "$out/product-text" "$out/product-big" "$out/companions"
cd "$out/product-ok"
cp "$standin" tarvik32.ex_
for i in $(seq 200); do echo "Line $i of the Tarvik manual."; done > manual.txt
# Stored as "docs_help.txt"; a test turns its name into "docs/help.txt" to see it installed flat.
printf 'Help text for Tarvik.\n' > docs_help.txt
: > empty.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ manual.txt docs_help.txt empty.txt
cd "$out/product-text"
printf 'MZ main program stand-in\n' > tarvik32.ex_
cp "$out/product-ok/manual.txt" manual.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ manual.txt
# 64 KiB of stored data, enough for the meter, which counts in 10 KiB units; a test damages a byte
# of it, or renames the main program away so that its rename fails.
mkdir -p "$out/product-data"
cd "$out/product-data"
printf 'MZ main program stand-in\n' > tarvik32.ex_
cp "$out/product-ok/manual.txt" manual.txt
seeded_files 64 65536 data.bin
touch -d '2002-06-01 12:00:00' tarvik32.ex_ manual.txt data.bin
mkdir -p "$out/product-device"
cd "$out/product-device"
printf 'MZ main program stand-in\n' > tarvik32.ex_
# A test turns "nux.txt" into "nul.txt", which Windows opens as the null device.
printf 'not for a device\n' > nux.txt
# OUT/product-mid: an ordinary product of some 400 KB, whose meter moves in the extraction and in
# the companion copy.
mkdir -p "$out/product-mid"
cd "$out/product-mid"
cp "$standin" tarvik32.ex_
seeded_files 400 40000 $(seq -f "data%g.bin" 8)
for i in $(seq 2000); do echo "Line $i of the Tarvik manual."; done > manual.txt
cd "$out/product-big"
printf 'MZ main program stand-in\n' > tarvik32.ex_
seeded_files 300 65536 $(seq -f "part%g.bin" 300)
cd "$out/companions"
for name in README.TXT TARVIK.TXT LICENSE.TXT VENDOR.TXT WHATSNEW.TXT FILE_ID.DIZ ORDER.TXT; do
  printf '%s of the test medium.\r\n' "$name" > "$name"
done
touch "$out/products.stamp"
