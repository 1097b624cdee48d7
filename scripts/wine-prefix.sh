#!/usr/bin/env bash
# Prepares the build's Wine prefix once, before tests start in parallel and would race to create it:
# a 32-bit prefix; drive M: on a folder of the build that tests use as an installation medium; and
# drives N: to V: with the volume labels of the label tests. Wine reads a label from the file
# .windows-label at the drive's root and keeps it for the life of the prefix's server, so the
# labels are put in place here, before any test asks.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$PWD/build/win32/wineprefix
run=build/win32/wine-run.sh
if [ ! -f "$prefix/system.reg" ]; then
  echo "Creating the Wine prefix (once, about 10 s)" >&2
  $run wineboot -i >/dev/null 2>&1
fi
drives=$PWD/build/win32/drives
mkdir -p "$drives/m"
ln -sfn "$drives/m" "$prefix/dosdevices/m:"
while read -r letter label; do
  mkdir -p "$drives/$letter"
  printf '%s\n' "$label" > "$drives/$letter/.windows-label"
  ln -sfn "$drives/$letter" "$prefix/dosdevices/$letter:"
done <<'LABELS'
n TARVIK81R
o tarvikR
p TarViK SR1 R
q TARVIK
r TARVIK8r
s TARVI81R
t R
u XTARVIKR
v TARVIKコ
LABELS
# Xvfb has no window manager: windows that Wine leaves to one wait 2 s for it each time they are
# hidden, so Wine manages them itself.
$run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The mount manager learns the drives when the prefix's server starts: restart it.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
# A crashing test process must end, not wait in the debugger until its timeout.
$run reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
