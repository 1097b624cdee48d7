#!/usr/bin/env bash
# Makes a demo installation medium in the given folder: SETUP.EXE, the archive setup.tk (made with
# zip) and the seven companion text files, which carry SETUP.EXE's own last-write time. A third
# argument names the main program stand-in to deliver as tarvik32.ex_ (else a line of text stands in).
set -euo pipefail
setup_exe=$1
medium=$2
main_program=${3:-}
rm -rf "$medium"
mkdir -p "$medium"
cp -p "$setup_exe" "$medium/SETUP.EXE"
product=$(mktemp -d)
trap 'rm -rf "$product"' EXIT
mkdir -p "$product/docs"
if [ -n "$main_program" ]; then
  cp "$main_program" "$product/tarvik32.ex_"
else
  printf 'Stand-in for the Tarvik main program.\n' > "$product/tarvik32.ex_"
fi
for i in $(seq 400); do echo "Tarvik help, line $i: archives are opened, tested and extracted here."; done > "$product/docs/tarvik.hlp"
head -c 300000 /dev/urandom > "$product/tkcore.dll"
printf 'Sample archive list.\n' > "$product/docs/samples.txt"
medium_abs=$(realpath "$medium")
(cd "$product" && zip -q -X -9 -r "$medium_abs/setup.tk" .)
for name in README.TXT TARVIK.TXT LICENSE.TXT VENDOR.TXT WHATSNEW.TXT FILE_ID.DIZ ORDER.TXT; do
  printf '%s of the Tarvik demo medium.\r\n' "$name" > "$medium/$name"
  touch -r "$medium/SETUP.EXE" "$medium/$name"
done
