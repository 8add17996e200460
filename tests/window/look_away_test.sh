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
source "$(dirname "$0")/play_lib.sh"
source "$(dirname "$0")/look_away_lib.sh"
look_size="1280 960"

prepare_pictures
start_xvfb 1920x1080
start_wm

start_pad_game
focus_game
wait_geometry $look_size 5
pad plug

start_other
focus_game

# The three ways of looking away, each undone: the window restored, the
# focus given back, the pad plugged in again.
all_three() {
    minimise "$1"; sleep 0.5; restore "$1"
    focus_away "$1"; sleep 0.5; focus_back "$1"
    pad unplug; sleep 0.5; pad plug
}

# --- The title: it still waits for its key --------------------------------
expect title title
wait_for title 40 "$(whole)" && note "the title (after ${waited}s)"
# The pad is there but not played with: the title cannot be left by it, and
# a pad that gave no key is no pad played with.
all_three title
still_the_title title

# --- The mission question: the answer holds only what is typed ------------
# The pad played with at the question: Y types y, Back empties the line.
pad tap y
pad after 150 tap back
sleep 0.5
wait_for briefing-pad 10 "$(whole)" && note "Y, Back on the pad: the answer empty again"
all_three question
answer_alone question
take_mission question

# --- In a game: each look away pauses -------------------------------------
learn_pictures

paused_by_minimise
paused_by_focus

# Played with the pad: its last key is a step of the gun.
fresh pad
pad tap right
sleep 0.3
pad unplug
away_ns=$(now_ns)
sleep 6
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

confirmed_quit quit

if [ "$failures" -gt 0 ]; then
    tail -c 600 "$work/game.out" "$work/game.err" >&2
    echo "look away test: $failures failures" >&2
    exit 1
fi
note "look away test passed"
