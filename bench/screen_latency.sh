#!/usr/bin/env bash
# What the player's eye gets: an arrow key sent to the X server to the gun's
# pixels changed on the screen, measured from outside by bench/key_to_screen,
# with the game playing in its SDL window under Xvfb. Once with no
# compositing manager, and once under each of xcompmgr and picom (when
# installed): the difference is what a compositor adds on top of the game's
# own latency.
# Usage: screen_latency.sh BUILD_DIR [TRIALS]
set -euo pipefail
build=$(cd "${1:?usage: screen_latency.sh BUILD_DIR [TRIALS]}" && pwd)
trials=${2:-120}
probe="$build/bench/key_to_screen"
# The game with the window benchmark's watch on it, which keeps the player's
# armour whole: five bomb hits would end the real game halfway.
game="$build/bench/sdl_game_bench"
[ -x "$probe" ] || { echo "screen latency: $probe is not built (it needs libx11-dev and libxtst-dev)"; exit 0; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../tests/window/xvfb.sh"

# Median, 95th percentile and worst of the probe's lines, in ms. A key that
# comes while an explosion holds the game (240 ms of frames after a bomb
# hits the gun) waits for it to end, by design: those over 40 ms are left
# aside and counted.
summary() {
  sort -n "$1" | grep -v timeout | awk -v t="$(grep -c timeout "$1" || true)" '
    $1 > 40000 { held++; next }
    { v[++n] = $1 / 1000 }
    END {
      if (n == 0) { print "no change seen"; exit }
      i95 = int(n * 0.95) + 1; if (i95 > n) i95 = n
      printf "median %.2f ms, 95th percentile %.2f ms, worst %.2f ms over %d keys (%d more held by explosions, %d unseen)",
             v[int(n / 2) + 1], v[i95], v[n], n, held, t
    }'
}

measure() { # name, compositor command...
  local name=$1
  shift
  start_xvfb 1920x1080
  local xvfb=$xvfb_pid
  pids+=("$xvfb")
  local manager=""
  if [ $# -gt 0 ]; then
    "$@" >"$work/manager.log" 2>&1 &
    manager=$!
    pids+=("$manager")
    sleep 1
    if ! kill -0 "$manager" 2>/dev/null; then
      echo "key to screen, $name: the compositor did not start: $(tail -1 "$work/manager.log")"
      kill "$xvfb" 2>/dev/null || true
      return
    fi
  fi
  mkdir -p "$work/$name"
  printf ' 0 \r\n\r\n' >"$work/$name/vind.hi"
  (cd "$work/$name" && exec "$game") >/dev/null 2>&1 &
  local g=$!
  pids+=("$g")
  sleep 7                                  # the title
  xdotool key --clearmodifiers space; sleep 1
  xdotool type --delay 50 j; xdotool key Return; sleep 1
  local win
  win=$(xdotool search --name '^VINDKAMPEN$' | head -1)
  "$probe" "$win" "$trials" >"$work/$name.txt"
  echo "key to screen, $name: $(summary "$work/$name.txt")"
  kill "$g" 2>/dev/null || true
  [ -n "$manager" ] && kill "$manager" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$g" 2>/dev/null || true
  sleep 0.5
}

measure "no compositor"
if command -v xcompmgr >/dev/null; then measure "xcompmgr" xcompmgr; fi
if command -v picom >/dev/null; then measure "picom (xrender)" picom --backend xrender --config /dev/null; fi
