#!/usr/bin/env bash
# Looking away from the real game's window, under a virtual X server with a
# window manager: minimised, the focus moved to another window, and the
# gamepad the game is played with pulled out. In a game each one pauses it
# as P does: "Press Space." in the panel and a clock that stands still until
# Space (or A); coming back does not end the pause. At the title and at the
# mission question the same three change nothing: the title still waits for
# its key, and the answer holds only what the player typed. A spare pad
# pulled out while the player plays with the keyboard changes nothing
# either. Keys pressed as the player looks away, all waiting for the game
# at once, are played and then the game pauses. The game's own fullscreen switch
# (F11) does not pause, nor does the focus taken and given back by the
# window manager within its second; taken for good, it does. Every picture
# is compared with the same moment of the same program on the headless
# platform.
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

# runs_on NAME WHAT: the clock runs on for three seconds, the pause text
# never shown: WHAT (a fullscreen switch, a spare pad pulled out) did not
# pause the game.
runs_on() {
    local name=$1 what=$2 from start
    clock_now "$name-from"
    from=${secs:-0}
    start=$SECONDS
    while :; do
        clock_now "$name"
        [ "$(differ "$last_shot" "$game_png" "$row18")" = 0 ] || { fail "$name: $what paused the game ($last_shot)"; return 1; }
        [ -n "$secs" ] && [ "$secs" -ge $((from + 3)) ] && break
        if [ $((SECONDS - start)) -ge 8 ]; then
            fail "$name: the clock stands at ${secs:-nothing}, not past $((from + 2)) ($last_shot)"
            return 1
        fi
        sleep 0.2
    done
    note "$name: the game ran on, the clock from $from to $secs s"
}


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


# --- A spare pad pulled out while the keyboard plays ------------------------
# The pad was played with, then the keyboard: the pad is a spare now, and
# pulling it out is no look away.
fresh spare
pad tap right
sleep 0.3
xdotool key Left
sleep 0.3
pad unplug
runs_on spare "pulling out a spare pad while the player plays with the keyboard"
pad plug
sleep 0.3

# --- Keys still waiting to be read as the player looks away -----------------
# Left and Space pressed as the focus goes elsewhere, all waiting for the
# game at once (it is stopped meanwhile, as a busy machine holds it): the
# gun steps left and fires, and then the game pauses. A pause typed before
# the keys would be ended by the Space, and the game would run on while the
# player is away; keys dropped by the look away would leave the gun where
# it stood. (The shot is drawn only once it first rises, after the pause.)
expected_png=$game_png
remember_gun
fresh held
kill -STOP "$game_pid"
xdotool key --delay 20 Left space
focus_away held
sleep 0.5
kill -CONT "$game_pid"
expected_png=$pause_png
if wait_for held-paused 10 "$row18"; then
    gun_at 9 5 && note "held: the Left pressed as the player looked away moved the gun, then the game paused" ||
        fail "held: the Left pressed as the player looked away did not move the gun from column 10 ($last_shot)"
fi
sleep 5
focus_back held
paused held "${secs:-0}" space

# --- The game's own fullscreen switch does not pause -----------------------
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
runs_on fullscreen "the switch to fullscreen"
xdotool key F11
wait_geometry 1280 960 5
expect game game
panel_areas
game_png=$expected_png
learn_digits
fresh windowed
runs_on windowed "the switch back to the window"

# --- The window manager moves the focus during the switch -------------------
# Within a second of the game's own switch a look away counts only if it
# lasts past that second: the focus taken and given back meanwhile is none;
# taken for good, it pauses the game once the second is over.
# fullscreen_is yes|no: waits until the window manager has the window in
# fullscreen, or out of it: the game has made its switch by then.
fullscreen_is() {
    local by
    by=$(deadline 5)
    until past "$by"; do
        if xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; then
            [ "$1" = yes ] && return 0
        else
            [ "$1" = no ] && return 0
        fi
        sleep 0.02
    done
    fail "the window manager did not take the window $([ "$1" = yes ] && echo into || echo out of) fullscreen"
}
fresh bounce
switched_ns=$(now_ns)
xdotool key F11
fullscreen_is yes
timeout 10 xdotool windowactivate --sync "$other" 2>/dev/null
focus_game
bounced_ms=$(( ($(now_ns) - switched_ns) / 1000000 ))
[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "bounce: the focus did not come back to the game"
wait_geometry 1920 1080 5
expect game game
panel_areas
game_png=$expected_png
learn_digits
if [ "$bounced_ms" -lt 1000 ]; then
    runs_on bounce "the focus taken and given back within ${bounced_ms} ms of the switch"
else
    # Away past the second, or not: either may be right. Space ends a
    # pause it made.
    echo "SKIP: window tests: look_away: the focus taken for a moment during the switch: the machine took ${bounced_ms} ms to give it back, more than the switch's second"
    expected_png=$pause_png
    by=$(deadline 3)
    until past "$by"; do
        shot bounce-paused
        [ "$(differ "$last_shot" "$pause_png" "$row18")" = 0 ] && { xdotool key space; break; }
        sleep 0.2
    done
fi

clock_now switch-away-before
read_ns=$shot_ns
before=${secs:-0}
switched_ns=$(now_ns)
xdotool key F11
fullscreen_is no
focus_away switch-away
away_ms=$(( (away_ns - switched_ns) / 1000000 ))
sleep 6
focus_back switch-away
wait_geometry $look_size 10
learn_pictures
paused switch-away "$before" space
# Only a look away within the second tells that one then counts.
[ "$away_ms" -lt 900 ] && note "switch-away: the focus went $away_ms ms after the switch, within its second" ||
    echo "SKIP: window tests: look_away: a look away within the switch's second that lasts: the machine took ${away_ms} ms to move the focus, past the second, so it was an ordinary one"

confirmed_quit quit

if [ "$failures" -gt 0 ]; then
    tail -c 600 "$work/game.out" "$work/game.err" >&2
    echo "look away test: $failures failures" >&2
    exit 1
fi
note "look away test passed"
