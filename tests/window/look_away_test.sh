#!/usr/bin/env bash
# Looking away from the real game's window, under a virtual X server with a
# window manager: minimised, the focus moved to another window, and the
# gamepad the game is played with pulled out. In a game each one pauses it
# as P does: "Press Space." in the panel and a clock that stands still until
# Space (or A); coming back does not end the pause. At the title and at the
# mission question the same three change nothing: the title still waits for
# its key, and the answer holds only what the player typed. The game's own
# fullscreen switch (F11) does not pause. Every picture is compared with the
# same moment of the same program on the headless platform.
#
# The game is the one with a virtual gamepad in its process (gamepad_game):
# the keyboard is the real window's as ever.
#
#   look_away_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures
set -uo pipefail

game=${1:?usage: look_away_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
pictures=${2:?usage: look_away_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
source "$(dirname "$0")/game_window_lib.sh"
other_pid=

prepare_pictures
start_xvfb 1920x1080
start_wm

# The game reads the controller's commands from a pipe held open here.
mkfifo "$work/pad"
(cd "$work/play" && exec "$game" <"$work/pad" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
exec 7>"$work/pad"
trap '' PIPE
pad() {
    echo "$*" >&7 2>/dev/null && return 0
    fail "the game ended before \"$*\": $(tail -c 300 "$work/game.out") $(tail -c 300 "$work/game.err")"
    exit 1
}
window=$(timeout 10 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
focus_game
wait_geometry 1280 960 5
whole() { echo "${WIDTH}x${HEIGHT}+0+0"; }
pad plug

# Another window to give the focus to.
xmessage -geometry +40+40 "another window" >/dev/null 2>&1 &
other_pid=$!
other=
for _ in $(seq 100); do
    other=$(xdotool search --class Xmessage 2>/dev/null | head -1)
    [ -n "$other" ] && break
    sleep 0.1
done
[ -n "$other" ] || { echo "FAIL: the other window did not appear" >&2; exit 1; }
focus_game

# The three ways of looking away, each undone: the window restored, the
# focus given back, the pad plugged in again.
minimise() {
    xdotool windowminimize --sync "$window"
    for _ in $(seq 50); do xwininfo -id "$window" | grep -q IsUnMapped && return 0; sleep 0.1; done
    fail "$1: the window was not minimised"
}
restore() {
    timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || fail "$1: the window could not be restored"
    wait_geometry 1280 960 5
}
focus_away() {
    timeout 5 xdotool windowactivate --sync "$other" 2>/dev/null || true
    [ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ] || fail "$1: the focus did not move to the other window"
}
focus_back() {
    focus_game
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "$1: the focus did not come back to the game"
}
all_three() {
    minimise "$1"; sleep 0.5; restore "$1"
    focus_away "$1"; sleep 0.5; focus_back "$1"
    pad unplug; sleep 0.5; pad plug
}

# --- The title: it still waits for its key --------------------------------
expect title title
wait_for title 20 "$(whole)" && note "the title (after ${waited}s)"
# The pad is there but not played with: the title cannot be left by it, and
# a pad that gave no key is no pad played with.
all_three title
wait_for title-after 3 "$(whole)" && note "minimised, the focus away and the pad pulled out at the title: still the title"
# A key typed at the title would have ended it and this j would be in the
# mission's answer: the briefing must come with an empty answer.
xdotool type --delay 40 j
expect briefing briefing
wait_for briefing 5 "$(whole)" && note "j left the title: the briefing, the answer empty"

# --- The mission question: the answer holds only what is typed ------------
# cells_typed IMAGE: how many cells of text wide the difference between the
# image and the expected picture is (0 when none), on the text screen.
cells_typed() {
    local box w
    [ "$(differ "$1" "$expected_png" "$(whole)")" = 0 ] && { echo 0; return; }
    box=$(convert "$1" "$expected_png" -compose difference -composite -colorspace gray -threshold 0 -format '%@' info:)
    w=${box%%x*}
    echo $(( (w * 80 + place_w - 1) / place_w ))
}
# The pad played with at the question: Y types y, Back empties the line.
pad tap y
pad after 150 tap back
sleep 0.5
wait_for briefing-pad 3 "$(whole)" && note "Y, Back on the pad: the answer empty again"
all_three question
# A marker typed after the three: it must stand alone in the answer, the
# cursor after it, two cells unlike the picture with the empty answer.
xdotool type --delay 40 j
typed=
start=$SECONDS
while [ $((SECONDS - start)) -lt 5 ]; do
    shot question-marker
    typed=$(cells_typed "$last_shot")
    [ "$typed" != 0 ] && break
    sleep 0.2
done
[ "$typed" = 2 ] && note "at the question the three typed nothing: the answer is the j alone" ||
    fail "after looking away three ways at the mission question, the answer and cursor are $typed cells wide, not the j typed and the cursor ($last_shot)"
xdotool key Return
expect game game
panel_areas
wait_for game 5 "$panel" "$clock" "$count" "$fill" && note "the mission taken: the play screen"

# --- In a game: each look away pauses -------------------------------------
learn_digits
expect pause pause
pause_png=$expected_png
expect game game
game_png=$expected_png

# clock_now NAME: a screenshot and the clock's seconds in it, in `secs`.
clock_now() { shot "$1"; secs=$(clock_seconds "$last_shot"); }

# paused NAME BEFORE: the pause shows within a few seconds and its clock
# stands still for two seconds at most a second past BEFORE (the reading
# taken just before the look away, which the pause's own rounding may move
# on by one), then Space or A (GO) goes on and the clock runs again from
# there.
paused() {
    local name=$1 before=$2 go=$3 held start
    expected_png=$pause_png
    wait_for "$name-paused" 5 "$row18" || return 1
    held=$(clock_seconds "$last_shot")
    [ -n "$held" ] || { fail "$name: cannot read the clock ($last_shot)"; return 1; }
    [ "$held" -le $((before + 1)) ] ||
        fail "$name: the pause shows the clock at $held s, the game ran on from $before s while the player looked away"
    sleep 2
    clock_now "$name-still"
    [ "$secs" = "$held" ] || fail "$name: in the pause the clock went from $held to ${secs:-nothing} ($last_shot)"
    [ "$(differ "$last_shot" "$pause_png" "$row18")" = 0 ] || fail "$name: coming back ended the pause ($last_shot)"
    if [ "$go" = a ]; then pad tap a; else xdotool key space; fi
    expected_png=$game_png
    wait_for "$name-on" 3 "$row18" || return 1
    start=$SECONDS
    while :; do
        clock_now "$name-running"
        [ -n "$secs" ] && [ "$secs" -gt "$held" ] && break
        if [ $((SECONDS - start)) -ge 3 ]; then
            fail "$name: after the pause the clock stands at ${secs:-nothing}, not past $held ($last_shot)"
            return 1
        fi
        sleep 0.2
    done
    [ "$secs" -le $((held + 2)) ] || fail "$name: after the pause the clock jumped from $held to $secs"
    note "$name: paused at $held s (looked away at $before s), still after 2 s, on again at $secs s"
}

# A fresh game before each: full armour, the clock at 0.
fresh() {
    xdotool key r
    expected_png=$game_png
    wait_for "$1-fresh" 3 "$panel" "$clock" "$count" "$fill"
    sleep 1
    clock_now "$1-before"
    [ -n "$secs" ] || fail "$1: cannot read the clock ($last_shot)"
}

fresh minimise
minimise minimised
sleep 3
restore minimised
paused minimised "${secs:-0}" space

fresh focus
focus_away focus
sleep 3
focus_back focus
paused focus "${secs:-0}" space

# Played with the pad: its last key is a step of the gun.
fresh pad
pad tap right
sleep 0.3
pad unplug
sleep 3
pad plug
sleep 0.3
paused pad "${secs:-0}" a

# --- The game's own fullscreen switch does not pause -----------------------
# The clock must run on for three seconds, the pause text never shown.
switch_runs() {
    local name=$1 from start
    clock_now "$name-from"
    from=${secs:-0}
    start=$SECONDS
    while :; do
        clock_now "$name"
        [ "$(differ "$last_shot" "$game_png" "$row18")" = 0 ] || { fail "$name: the switch paused the game ($last_shot)"; return 1; }
        [ -n "$secs" ] && [ "$secs" -ge $((from + 3)) ] && break
        if [ $((SECONDS - start)) -ge 8 ]; then
            fail "$name: the clock stands at ${secs:-nothing}, not past $((from + 2)) ($last_shot)"
            return 1
        fi
        sleep 0.2
    done
    note "$name: the game ran on, the clock from $from to $secs s"
}
# Each half in a fresh game, so that bombs on a gun left standing cannot end
# it before the test is through: a pause typed at the end of the switch's
# moment would still be on the screen, and R would not end it.
xdotool key F11
wait_geometry 1920 1080 5
expect game game
panel_areas
game_png=$expected_png
learn_digits
fresh fullscreen
switch_runs fullscreen
xdotool key F11
wait_geometry 1280 960 5
expect game game
panel_areas
game_png=$expected_png
learn_digits
fresh windowed
switch_runs windowed

# --- Quit ------------------------------------------------------------------
xdotool key Escape
expect quit quit
wait_for quit 3 "$row18"
xdotool type --delay 40 y
xdotool key Return
wait_game_end 5
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the game before the test did"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's output: $(head -c 300 "$work/game.out")"

if [ "$failures" -gt 0 ]; then
    tail -c 600 "$work/game.out" "$work/game.err" >&2
    echo "look away test: $failures failures" >&2
    exit 1
fi
note "look away test passed"
