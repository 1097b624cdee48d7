#!/usr/bin/env bash
# Builds SETUP.EXE, lays out a demo medium with tkmedium (build/demo/medium) and runs the setup on
# it under Wine. With a DISPLAY, the setup shows on it inside a Wine desktop window: use it as a
# user would. Without one, it runs on a private Xvfb inside a Wine virtual desktop, where
# demo_driver (tools/demo_driver.cpp) accepts every default, waiting for each screen,
# saves screenshots in build/demo/screens and reports where the product went and how the main
# program was started; a run that does not complete fails with a line saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target setup --target tkunzip --target standin_main --target demo_driver win32 >/dev/null
bash scripts/build.sh --target tkmedium native >/dev/null
demo=$PWD/build/demo

# The product: the stand-in main program as tarvik32.ex_, the command-line extractor, the manual,
# and a sample file large enough for the progress dialog to be seen at work.
rm -rf "$demo/product" "$demo/companions" "$demo/medium" "$demo/screens" "$demo/main-program.txt"
mkdir -p "$demo/product" "$demo/companions" "$demo/screens"
cp build/win32/bin/standin_main.exe "$demo/product/tarvik32.ex_"
cp build/win32/bin/tkunzip.exe "$demo/product/tkunzip.exe"
sed 's/$/\r/' README.md > "$demo/product/manual.txt"
python3 - "$demo/product/samples.dat" <<'PY'
import random, sys
random.seed(81)
words = open("README.md").read().split()
with open(sys.argv[1], "w", newline="\r\n") as f:
    for i in range(600000):
        f.write("%7d %s\n" % (i, " ".join(random.choice(words) for _ in range(12))))
PY
for name in README.TXT TARVIK.TXT LICENSE.TXT VENDOR.TXT WHATSNEW.TXT FILE_ID.DIZ ORDER.TXT; do
  printf '%s of the Tarvik demo medium.\r\n' "$name" > "$demo/companions/$name"
done
build/native/tools/tkmedium/tkmedium --setup build/win32/bin/SETUP.EXE --product "$demo/product" \
  --companions "$demo/companions" "$demo/medium"

export TK_WINEPREFIX_TO_STOP=$demo/wineprefix
. scripts/xvfb.sh
. scripts/wine-prefix.sh
headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  start_xvfb
else
  trap stop_xvfb EXIT
fi
# The medium is drive D: with the label of a release medium.
tk_prepare_prefix "$demo/wineprefix" "d=$demo/medium=TARVIK81R"
# The folders the setup may suggest, emptied so that the run installs afresh.
rm -rf "$WINEPREFIX/drive_c/Tarvik" "$WINEPREFIX/drive_c/Program Files/Tarvik"
# The stand-in main program records how it was started here, outside the install folder.
export TK_STANDIN_RECORD=$(tk_windows_path "$demo/main-program.txt") TK_STANDIN_SECONDS=30

if [ $headless -eq 0 ]; then
  echo "Running D:\\SETUP.EXE on $DISPLAY (the medium is $demo/medium)"
  tk_in_desktop TarvikSetup 800x600 'D:\SETUP.EXE' || true
  for folder in "$WINEPREFIX/drive_c/Tarvik" "$WINEPREFIX/drive_c/Program Files/Tarvik"; do
    [ -d "$folder" ] && { echo "Installed into ${folder#$WINEPREFIX/}:"; ls -l "$folder"; }
  done
  [ -s "$demo/main-program.txt" ] && { echo "The main program was started with:"; cat "$demo/main-program.txt"; }
  exit 0
fi

# Headless: every program of the prefix runs inside one virtual desktop, so the driver sees the
# setup's windows, and the desktop's windows are what the screenshots show.
# The desktop process reads the setting when it starts: restart this prefix's server after setting it.
if ! grep -qs '^"Default"="800x600"' "$WINEPREFIX/user.reg"; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
fi
echo "Running D:\\SETUP.EXE on a private display (the medium is $demo/medium)"
status=0
wine "$(tk_windows_path "$PWD/build/win32/bin/demo_driver.exe")" 'D:\SETUP.EXE' "$(tk_windows_path "$demo/screens")" 2>&1 \
  | tr -d '\r' | tee "$demo/driver.log" || status=${PIPESTATUS[0]}
for shot in "$demo"/screens/*.bmp; do
  [ -f "$shot" ] || continue
  convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done
echo "Screenshots: $demo/screens/ ($(cd "$demo/screens" && ls | tr '\n' ' '))"
installed=$(sed -n 's/^installed into: //p' "$demo/driver.log")
if [ -n "$installed" ]; then
  unix=$(tk_unix_path "$installed" || true)
  [ -d "$unix" ] && { echo "Installed into $installed ($unix):"; ls -l "$unix"; }
fi
if [ "$status" -ne 0 ]; then
  echo "The demo run did not complete (demo_driver exit code $status)." >&2
  exit "$status"
fi
echo "The demo run completed."
