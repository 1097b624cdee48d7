# Sourced by the scripts and by build/*/wine-run.sh: the one Wine environment and the one routine
# that prepares a prefix, for the tests, the demo, the screenshots and the benchmark.

# tk_wine_env PREFIX: exports the environment every Wine run of this tree uses: a 32-bit prefix, no
# debug output, and neither Mono nor Gecko offered when the prefix is made (each may be overridden
# from outside: WINEDEBUG=+debugstr, for example).
tk_wine_env() {
  export WINEPREFIX=$1
  export WINEARCH=win32
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}

# tk_windows_path PATH: the name a program of the prefix in WINEPREFIX gives the Unix PATH: the
# drive whose folder holds it (the deepest, when the folders of drives nest) and the rest with
# backslashes. Fails, saying so, when no drive of the prefix reaches it (a test prefix has no Z:).
tk_windows_path() {
  local path link target best= best_target= rest
  path=$(realpath -m "$1")
  for link in "$WINEPREFIX"/dosdevices/[a-z]:; do
    [ -e "$link" ] || continue
    target=$(realpath -m "$link")
    target=${target%/}
    case "$path/" in
      "$target"/*) [ -n "$best" ] && [ ${#target} -le ${#best_target} ] || { best=${link##*/}; best_target=$target; } ;;
    esac
  done
  if [ -z "$best" ]; then
    echo "tk_windows_path: no drive of $WINEPREFIX reaches $1" >&2
    return 1
  fi
  rest=${path#"$best_target"}
  rest=${rest#/}
  printf '%s\\%s' "${best^^}" "${rest//\//\\}"
}

# tk_unix_path WINDOWS_PATH: the Unix path of a drive-letter path of the prefix in WINEPREFIX.
tk_unix_path() {
  local letter=${1:0:1} rest=${1:2}
  rest=${rest#\\}
  [ -e "$WINEPREFIX/dosdevices/${letter,,}:" ] || { echo "tk_unix_path: no drive $letter: in $WINEPREFIX" >&2; return 1; }
  printf '%s/%s' "$(realpath -m "$WINEPREFIX/dosdevices/${letter,,}:")" "${rest//\\//}"
}

# tk_in_desktop NAME SIZE PROGRAM [ARGUMENTS...]: runs a program under Wine in the prefix in
# WINEPREFIX inside a virtual desktop window NAME of SIZE (WIDTHxHEIGHT), so that captions and
# frames are drawn and the program's windows and the ones it starts share one desktop. The
# desktop's process does not hand back the program's exit status.
tk_in_desktop() {
  local name=$1 size=$2
  shift 2
  wine explorer "/desktop=$name,$size" "$@"
}

# tk_prepare_prefix PREFIX [LETTER=FOLDER[=LABEL]]...: makes the prefix once and sets it up for
# runs on a private Xvfb (DISPLAY must be set), then points each drive letter at its folder (made
# when missing) with the volume label given (LETTER= with no folder removes the drive), and restarts the prefix's server so that the mount
# manager learns the drives and labels. Wine reads a label from the file .windows-label at the
# drive's root and keeps it for the life of the server, so labels are in place before any program
# asks. Leaves the environment of tk_wine_env PREFIX exported, and the prefix's server running
# until stop_xvfb (scripts/xvfb.sh) stops it at exit.
tk_prepare_prefix() {
  local prefix=$1 drive letter folder label
  shift
  tk_wine_env "$prefix"
  if [ ! -f "$prefix/system.reg" ]; then
    echo "Creating the Wine prefix $prefix (once, about 10 s)" >&2
    wineboot -i >/dev/null 2>&1
  fi
  # Caption buttons are glyphs of the Marlett font, which this Wine does not find in its data
  # folder: put a copy where every Wine program loads fonts from.
  if [ ! -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
  fi
  # Xvfb has no window manager: windows that Wine leaves to one wait 2 s for it each time they are
  # hidden, so Wine manages them itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # A crashing process must end, not wait in the debugger until a timeout.
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
  # COM1, and AUX with it, lead to a plain file, so that a program (or a test) that opens the device
  # writes there and the machine's serial port is never opened. Wine's mount manager makes the link
  # from the Ports key; the link is put in place for this start too.
  : > "$prefix/drive_c/com1.dev"
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$prefix/drive_c/com1.dev" /f >/dev/null 2>&1
  ln -sfn "$prefix/drive_c/com1.dev" "$prefix/dosdevices/com1"
  for drive in "$@"; do
    letter=${drive%%=*}
    folder=${drive#*=}
    label=
    if [ -z "$folder" ]; then
      rm -f "$prefix/dosdevices/$letter:"
      continue
    fi
    if [ "${folder#*=}" != "$folder" ]; then
      label=${folder#*=}
      folder=${folder%%=*}
    fi
    mkdir -p "$folder"
    if [ -n "$label" ]; then
      printf '%s\n' "$label" > "$folder/.windows-label"
    fi
    ln -sfn "$folder" "$prefix/dosdevices/$letter:"
  done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # Start the server and Wine's helper processes (services, explorer...) here, with no caller's
  # output, and keep them until the prefix is stopped (stop_xvfb of scripts/xvfb.sh): the helpers
  # inherit the output of the program that starts them, so a test that started them would be held
  # open, as would every test after it, until they end.
  case " ${TK_WINEPREFIX_TO_STOP:-} " in
    *" $prefix "*) ;;
    *) export TK_WINEPREFIX_TO_STOP="${TK_WINEPREFIX_TO_STOP:+$TK_WINEPREFIX_TO_STOP }$prefix" ;;
  esac
  wineserver -p
  wine reg query 'HKCU\Software\Wine\X11 Driver' </dev/null >/dev/null 2>&1 || true
}

# tk_prepare_test_prefix TREE [PREFIX]: a prefix of the Win32 tests of a build tree (TREE/wineprefix
# unless PREFIX is given).
# It has no drive onto the machine's root (Z: is removed), so a faulty build under test cannot
# write outside the build tree: drive B: is the build tree itself (programs in B:\bin, the test
# data, the archives, the prefix's own folders), C: the prefix's, and host programs are started as
# \\?\unix\PATH. Drive M: is a folder of the build that tests use as an installation medium, and
# W: a second letter for that same folder (one folder under two names); N: to V: carry the volume
# labels of the label tests.
tk_prepare_test_prefix() {
  local drives=$1/drives prefix=${2:-$1/wineprefix}
  # Temporary folders of test processes that were killed (each test removes its own).
  rm -rf "$prefix"/drive_c/users/*/Temp/tk*
  tk_prepare_prefix "$prefix" "z=" "b=$1" "m=$drives/m" \
    "n=$drives/n=TARVIK81R" "o=$drives/o=tarvikR" "p=$drives/p=TarViK SR1 R" "q=$drives/q=TARVIK" \
    "r=$drives/r=TARVIK8r" "s=$drives/s=TARVI81R" "t=$drives/t=R" "u=$drives/u=XTARVIKR" "v=$drives/v=TARVIKコ" "w=$drives/m"
  # The default desktop's process, started now with no caller's handles or output and kept until
  # the server ends: started by a test's first window, it would hold that test's handles, and the
  # pipe ctest reads its output from, for as long as other tests keep the desktop in use.
  if [ -f "$1/bin/indesktop.exe" ]; then
    rm -f "$prefix/drive_c/tk_desktop_ready"
    wine "$1/bin/indesktop.exe" --hold 'C:\tk_desktop_ready' </dev/null >/dev/null 2>&1 &
    local waited
    for waited in $(seq 200); do
      [ -e "$prefix/drive_c/tk_desktop_ready" ] && break
      sleep 0.05
    done
  fi
}
