#!/usr/bin/env bash
# fs_condition.sh KIND DIR WINE-RUN [ITS OPTIONS] TEST-EXE ARGS...: prepares DIR (inside the build folder), runs
# the test executable under Wine with TK_FS_FOLDER=DIR, and undoes the preparation whatever happens.
#   readonly: DIR holds "tkcab3.dll" made immutable with chattr +i (Wine as root ignores the
#             read-only attribute and the mode bits);
#   full:     DIR is a 64 KiB tmpfs filled to its last 4 KiB page, less than the stub needs;
#   room:     DIR is an empty 48 MiB tmpfs, which the test fills when it chooses.
# With TK_FS_UNC_LINK set (a path in a prefix's dosdevices/unc), that link leads to DIR for the run,
# so that DIR is also a network folder; the folders made for it are removed afterwards.
set -euo pipefail
kind=$1 dir=$2 run=$3
shift 3
link=${TK_FS_UNC_LINK:-}
made=()
cleanup() {
  if [ -n "$link" ]; then
    rm -f "$link"
    for ((i = ${#made[@]} - 1; i >= 0; i--)); do rmdir "${made[$i]}" 2>/dev/null || true; done
  fi
  case $kind in
    readonly) chattr -i "$dir/tkcab3.dll" 2>/dev/null || true ;;
    full|room) mountpoint -q "$dir" && umount "$dir" || true ;;
  esac
  rm -rf "$dir"
}
trap cleanup EXIT
cleanup
mkdir -p "$dir"
case $kind in
  readonly)
    printf 'product file\n' > "$dir/tkcab3.dll"
    chattr +i "$dir/tkcab3.dll"
    ;;
  full)
    mount -t tmpfs -o size=64k tmpfs "$dir"
    dd if=/dev/zero of="$dir/filler" bs=4096 count=15 status=none
    ;;
  room)
    mount -t tmpfs -o size=48m tmpfs "$dir"
    ;;
  *) echo "unknown condition $kind" >&2; exit 2 ;;
esac
if [ -n "$link" ]; then
  parent=$(dirname "$link")
  missing=()
  while [ ! -d "$parent" ]; do missing=("$parent" "${missing[@]}"); parent=$(dirname "$parent"); done
  for folder in "${missing[@]}"; do mkdir "$folder" && made+=("$folder"); done
  ln -sfn "$dir" "$link"
fi
TK_FS_FOLDER=$dir "$run" "$@"
