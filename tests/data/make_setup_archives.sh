#!/usr/bin/env bash
# Makes the archives of the run tests with Info-ZIP zip: OUT/ok.tk (a small product), OUT/badcrc.tk
# (the same with one data byte changed, its CRC left as it was), OUT/big.tk (many entries, so
# that a run lasts long enough to be cancelled) and OUT/mid.tk (an ordinary product of some 400 KB,
# whose meter moves in the extraction and in the companion copy). No entry is named like a
# companion file, whose copy would replace it.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/ok/docs" "$work/big"
cd "$work/ok"
printf 'MZ main program stand-in\n' > tarvik32.ex_
for i in $(seq 200); do echo "Line $i of the Tarvik manual."; done > manual.txt
printf 'Help text for Tarvik.\n' > docs/help.txt
: > empty.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ manual.txt docs/help.txt empty.txt
rm -f "$out/ok.tk"
zip -q -X -0 "$out/ok.tk" tarvik32.ex_
zip -q -X -9 "$out/ok.tk" manual.txt docs/help.txt empty.txt
# Change the first data byte of the stored tarvik32.ex_ (its local header is 30 bytes plus the
# 12-character name) and keep the CRC of the header.
cp "$out/ok.tk" "$out/badcrc.tk"
printf 'X' | dd of="$out/badcrc.tk" bs=1 seek=42 conv=notrunc status=none
cd "$work/big"
for i in $(seq 300); do head -c 65536 /dev/urandom > "part$i.bin"; done
rm -f "$out/big.tk"
zip -q -X -0 -r "$out/big.tk" .
mkdir -p "$work/mid"
cd "$work/mid"
printf 'MZ main program stand-in\n' > tarvik32.ex_
for i in $(seq 8); do head -c 40000 /dev/urandom > "data$i.bin"; done
for i in $(seq 2000); do echo "Line $i of the Tarvik manual."; done > manual.txt
rm -f "$out/mid.tk"
zip -q -X -6 "$out/mid.tk" tarvik32.ex_ data*.bin manual.txt
