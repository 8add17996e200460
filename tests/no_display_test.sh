#!/usr/bin/env bash
# The real executable where no window can open (no X display, no Wayland,
# an X display that is not there): a clear message on standard error, exit
# status 1, nothing on standard output, no file made, no crash.
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
check() {
  local what=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 20 "$game" >out.txt 2>err.txt
  local status=$?
  local made
  made=$(ls -A | grep -vxE 'out.txt|err.txt' || true)
  if [ "$status" -ne 1 ] || ! grep -q "cannot open the game's window" err.txt || [ -s out.txt ] || [ -n "$made" ]; then
    echo "FAILED ($what): status $status, files: ${made:-none}"
    echo "--- stdout"; cat out.txt; echo "--- stderr"; cat err.txt
    failed=1
  else
    echo "ok ($what): $(grep "cannot open the game's window" err.txt)"
  fi
}
check "no display at all"
absent=190
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
check "an X display that is not there" DISPLAY=":$absent"
check "Wayland asked for, none running" SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR="$work"
check "X11 asked for, no display" SDL_VIDEODRIVER=x11
exit $failed
