#!/usr/bin/env bash
# The real game in a real window under a virtual X server, played with a
# gamepad alone: a virtual controller plugged into the running game, then
# the title, the mission taken, the gun stepped and held both ways with the
# D-pad and the stick, a shot, the pause, a refused quit, the controller
# pulled out with a direction held (which pauses the game) and plugged in
# again, a beaten hiscore with an empty name, another game, and a confirmed
# quit. Each moment on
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
# The armour bar as the game draws it after each bomb on the gun, at this
# window's size.
armour_pngs=()
for level in 80 60 40 20; do
    "$pictures" place "$work/expected/armour-$level.ppm" "$WIDTH" "$HEIGHT" "$work/expected/armour-$level-placed.ppm" >/dev/null ||
        { echo "FAIL: cannot place armour-$level.ppm in ${WIDTH}x${HEIGHT}" >&2; exit 1; }
    armour_pngs[level]="$work/expected/armour-$level-placed.ppm"
done
# armour_shown IMAGE: the armour the bar in the image shows (100 as the
# expected picture has it at a game's start, or the level after one to four
# bombs), or nothing when the bar is none the game draws.
armour_shown() {
    local level
    [ "$(differ "$1" "$expected_png" "$fill")" = 0 ] && { echo 100; return; }
    for level in 80 60 40 20; do
        [ "$(differ "$1" "${armour_pngs[level]}" "$fill")" = 0 ] && { echo "$level"; return; }
    done
}
# wait_for_panel NAME SECONDS [MASK...]: until the panel shows what `expect`
# made. The bombs are the game's: one may hit the gun before the first
# screenshot on a busy machine, so the armour bar may stand at any level
# the game gives it, but it must be one; sets `armour`.
wait_for_panel() {
    local name=$1 limit=$2 diff start=$SECONDS
    shift 2
    while :; do
        shot "$name"
        diff=$(differ "$last_shot" "$expected_png" "$panel" "$fill" "$@")
        armour=$(armour_shown "$last_shot")
        [ "$diff" = 0 ] && [ -n "$armour" ] && break
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            if [ "$diff" != 0 ]; then
                fail "$name: after ${limit}s the window does not show the play screen's panel: $diff pixels of $panel differ from the headless picture, the armour bar aside (${armour:+armour at $armour, }$last_shot)"
            else
                fail "$name: after ${limit}s the armour bar shows no armour the game can have ($last_shot)"
            fi
            return 1
        fi
        sleep 0.2
    done
    return 0
}
wait_for_panel game-start 5 "$clock" "$count" && note "B alone took the mission: the play screen (armour $armour)"

# A bomb's explosion hides the gun for a quarter of a second: where the gun
# must simply stay, it is given a second to be seen, in which a gun that went
# on would not come back.
remember_gun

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
gun_at 20 1 && note "the stick inside its dead zone leaves the gun" ||
    fail "the stick inside its dead zone moved the gun ($last_shot)"
pad stick -30000
sleep 1.2
pad stick 0
gun_at 2 2 && note "the stick held left: the gun went on to column 2" ||
    fail "holding the stick left did not take the gun to column 2 ($last_shot)"

# --- A fires: the shot rises in the gun's column ---------------------------
# It climbs the 17 rows in half a second: screenshots first, for a second and
# a half (four at least), looked at after. On a busy machine a screenshot
# may take longer than the shot is in sight, so when none caught it, A fires
# again, three times at most; a gamepad whose A does nothing fails all three.
expect digits digits
convert "$expected_png" -crop "$(area 2 1 2 1)" +repage "$work/one-expected.png"
expect shot shot
convert "$expected_png" -crop "$(area 10 17 10 17)" +repage "$work/shot-expected.png"
rose=
shot_down=
fired=()
for volley in 1 2 3; do
    pad tap a
    taken=()
    fire_start=$(now_ns)
    while [ ${#taken[@]} -lt 4 ] || { [ $(($(now_ns) - fire_start)) -lt 1500000000 ] && [ ${#taken[@]} -lt 12 ]; }; do
        shot fire
        taken+=("$last_shot")
    done
    fired+=("${taken[@]}")
    for image in "${taken[@]}"; do
        # The shot glyph of the headless picture (row 17, column 10), looked
        # for in rows 2..18 of column 2, every row it passes.
        for row in $(seq 2 18); do
            convert "$image" -crop "$(area 2 "$row" 2 "$row")" +repage "$work/cell.png"
            [ "$(compare -metric AE "$work/cell.png" "$work/shot-expected.png" null: 2>&1)" = 0 ] && { rose=$row; break 3; }
        done
    done
    # The plane keeps near the left edge, where the gun is: a shot that hits
    # it low is gone in a moment, but the panel shows it: "Planes shot 1",
    # the rest of the panel as before.
    convert "${taken[-1]}" -crop "$(area 40 4 40 4)" +repage "$work/cell.png"
    [ "$(compare -metric AE "$work/cell.png" "$work/one-expected.png" null: 2>&1)" = 0 ] &&
        [ "$(differ "${taken[-1]}" "$expected_png" "$panel" "$clock" "$count" "$fill")" = 0 ] && { shot_down=yes; break; }
done
if [ -n "$rose" ]; then
    note "A sent a shot up from column 2 (seen in row $rose, A pressed $volley times)"
elif [ -n "$shot_down" ]; then
    note "A sent a shot up from column 2: it hit the plane, the panel counts 1"
else
    fail "A pressed three times sent no shot up from the gun, nor did the panel count a plane shot (${fired[*]})"
fi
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
# Pulled out a quarter of a second after the press by the game's own clock,
# before the first repeat, which would come half a second on.
pad press right
pad after 250 unplug
sleep 1
gun_at 3 1 && note "pulled out with D-pad right held: the gun stopped at column 3" ||
    fail "the gun went on after the controller was pulled out ($last_shot)"
# The pad played with went away: the game is paused, and A goes on.
expect pause pause
wait_for pulled-out-paused 3 "$row18" && note "pulled out: the game paused"
pad plug
sleep 0.2
pad tap a
expect game game
wait_for plugged-in-on 3 "$row18" && note "plugged in again: A goes on"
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
pad after 150 tap b
# The new hiscore is the count, 0 unless the shot above hit the plane.
expect replay replay
hiscore_cells=$(area 40 6 54 6)
[ "$(head -c 3 "$work/play/vind.hi")" = " 0 " ] && hiscore_cells=$clock
wait_for_panel replay 5 "$clock" "$count" "$hiscore_cells" && note "Y, B: another game, the panel with the new hiscore (armour $armour)"

# --- A confirmed quit: Back, Y, B ------------------------------------------
pad tap back
expect quit quit
wait_for quit-again 3 "$row18"
pad tap y
pad after 150 tap b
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
