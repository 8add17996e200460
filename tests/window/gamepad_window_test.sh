#!/usr/bin/env bash
# The real game in a real window under a virtual X server, played with a
# gamepad alone: a virtual controller plugged into the running game, then
# the title, the mission taken, the gun stepped and held both ways with the
# D-pad and the stick, a shot, the pause, a refused quit, the controller
# pulled out with a direction held and plugged in again, a beaten hiscore
# with an empty name, another game, and a confirmed quit. Each moment on
# screen is compared with the same moment of the same program on the
# headless platform; not one key comes from the keyboard.
#
#   gamepad_window_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures
set -uo pipefail

game=${1:?usage: gamepad_window_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
pictures=${2:?usage: gamepad_window_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
source "$(dirname "$0")/game_window_lib.sh"

# Bombs are the game's: five hits end a run before the test is through,
# however well the gamepad works. Such a run is played again, twice at most.
attempt=${VK_GAMEPAD_ATTEMPT:-1}
again_if_bombed() {
    grep -q 'failed your mission' "$work/game.out" 2>/dev/null || return 0
    [ "$attempt" -lt 3 ] || return 0
    note "bombs ended the game before the test was through: once more"
    exec 7>&-
    cleanup
    trap - EXIT
    VK_GAMEPAD_ATTEMPT=$((attempt + 1)) exec bash "$0" "$game" "$pictures"
}

# A hiscore of -1: the count of 0 at the end of the first game beats it.
printf -- '-1 \r\n\r\n' >"$work/play/vind.hi"
"$pictures" "$work/play/vind.hi" "$work/expected" || { echo "FAIL: game_pictures failed" >&2; exit 1; }
start_xvfb 1920x1080

# The game reads the controller's commands from a pipe held open here.
mkfifo "$work/pad"
(cd "$work/play" && exec "$game" <"$work/pad" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
exec 7>"$work/pad"
# A game that has ended reads no more: say so rather than die of SIGPIPE.
trap '' PIPE
pad() {
    echo "$*" >&7 2>/dev/null && return 0
    again_if_bombed
    fail "the game ended before \"$*\": $(tail -c 300 "$work/game.out") $(tail -c 300 "$work/game.err")"
    exit 1
}
window=$(timeout 10 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
focus_game
geometry
whole="${WIDTH}x${HEIGHT}+0+0"

# Plugged in while the game runs: it must work at once.
pad plug

# --- The title and the briefing: A goes on, B (Enter) takes the mission ----
expect title title
wait_for title 15 "$whole" && note "title faded in (after ${waited}s)"
pad tap a
expect briefing briefing
wait_for briefing 5 "$whole" && note "A went on from the title to the briefing"
pad tap b
expect game game
panel_areas
wait_for game-start 5 "$panel" "$clock" "$count" && note "B alone took the mission: the play screen"

# gun_at COLUMN SECONDS: until the gun stands at the column, the sprite as
# the headless picture has it at column 10.
convert "$expected_png" -crop "40x40+$((place_x + 72 * 2))+$((place_y + 312 * 2))" +repage "$work/gun-expected.png"
gun_at() {
    local start=$SECONDS
    while :; do
        shot "gun-$1"
        convert "$last_shot" -crop "40x40+$((place_x + ($1 - 1) * 16))+$((place_y + 312 * 2))" +repage "$work/gun-shown.png"
        [ "$(compare -metric AE "$work/gun-shown.png" "$work/gun-expected.png" null: 2>&1)" = 0 ] && return 0
        [ $((SECONDS - start)) -ge "$2" ] && return 1
        sleep 0.1
    done
}

# --- The D-pad steps the gun, one column a tap ----------------------------
for b in left left right; do pad tap "$b"; sleep 0.12; done
gun_at 9 3 && note "D-pad left, left, right: the gun at column 9" ||
    fail "the gun is not at column 9 after D-pad left, left, right ($last_shot)"

# Held, a direction repeats as a held key does: from column 9 to the edge at
# 20 takes 11 steps, the first at once and the rest within a second.
pad press right
sleep 1.2
pad release right
gun_at 20 2 && note "D-pad right held: the gun went on to column 20" ||
    fail "holding D-pad right did not take the gun to column 20 ($last_shot)"
# The stick past its dead zone is a direction too; inside it nothing moves
# (toward the middle, where a step would show).
pad stick -9000
sleep 0.7
gun_at 20 0 && note "the stick inside its dead zone leaves the gun" ||
    fail "the stick inside its dead zone moved the gun ($last_shot)"
pad stick -30000
sleep 1.2
pad stick 0
gun_at 2 2 && note "the stick held left: the gun went on to column 2" ||
    fail "holding the stick left did not take the gun to column 2 ($last_shot)"

# --- A fires: the shot rises in the gun's column ---------------------------
# It climbs the 17 rows in half a second: screenshots first, looked at after.
expect shot shot
convert "$expected_png" -crop "$(area 10 17 10 17)" +repage "$work/shot-expected.png"
pad tap a
fired=()
for _ in 1 2 3 4; do shot fire; fired+=("$last_shot"); done
rose=
for image in "${fired[@]}"; do
    # The shot glyph of the headless picture (row 17, column 10), looked for
    # in rows 3..18 of column 2.
    for row in $(seq 3 18); do
        convert "$image" -crop "$(area 2 "$row" 2 "$row")" +repage "$work/cell.png"
        [ "$(compare -metric AE "$work/cell.png" "$work/shot-expected.png" null: 2>&1)" = 0 ] && { rose=$row; break 2; }
    done
done
[ -n "$rose" ] && note "A sent a shot up from column 2 (seen in row $rose)" ||
    fail "A sent no shot up from the gun (${fired[*]})"
expect game game

# --- Start pauses; only A goes on -----------------------------------------
pad tap start
expect pause pause
wait_for pause 3 "$row18" && note "Start: the pause"
pad tap right
pad tap back
sleep 0.4
gun_at 2 0 || fail "D-pad right moved the gun during the pause ($last_shot)"
diff=$(differ "$last_shot" "$expected_png" "$row18")
[ "$diff" = 0 ] || fail "during the pause, Back asked something: row 18 changed ($last_shot)"
pad tap a
expect game game
wait_for pause-over 3 "$row18" && note "A went on from the pause"

# --- Back asks to quit; B alone answers no ---------------------------------
pad tap back
expect quit quit
wait_for quit 3 "$row18" && note "Back: the quit question"
pad tap b
expect game game
wait_for quit-refused 3 "$row18" && note "B alone: the game goes on"

# --- Pulled out with a direction held: the gun stops; plugged in, it goes --
# Pulled out before the first repeat, which would come half a second on.
pad press right
sleep 0.15
pad unplug
sleep 1
gun_at 3 0 && note "pulled out with D-pad right held: the gun stopped at column 3" ||
    fail "the gun went on after the controller was pulled out ($last_shot)"
pad plug
sleep 0.2
pad tap right
gun_at 4 2 && note "plugged in again: D-pad right steps the gun to column 4" ||
    fail "the controller plugged in again does not step the gun ($last_shot)"

# --- The game's end: a beaten hiscore, an empty name, another game ---------
# A shot down plane changes the count on the game-over screen: leave its
# digits out.
count_cells=$(area 14 1 20 1)
pad skip 56
expect name name
wait_for name 8 "$whole" "$count_cells" && note "the game ended with the hiscore beaten: the name is asked"
pad tap b
expect again again
wait_for again 3 "$whole" "$count_cells" && note "B alone: an empty name, then the play-again question"
[ "$(head -c 3 "$work/play/vind.hi")" != "-1 " ] && [ "$(tail -c 4 "$work/play/vind.hi" | od -An -c | tr -d ' ')" = '\r\n\r\n' ] &&
    note "the hiscore file holds the count and an empty name" ||
    fail "the hiscore file was not written with an empty name: $(od -c "$work/play/vind.hi" | head -2)"
pad tap y
sleep 0.15
pad tap b
# The new hiscore is the count, 0 unless the shot above hit the plane.
expect replay replay
hiscore_cells=$(area 40 6 54 6)
[ "$(head -c 3 "$work/play/vind.hi")" = " 0 " ] && hiscore_cells=$clock
# A bomb may already have hit the gun of the new game on a slow machine: the
# bar is left out, the texts and the frame are what this step shows.
wait_for replay 8 "$panel" "$clock" "$count" "$hiscore_cells" "$fill" && note "Y, B: another game, the panel with the new hiscore"

# --- A confirmed quit: Back, Y, B ------------------------------------------
pad tap back
expect quit quit
wait_for quit-again 3 "$row18"
pad tap y
sleep 0.15
pad tap b
wait_game_end 5
note "the game ended with status $game_status"
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the game before the test did"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's output: $(head -c 300 "$work/game.out")"
[ -s "$work/game.err" ] && fail "the game wrote to standard error: $(head -c 300 "$work/game.err")"

if [ "$failures" -gt 0 ]; then
    again_if_bombed
    tail -c 600 "$work/game.out" "$work/game.err" >&2
    echo "gamepad window test: $failures failures" >&2
    exit 1
fi
note "gamepad window test passed"
