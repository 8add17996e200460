#!/usr/bin/env bash
# Plays the real game in an SDL window under Xvfb with xdotool and measures
# it: the CPU share of the game process (from its own user and system time)
# while playing, at the pause, at a question and at the title's final wait,
# and, from the program itself, the game speed, the end of the game, the
# input latency, the start-up time and the peak memory.
# Usage: window_bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: window_bench.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../tests/window/xvfb.sh"
start_xvfb 1920x1080
pids+=("$xvfb_pid")

cd "$work"
printf ' 0 \r\n\r\n' > vind.hi
"$build/bench/sdl_game_bench" "$(date +%s%N)" > "$work/report" &
game=$!
pids+=($game)

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }
# The CPU share of the game over a number of seconds, as a percentage.
share() {
  local a b
  a=$(cpu); sleep "$1"; b=$(cpu)
  awk -v a="$a" -v b="$b" -v t="$ticks" -v s="$1" 'BEGIN { printf "%.2f", (b - a) / t / s * 100 }'
}
report() { # name share target
  awk -v n="$1" -v s="$2" -v t="$3" 'BEGIN { printf "CPU share %s: %.2f %% of a core (target at most %s %%: ratio %.2f)\n", n, s, t, s / t }'
}
key() { xdotool key --clearmodifiers "$@"; }
# A player: the gun to and fro, a shot now and then.
play() {
  local end=$((SECONDS + $1)) i=0
  while [ $SECONDS -lt $end ]; do
    if [ $((i % 8)) -lt 4 ]; then key Right; else key Left; fi
    [ $((i % 3)) -eq 0 ] && key space
    i=$((i + 1))
    sleep 0.2
  done
}

sleep 8                               # the title fades in and waits for a key
title=$(share 20)
key space; sleep 1                    # the story and the mission question
xdotool type --delay 50 j; key Return; sleep 1
play 20 &
player=$!
playing=$(share 20)
wait $player
key p; sleep 1                        # the pause
paused=$(share 20)
key space
play 45                               # on to the one-minute end
sleep 2
question=$(share 20)                  # the name question waits
xdotool type --delay 50 Bench; key Return; sleep 0.5
key n; key Return
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done

report "while playing" "$playing" 3
report "at the pause" "$paused" 1
report "at a question" "$question" 1
report "at the title's final wait" "$title" 1
cat "$work/report"
