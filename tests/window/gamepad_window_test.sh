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

# A hiscore of -1: the count of 0 at the end of the first game beats it.
printf -- '-1 \r\n\r\n' >"$work/play/vind.hi"
"$pictures" "$work/play/vind.hi" "$work/expected" || { echo "FAIL: game_pictures failed" >&2; exit 1; }
# The bombs of gamepad_game do no harm: they fall and explode as ever, but
# the game never ends before the test does. Where the gun must be seen, it
# is looked for until a deadline, past the moment an explosion hides it.
# From the shot on, the gun keeps to columns 2..4: a game whose plane keeps
# out of columns 2..6 drops no bomb there, nor one beside the gun that would
# be drawn over it, nor one in the shot's way.
calm_game 2 6 55
start_xvfb 1920x1080

# The game reads the controller's commands from a pipe held open here.
mkfifo "$work/pad"
(cd "$work/play" && exec env "${clock_env[@]}" "$game" <"$work/pad" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
exec 7>"$work/pad"
# A game that has ended reads no more: say so rather than die of SIGPIPE.
trap '' PIPE
# pad WORD...: one command line of gamepad_game; pads LINE...: several,
# written at once, so the game takes them in together.
pad() { pads "$*"; }
pads() {
    printf '%s\n' "$@" >&7 2>/dev/null && return 0
    fail "the game ended before \"$*\": $(tail -c 300 "$work/game.out") $(tail -c 300 "$work/game.err")"
    exit 1
}
window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
focus_game
geometry
whole="${WIDTH}x${HEIGHT}+0+0"

# Plugged in while the game runs: it must work at once.
pad plug

# --- The title and the briefing: A goes on, B (Enter) takes the mission ----
expect title title
wait_for title 30 "$whole" && note "title faded in (after ${waited}s)"
pad tap a
expect briefing briefing
wait_for briefing 10 "$whole" && note "A went on from the title to the briefing"
pad tap b
expect game game
panel_areas
# The armour bar as the game draws it after a bomb on the gun, at this
# window's size: the armour given back after every pass, a hit always
# leaves it at 80.
"$pictures" place "$work/expected/armour-80.ppm" "$WIDTH" "$HEIGHT" "$work/expected/armour-80-placed.ppm" >/dev/null ||
    { echo "FAIL: cannot place armour-80.ppm in ${WIDTH}x${HEIGHT}" >&2; exit 1; }
# armour_shown IMAGE: the armour the bar in the image shows (100 as the
# expected picture has it at a game's start, or 80 after a bomb), or nothing
# when the bar is none the game draws.
armour_shown() {
    [ "$(differ "$1" "$expected_png" "$fill")" = 0 ] && { echo 100; return; }
    [ "$(differ "$1" "$work/expected/armour-80-placed.ppm" "$fill")" = 0 ] && echo 80
}
# wait_for_panel NAME SECONDS [MASK...]: until the panel shows what `expect`
# made. A bomb may hit the gun before the first screenshot, so the armour
# bar may show a hit, but it must be one the game draws; sets `armour`.
wait_for_panel() {
    local name=$1 limit=$2 diff end_ns
    end_ns=$(deadline "$limit")
    shift 2
    while :; do
        shot "$name"
        diff=$(differ "$last_shot" "$expected_png" "$panel" "$fill" "$@")
        armour=$(armour_shown "$last_shot")
        [ "$diff" = 0 ] && [ -n "$armour" ] && break
        if past "$end_ns"; then
            if [ "$diff" != 0 ]; then
                fail "$name: after ${limit}s the window does not show the play screen's panel: $diff pixels of $panel differ from the headless picture, the armour bar aside (${armour:+armour at $armour, }$last_shot)"
            else
                fail "$name: after ${limit}s the armour bar shows no armour the game can have ($last_shot)"
            fi
            return 1
        fi
        sleep 0.1
    done
    return 0
}
wait_for_panel game-start 10 "$clock" "$count" && note "B alone took the mission: the play screen (armour $armour)"

# Until the gun reaches column 2 a bomb may explode over it, hiding it for a
# quarter of a second: every look for it goes on until it is seen, and where
# it must stay, the look comes after the moment a gun that went on would
# have left.
remember_gun

# --- The D-pad steps the gun, one column a tap ----------------------------
pads "tap left" "tap left" "tap right"
gun_at 9 10 && note "D-pad left, left, right: the gun at column 9" ||
    fail "the gun is not at column 9 after D-pad left, left, right ($last_shot)"

# Held, a direction repeats as a held key does: from column 9 to the edge at
# 20 takes 11 steps, the first at once and the rest within a second. Held
# for 2400 passes, 1.2 s of play and never less in real time.
pads "press right" "passes 2400 release right"
gun_at 20 10 && note "D-pad right held: the gun went on to column 20" ||
    fail "holding D-pad right did not take the gun to column 20 ($last_shot)"
# The stick past its dead zone is a direction too; inside it nothing moves
# (toward the middle, where a step would show at once).
pad stick -9000
sleep 0.7
gun_at 20 5 && note "the stick inside its dead zone leaves the gun" ||
    fail "the stick inside its dead zone moved the gun ($last_shot)"
# From 20 to 2: 18 steps, 1.1 s; held for 3000 passes, 1.5 s of play.
pads "stick -30000" "passes 3000 stick 0"
gun_at 2 10 && note "the stick held left: the gun went on to column 2" ||
    fail "holding the stick left did not take the gun to column 2 ($last_shot)"

# --- A fires: the shot rises in the gun's column; Start pauses -------------
# The shot climbs a row every 57 passes: Start, 200 passes after A, holds it
# in row 16 or so of the gun's column, below every row the plane flies in,
# and the pause keeps it there for as many screenshots as it takes.
learn_shot
pads "tap a" "passes 200 tap start"
expect pause pause
wait_for pause 10 "$row18" && note "Start: the pause"
rose=
shot_by=$(deadline 10)
while :; do
    rose=$(shot_row "$last_shot" 2)
    [ -n "$rose" ] && break
    past "$shot_by" && break
    sleep 0.1
    shot fire
done
[ -n "$rose" ] && note "A sent a shot up from column 2 (held by the pause in row $rose)" ||
    fail "A sent no shot up from the gun in column 2 ($last_shot)"

# --- The pause: D-pad and Back do nothing; only A goes on -------------------
pads "tap right" "tap back"
sleep 0.4
gun_at 2 5 || fail "D-pad right moved the gun during the pause ($last_shot)"
wait_for paused 5 "$row18" || fail "during the pause, Back asked something: row 18 changed ($last_shot)"
pad tap a
expect game game
wait_for pause-over 10 "$row18" && note "A went on from the pause"

# --- Back asks to quit; B alone answers no ---------------------------------
pad tap back
expect quit quit
wait_for quit 10 "$row18" && note "Back: the quit question"
pad tap b
expect game game
wait_for quit-refused 10 "$row18" && note "B alone: the game goes on"

# --- Pulled out with a direction held: the gun stops; plugged in, it goes --
# Pulled out 50 passes after the press, long before the first repeat, which
# would come half a second on; looked at once a gun that went on would have
# gone.
pads "press right" "passes 50 unplug"
sleep 1
gun_at 3 5 && note "pulled out with D-pad right held: the gun stopped at column 3" ||
    fail "the gun went on after the controller was pulled out ($last_shot)"
# The pad played with went away: the game is paused, and A goes on.
expect pause pause
wait_for pulled-out-paused 10 "$row18" && note "pulled out: the game paused"
pads plug "tap a"
expect game game
wait_for plugged-in-on 10 "$row18" && note "plugged in again: A goes on"
pad tap right
gun_at 4 10 && note "plugged in again: D-pad right steps the gun to column 4" ||
    fail "the controller plugged in again does not step the gun ($last_shot)"

# --- The game's end: a beaten hiscore, an empty name, another game ---------
# A shot down plane changes the count on the game-over screen: leave its
# digits out.
count_cells=$(area 14 1 20 1)
pad skip 56
expect name name
wait_for name 20 "$whole" "$count_cells" && note "the game ended with the hiscore beaten: the name is asked"
pad tap b
expect again again
wait_for again 10 "$whole" "$count_cells" && note "B alone: an empty name, then the play-again question"
[ "$(head -c 3 "$work/play/vind.hi")" != "-1 " ] && [ "$(tail -c 4 "$work/play/vind.hi" | od -An -c | tr -d ' ')" = '\r\n\r\n' ] &&
    note "the hiscore file holds the count and an empty name" ||
    fail "the hiscore file was not written with an empty name: $(od -c "$work/play/vind.hi" | head -2)"
pads "tap y" "tap b"
# The new hiscore is the count, 0 unless the shot above hit the plane.
expect replay replay
hiscore_cells=$(area 40 6 54 6)
[ "$(head -c 3 "$work/play/vind.hi")" = " 0 " ] && hiscore_cells=$clock
wait_for_panel replay 10 "$clock" "$count" "$hiscore_cells" && note "Y, B: another game, the panel with the new hiscore (armour $armour)"

# --- A confirmed quit: Back, Y, B ------------------------------------------
pad tap back
expect quit quit
wait_for quit-again 10 "$row18"
pads "tap y" "tap b"
wait_game_end 10
note "the game ended with status $game_status"
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the game before the test did"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's output: $(head -c 300 "$work/game.out")"
[ -s "$work/game.err" ] && fail "the game wrote to standard error: $(head -c 300 "$work/game.err")"

if [ "$failures" -gt 0 ]; then
    tail -c 600 "$work/game.out" "$work/game.err" >&2
    echo "gamepad window test: $failures failures" >&2
    exit 1
fi
note "gamepad window test passed"
