#!/usr/bin/env bash
# Makes the archives of the run tests with Info-ZIP zip: OUT/ok.tk (a small product whose main
# program is the stand-in MAIN_STANDIN, its files kept in OUT/product for comparison),
# OUT/badcrc.tk (a product with one data byte of its stored main program changed, the CRC left as it
# was), OUT/nomain.tk (no main program), OUT/damaged.tk and OUT/big.tk (many entries, so that a run lasts long enough to be cancelled).
set -euo pipefail
out=$1
standin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out/product"
mkdir -p "$out/product/docs" "$work/text" "$work/big"
cd "$out/product"
cp "$standin" tarvik32.ex_
for i in $(seq 200); do echo "Line $i of the Tarvik readme."; done > readme.txt
printf 'Help text for Tarvik.\n' > docs/help.txt
: > empty.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ readme.txt docs/help.txt empty.txt
rm -f "$out/ok.tk"
zip -q -X -0 "$out/ok.tk" tarvik32.ex_
zip -q -X -9 "$out/ok.tk" readme.txt docs/help.txt empty.txt
# Change the first data byte of the stored tarvik32.ex_ (its local header is 30 bytes plus the
# 12-character name) and keep the CRC of the header. The main program here is a line of text, so
# that the damage report names fixed CRC values.
cd "$work/text"
printf 'MZ main program stand-in\n' > tarvik32.ex_
cp "$out/product/readme.txt" readme.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ readme.txt
rm -f "$out/badcrc.tk"
zip -q -X -0 "$out/badcrc.tk" tarvik32.ex_
zip -q -X -9 "$out/badcrc.tk" readme.txt
printf 'X' | dd of="$out/badcrc.tk" bs=1 seek=42 conv=notrunc status=none
# OUT/nomain.tk: a product without its main program, whose rename then fails; OUT/damaged.tk: the
# same with a byte of its last entry changed. Each holds 64 KiB of stored data, enough for the
# meter, which counts in 10 KiB units.
head -c 65536 /dev/urandom > data.bin
touch -d '2002-06-01 12:00:00' data.bin
rm -f "$out/nomain.tk" "$out/damaged.tk"
zip -q -X -9 "$out/nomain.tk" readme.txt
zip -q -X -0 "$out/nomain.tk" data.bin
cp "$out/nomain.tk" "$out/damaged.tk"
size=$(stat -c %s "$out/damaged.tk")
# The central directory of two entries (46 bytes each plus the names) and its 22-byte end lie
# behind the last entry's data, some 130 bytes: the byte 300 before the end is inside data.bin's data.
printf 'X' | dd of="$out/damaged.tk" bs=1 seek=$((size - 300)) conv=notrunc status=none
cd "$work/big"
for i in $(seq 300); do head -c 65536 /dev/urandom > "part$i.bin"; done
rm -f "$out/big.tk"
zip -q -X -0 -r "$out/big.tk" .
