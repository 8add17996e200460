#!/usr/bin/env bash
# The real game in a real SDL window under a virtual X server, played with
# xdotool from the title to a confirmed quit: each deterministic moment on
# screen is compared with the same moment of the same program on the
# headless platform, and at the end the exit status and the farewell line
# in the terminal are checked.
#
#   game_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures
set -uo pipefail

game=${1:?usage: game_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures}
pictures=${2:?usage: game_window_test.sh PATH/TO/vindkampen PATH/TO/game_pictures}
source "$(dirname "$0")/game_window_lib.sh"

prepare_pictures
# The gun stands in columns 8..10 all through: a game whose plane keeps out
# of columns 8..11 drops no bomb on it, so no explosion hides the gun and
# no bombs end the game before the test does (40 s of play is far more than
# the test takes on a busy machine, the pause not counted).
calm_game 8 11 40
# 1920 x 1080: the window opens at twice 640 x 480.
start_xvfb 1920x1080
start_game
note "window ${WIDTH}x${HEIGHT} at $X,$Y"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 1280x960"

# --- The title: its last text, once the fades are over ---------------------
expect title title
whole="${WIDTH}x${HEIGHT}+0+0"
wait_for title 30 "$whole" && note "title faded in (after ${waited}s)"
xdotool key space

# --- The briefing: the story and the mission question ----------------------
expect briefing briefing
wait_for briefing 10 "$whole" && note "briefing shown"
xdotool type --delay 40 j
xdotool key Return

# --- The play screen: the panel as the game starts --------------------------
# Only the clock and the count are left out: in the calm game no bomb hits
# the gun, so the armour bar stays full.
expect game game
panel_areas
wait_for game-start 10 "$panel" "$clock" "$count" && note "panel shown"
# The clock runs: its cells change within a few seconds.
clock_before=$last_shot
changed=
clock_by=$(deadline 5)
until past "$clock_by"; do
    sleep 0.2
    shot clock
    [ "$(differ "$last_shot" "$clock_before" "$clock")" != 0 ] && { changed=1; break; }
done
[ -n "$changed" ] && note "the clock runs" || fail "the clock did not change within 5 seconds"

# The gun, a 20 x 20 sprite at x = 8 * (column - 1), y = 312, stands at
# column 10 as the game starts; Left, Left, Right leave it at column 9.
remember_gun
xdotool key --delay 60 Left Left Right
gun_at 9 10 && note "the gun stepped to column 9" || fail "the gun is not at column 9 after Left, Left, Right ($last_shot)"
xdotool key space

# --- The pause: "Press Space." in row 18, gone after Space ----------------
xdotool key p
expect pause pause
wait_for pause 10 "$row18" && note "pause text shown"
# Keys other than Space do nothing while the game is held.
xdotool key --delay 40 Left Escape
sleep 0.3
shot paused
diff=$(differ "$last_shot" "$expected_png" "$panel" "$clock" "$count")
[ "$diff" = 0 ] || fail "while paused, Left and Esc changed $diff pixels of the panel ($last_shot)"
xdotool key space
expect game game
wait_for pause-over 10 "$panel" "$clock" "$count" && note "pause text erased"

# --- The quit question: asked in row 18, erased after "n" -----------------
xdotool key Escape
expect quit quit
wait_for quit 10 "$row18" && note "quit question shown"
xdotool type --delay 40 n
xdotool key Return
expect game game
wait_for quit-refused 10 "$panel" "$clock" "$count" && note "quit question erased after n"

# --- A confirmed quit: exit status 0 and the farewell in the terminal -----
xdotool key Escape
expect quit quit
wait_for quit-again 10 "$row18"
xdotool type --delay 40 y
xdotool key Return
wait_game_end 10
note "the game ended with status $game_status"
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the game before the test did"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's output: $(head -c 300 "$work/game.out")"
[ -s "$work/game.err" ] && fail "the game wrote to standard error: $(head -c 300 "$work/game.err")"
[ "$(cat "$work/play/vind.hi")" = "$(printf ' 0 \r\n\r\n')" ] || fail "a quit changed the hiscore file"

if [ "$failures" -gt 0 ]; then
    echo "game window test: $failures failures" >&2
    exit 1
fi
note "game window test passed"
