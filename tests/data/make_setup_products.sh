#!/usr/bin/env bash
# Makes what the run tests build their media from with tkmedium: OUT/product-ok (a small product),
# OUT/product-big (many entries, so that a run lasts long enough to be cancelled) and
# OUT/companions (the seven companion files). Damaged media are derived from tkmedium's output.
set -euo pipefail
out=$1
rm -rf "$out/product-ok" "$out/product-big" "$out/companions"
mkdir -p "$out/product-ok" "$out/product-big" "$out/companions"
cd "$out/product-ok"
printf 'MZ main program stand-in\n' > tarvik32.ex_
for i in $(seq 200); do echo "Line $i of the Tarvik readme."; done > readme.txt
# Stored as "docs_help.txt"; a test turns its name into "docs/help.txt" to see it installed flat.
printf 'Help text for Tarvik.\n' > docs_help.txt
: > empty.txt
touch -d '2002-06-01 12:00:00' tarvik32.ex_ readme.txt docs_help.txt empty.txt
cd "$out/product-big"
printf 'MZ main program stand-in\n' > tarvik32.ex_
for i in $(seq 300); do head -c 65536 /dev/urandom > "part$i.bin"; done
cd "$out/companions"
for name in README.TXT TARVIK.TXT LICENSE.TXT VENDOR.TXT WHATSNEW.TXT FILE_ID.DIZ ORDER.TXT; do
  printf '%s of the test medium.\r\n' "$name" > "$name"
done
touch "$out/products.stamp"
