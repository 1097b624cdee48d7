#!/usr/bin/env bash
# Prepares the build's Wine prefix once, before tests start in parallel and would race to create it:
# a 32-bit prefix; drive M: on a folder of the build that tests use as an installation medium;
# drives N: to V: with the volume labels of the label tests; and COM1 on a plain file, C:\com1.dev.
# Wine reads a label from the file .windows-label at the drive's root and keeps it for the life of
# the prefix's server, so the labels are put in place here, before any test asks.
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
# COM1, and AUX with it, lead to a plain file, so that a test sees whatever reaches the device and
# the machine's serial port is never opened. Wine's mount manager makes the link from the Ports key.
com1=$prefix/drive_c/com1.dev
: > "$com1"
$run reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$com1" /f >/dev/null 2>&1
ln -sfn "$com1" "$prefix/dosdevices/com1"
# Xvfb has no window manager: windows that Wine leaves to one wait 2 s for it each time they are
# hidden, so Wine manages them itself.
$run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The mount manager learns the drives when the prefix's server starts: restart it.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
# A crashing test process must end, not wait in the debugger until its timeout.
$run reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
