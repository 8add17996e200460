#!/usr/bin/env bash
# Replays in the real window under a virtual X server:
#  - a game played in the window leaves its replay in replays/ beside
#    vind.hi, and --verify says every checkpoint of it matched;
#  - --replay plays a replay recorded headless: the title says whose game
#    it is, its count and the speed, the speed keys and the pause work, and
#    the window shows at the replay's end the very picture the recorded game
#    showed; Home plays it from the start, Esc ends with status 0, and the
#    watching wrote no hiscore file and no replay;
#  - a replay dropped on the window during a game ends the game (its replay
#    kept) and plays; another dropped then takes its place; a file that is
#    no replay is said on standard error and changes nothing.
#
#   replay_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures PATH/TO/replay_recordings PATH/TO/xdnd_drop
set -uo pipefail

game=${1:?usage: replay_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures PATH/TO/replay_recordings}
pictures=${2:?usage: replay_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures PATH/TO/replay_recordings}
recordings=${3:?usage: replay_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures PATH/TO/replay_recordings PATH/TO/xdnd_drop}
drop=${4:?usage: replay_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures PATH/TO/replay_recordings PATH/TO/xdnd_drop}
game=$(realpath "$game")
source "$(dirname "$0")/game_window_lib.sh"
source "$(dirname "$0")/play_lib.sh"

# wait_title REGEX SECONDS: until the window's title matches (grep -E), at
# most SECONDS; sets `title`.
wait_title() {
    local end_ns
    end_ns=$(deadline "$2")
    while :; do
        title=$(xdotool getwindowname "$window" 2>/dev/null)
        grep -Eqx -- "$1" <<<"$title" && return 0
        if past "$end_ns"; then
            fail "the window's title is \"$title\" after ${2}s, not /$1/"
            return 1
        fi
        sleep 0.05
    done
}

prepare_pictures
calm_game 8 11 40
start_xvfb 1920x1080

# --- A game in the window is kept, and verifies -----------------------------
start_game
into_game record
xdotool key --delay 80 Left Left space Right
confirmed_quit record
shopt -s nullglob
kept=("$work"/play/replays/*.vkr)
if [ ${#kept[@]} != 1 ]; then
    fail "after one game replays/ holds ${#kept[@]} replays, not 1: $(ls -A "$work/play/replays" 2>&1)"
else
    name=$(basename "${kept[0]}")
    grep -Eqx '[0-9]{8}-[0-9]{6}-[0-9]{4}\.vkr' <<<"$name" || fail "the replay is named $name, not DATE-TIME-COUNT.vkr"
    (cd "$work/play" && env -u DISPLAY "$game" --verify "${kept[0]}" >"$work/verify.out" 2>&1)
    status=$?
    [ "$status" = 0 ] && grep -Eqx 'checkpoints: all [0-9]+ matched' "$work/verify.out" ||
        fail "the game played in the window does not verify: status $status, $(cat "$work/verify.out")"
    [ "$failures" = 0 ] && note "the game played in the window was kept as replays/$name, and every checkpoint matched"
fi

# --- Watching a replay recorded headless ------------------------------------
"$recordings" "$work/rec" 30000 >"$work/counts" || { echo "FAIL: replay_recordings failed" >&2; exit 1; }
convert "$work/rec/stopped.png" "$work/expected/stopped.ppm"
stopped_count=$(awk '$1 == "stopped" {print $2}' "$work/counts")
planes="$stopped_count planes"
[ "$stopped_count" = 1 ] && planes="1 plane"
mkdir -p "$work/watch"
printf ' 7 \r\nEva\r\n' >"$work/watch/vind.hi"
touch -d '2001-02-03 04:05:06' "$work/watch/vind.hi"
(cd "$work/watch" && exec "$game" --replay "$work/rec/stopped.vkr" </dev/null >"$work/watch.out" 2>"$work/watch.err") &
game_pid=$!
window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/watch.err" >&2; echo "FAIL: the replay's window did not appear" >&2; exit 1; }
focus_game
geometry
head="VINDKAMPEN replay: a game, $planes"
wait_title "$head, 1×" 10 && note "watching: \"$title\""

# The pause holds the picture.
xdotool key space
wait_title "$head, paused \\(1×\\)" 10
sleep 0.3
shot paused-a
paused_a=$last_shot
sleep 1.5
shot paused-b
[ "$(compare -metric AE "$paused_a" "$last_shot" null: 2>&1)" = 0 ] ||
    fail "the picture changed during the pause ($paused_a, $last_shot)"

# The speed keys, each said in the title; set while paused, so that the
# replay cannot reach its end meanwhile.
for step in "Up:2×" "Up:4×" "plus:8×" "Right:as fast as possible" "Up:as fast as possible" "Down:8×" \
            "minus:4×" "Left:2×" "Down:1×" "Down:½×" "Down:¼×" "minus:¼×" "Up:½×" "Up:1×" "Up:2×" "Up:4×"; do
    xdotool key "${step%%:*}"
    wait_title "$head, paused \\(${step#*:}\\)" 10 || break
done
[ "$failures" = 0 ] && note "the speed keys: ¼× to 8× and as fast as possible, each in the title"
xdotool key space
wait_title "$head, 4×" 10 && note "Space paused the replay (the picture held for 1.5 s) and went on"

# The end: the picture the recorded game showed when its window was closed.
xdotool key Up Up
expect stopped stopped
wait_for replay-end 120 "$(whole)" && note "the replay's end shows the recorded game's last picture (after ${waited}s)"
wait_title "$head, the end" 10

# Home: from the start again, at the speed chosen last.
xdotool key --delay 50 Down Down Down Down Down Down
wait_title "$head, the end" 5
xdotool key Home
wait_title "$head, ¼×" 10 && note "Home: the replay from its start"
shot restarted
[ "$(differ "$last_shot" "$expected_png" "$(whole)")" != 0 ] || fail "after Home the window still shows the replay's end"

xdotool key Escape
wait_game_end 10
[ "$game_status" = 0 ] || fail "Esc ended the watching with status $game_status, not 0: $(cat "$work/watch.err")"
[ -s "$work/watch.err" ] && fail "watching wrote to standard error: $(cat "$work/watch.err")"
[ "$(ls -A "$work/watch")" = vind.hi ] || fail "watching made files: $(ls -A "$work/watch" | grep -vx vind.hi)"
[ "$(date -r "$work/watch/vind.hi" +%Y-%m-%dT%H:%M:%S)" = 2001-02-03T04:05:06 ] || fail "watching wrote vind.hi"

# A replay file named alone, as a file manager's "open with" gives it.
(cd "$work/watch" && exec "$game" "$work/rec/full.vkr" </dev/null >"$work/watch.out" 2>"$work/watch.err") &
game_pid=$!
window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/watch.err" >&2; echo "FAIL: the window of a replay named alone did not appear" >&2; exit 1; }
wait_title "VINDKAMPEN replay: åäö Lind, $(awk '$1 == "full" {print $2}' "$work/counts") planes, 1×" 10 &&
    note "a replay file named alone plays: \"$title\""
focus_game
xdotool key Escape
wait_game_end 10
[ "$game_status" = 0 ] || fail "Esc ended the replay named alone with status $game_status, not 0"

# --- Dropped on the window ----------------------------------------------------
start_game
into_game drop
"$drop" "$window" "$work/rec/not-a-replay.vkr" || fail "the window took no drop"
grep -q 'not-a-replay.vkr: not a replay of this game (dropped on the window)' "$work/game.err" ||
    fail "a dropped text file is not said on standard error: $(cat "$work/game.err")"
sleep 0.5
kill -0 "$game_pid" 2>/dev/null && [ "$(xdotool getwindowname "$window")" = VINDKAMPEN ] ||
    fail "a dropped text file changed the game"
"$drop" "$window" "$work/rec/stopped.vkr" || fail "the window took no drop"
wait_title "$head, 1×" 10 && note "a replay dropped during a game plays: \"$title\""
kept=("$work"/play/replays/*.vkr)
[ ${#kept[@]} = 2 ] || fail "the game ended by the drop left no replay: replays/ holds $(ls "$work/play/replays")"
"$drop" "$window" "$work/rec/full.vkr" || fail "the window took no drop"
wait_title "VINDKAMPEN replay: åäö Lind, $(awk '$1 == "full" {print $2}' "$work/counts") planes, 1×" 10 &&
    note "another replay dropped while watching takes its place: \"$title\""
focus_game
xdotool key Escape
wait_game_end 10
[ "$game_status" = 0 ] || fail "Esc ended the dropped replay with status $game_status, not 0"

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
note "replays: kept from the window, verified, watched with every key, dropped on the window"
