#!/usr/bin/env bash
# How the real game's window behaves on a desktop with a window manager,
# under a virtual X server: whole-number scaling at three times the
# picture, the text screen filling the same 4:3 area, Alt+Enter and F11
# fullscreen, letterboxing at a size of another shape, minimising (the game
# pauses, its clock held, and costs next to no processor time), and Alt not
# sticking after the focus went elsewhere. Every picture is compared with the
# same moment of the same program on the headless platform.
#
# The game is gamepad_game with no gamepad plugged in: the game's own main
# and window, its bombs doing no harm, so that a game left to run while the
# window is minimised is never ended by them before the test is through.
#
#   window_behaviour_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures
set -uo pipefail

game=${1:?usage: window_behaviour_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
pictures=${2:?usage: window_behaviour_test.sh PATH/TO/gamepad_game PATH/TO/game_pictures}
source "$(dirname "$0")/game_window_lib.sh"
source "$(dirname "$0")/play_lib.sh"
other_pid=

prepare_pictures
# 2560 x 1600: the window opens at three times 640 x 480.
start_xvfb 2560x1600
start_wm
start_game
note "window ${WIDTH}x${HEIGHT} at $X,$Y"
[ "$WIDTH" = 1920 ] && [ "$HEIGHT" = 1440 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 1920x1440"

# --- Three times: the graphics screen, then the text screen -----------------
expect title title
wait_for title-3x 30 "$(whole)" && note "title at 3x (after ${waited}s)"
xdotool key space
expect briefing briefing
wait_for briefing-3x 10 "$(whole)" && note "briefing at 3x"
# The text screen's 25 rows are stretched over the whole 4:3 area: its
# fifth row, the mission question, ends at 5/25 of the height.
bottom=$(convert "$last_shot" -format '%@' info: | awk -F'[x+]' '{print $2 + $4}')
[ "$bottom" -gt $((HEIGHT * 4 / 25)) ] && [ "$bottom" -le $((HEIGHT * 5 / 25)) ] ||
    fail "the briefing's text ends at y = $bottom, not in the fifth of 25 rows of $HEIGHT"

# --- Alt+Enter: fullscreen on the window's own display, and back ------------
xdotool key alt+Return
wait_geometry 2560 1600 10 && note "Alt+Enter: fullscreen"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "the window manager was not asked for fullscreen"
[ "$X,$Y" = "0,0" ] || fail "the fullscreen window is at $X,$Y"
# The picture at three times, centred, black around; the Enter of
# Alt+Enter did not answer the question.
expect briefing briefing
wait_for briefing-fullscreen 10 "$(whole)" && note "briefing centred at ${place_w}x${place_h}+${place_x}+${place_y}"
xdotool key alt+Return
wait_geometry 1920 1440 10 && note "Alt+Enter: windowed again"
expect briefing briefing
wait_for briefing-windowed 10 "$(whole)"

# --- Letterboxing: a window of another shape ------------------------------
xdotool windowsize "$window" 1000 700
wait_geometry 1000 700 10
expect briefing briefing
wait_for briefing-letterboxed 10 "$(whole)" && note "briefing letterboxed at ${place_w}x${place_h}+${place_x}+${place_y}"
xdotool type --delay 40 j
xdotool key Return
expect game game
panel_areas
playfield=$(pixels 0 0 167 479)
# The whole window but the playfield (the plane, the gun) and the panel's
# changing parts: the borders black, the panel where 4:3 puts it.
wait_for game-letterboxed 10 "$(whole)" "$playfield" "$clock" "$count" "$fill" && note "play screen letterboxed"
# Held by the pause, bombs cannot change the picture while the window
# changes.
xdotool key p
expect pause pause
wait_for pause-letterboxed 10 "$row18"

# --- F11: fullscreen from a letterboxed window, and back -----------------
xdotool key F11
wait_geometry 2560 1600 10 && note "F11: fullscreen"
expect pause pause
panel_areas
playfield=$(pixels 0 0 167 479)
wait_for pause-fullscreen 10 "$(whole)" "$playfield" "$clock" "$count" "$fill" &&
    note "play screen centred at ${place_w}x${place_h}+${place_x}+${place_y}"
xdotool key F11
wait_geometry 1000 700 10 && note "F11: windowed again, 1000x700"

# --- Twice the size: minimised, the game pauses -----------------------------
xdotool windowsize "$window" 1280 960
wait_geometry 1280 960 10
expect pause pause
panel_areas
playfield=$(pixels 0 0 167 479)
wait_for pause-2x 10 "$(whole)" "$playfield" "$clock" "$count" "$fill" && note "play screen at 2x"
learn_digits
# R starts a fresh game: the panel as a game starts, the armour bar aside
# (a harmless bomb may hit the gun before the first look).
xdotool key space r
expect game game
wait_for game-2x 10 "$panel" "$clock" "$count" "$fill" && note "R: a fresh game"

# The clock as the screenshot showed it, and when that was.
seconds_before=$(clock_seconds "$last_shot")
read_ns=$shot_ns
[ -n "$seconds_before" ] || fail "cannot read the clock ($last_shot)"
xdotool windowminimize --sync "$window"
xwininfo -id "$window" | grep -q IsUnMapped || fail "the window was not minimised"
away_ns=$(now_ns)
ticks_before=$(cpu_ticks)
sleep 6
ticks_after=$(cpu_ticks)
ticks=$((ticks_after - ticks_before))
tick_rate=$(getconf CLK_TCK)
note "minimised: $ticks ticks of processor time in 6 s (at $tick_rate a second)"
# Under 5 % of one processor: the game sleeps, it does not spin.
[ $((ticks * 100)) -lt $((tick_rate * 6 * 5)) ] || fail "minimised, the game used $ticks ticks in 6 s"
timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || fail "the window could not be restored"
wait_geometry 1280 960 10
# Restored, the game shows the pause its minimising made, the clock held
# where it stood as the window went: at most the reading before plus the
# whole seconds from it to the minimising (long on a busy machine), one for
# the pause's own rounding and two for the game to see the minimising. A
# game that ran on while minimised would be six seconds further on.
expect pause pause
wait_for restored 10 "$(whole)" "$playfield" "$clock" "$count" "$fill" && note "restored and redrawn, paused"
seconds_after=$(clock_seconds "$last_shot")
late=$(( (away_ns - read_ns + 999999999) / 1000000000 ))
if [ -n "$seconds_before" ] && [ -n "$seconds_after" ]; then
    note "the clock went from $seconds_before to $seconds_after while minimised for 6 s ($late s from the reading to the minimising)"
    [ "$seconds_after" -ge "$seconds_before" ] && [ "$seconds_after" -le $((seconds_before + 3 + late)) ] ||
        fail "while minimised the clock went from $seconds_before to $seconds_after: the game ran on"
else
    fail "cannot read the clock after the restore ($last_shot)"
fi
xdotool key space
expect game game

# --- Alt does not stick after Alt+Tab ---------------------------------------
xdotool key r
wait_for game-again 10 "$panel" "$clock" "$count" "$fill"
# Alt+P is a key of its own, not the pause: what a stuck Alt would make of
# the "p" below.
xdotool key alt+p
sleep 0.5
shot alt-p
diff=$(differ "$last_shot" "$expected_png" "$row18")
[ "$diff" = 0 ] || fail "Alt+P changed row 18 ($last_shot): it should not pause"
# Another window to switch to.
xmessage -geometry +40+40 "another window" >/dev/null 2>&1 &
other_pid=$!
other=
other_by=$(deadline 15)
until [ -n "$other" ] || past "$other_by"; do
    other=$(xdotool search --class Xmessage 2>/dev/null | head -1)
    [ -n "$other" ] || sleep 0.1
done
[ -n "$other" ] || fail "the other window did not appear"
focus_game
# Alt goes down in the game's window and comes up in the other one: the
# window manager holds the keyboard from the Tab on and moves the focus as
# Alt comes up.
xdotool keydown alt
sleep 0.1
xdotool key Tab
sleep 0.2
xdotool keyup alt
active=$window
away_by=$(deadline 10)
until [ "$active" != "$window" ] || past "$away_by"; do
    sleep 0.1
    active=$(xdotool getactivewindow 2>/dev/null)
done
[ "$active" != "$window" ] || fail "Alt+Tab did not move the focus away"
focus_game
# The focus going away paused the game: a stuck Alt would make the Space
# below Alt+Space, which does not go on, and the "p" Alt+P.
expect pause pause
wait_for paused-by-alt-tab 10 "$row18"
xdotool key space
expect game game
wait_for on-after-alt-tab 10 "$row18"
xdotool key p
expect pause pause
wait_for pause-after-alt-tab 10 "$row18" && note "after Alt+Tab, p pauses"
xdotool key space
kill "$other_pid" 2>/dev/null && wait "$other_pid" 2>/dev/null
other_pid=

# The same with the window minimised while Alt is down.
xdotool keydown alt
xdotool windowminimize --sync "$window"
xdotool keyup alt
timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || fail "the window could not be restored"
wait_geometry 1280 960 10
wait_for paused-by-minimise 10 "$row18"
xdotool key space
expect game game
wait_for on-after-minimise 10 "$row18"
xdotool key p
expect pause pause
wait_for pause-after-minimise 10 "$row18" && note "after minimising with Alt down, p pauses"
xdotool key space

# --- Quit ----------------------------------------------------------------
confirmed_quit quit

if [ "$failures" -gt 0 ]; then
    echo "window behaviour test: $failures failures" >&2
    exit 1
fi
note "window behaviour test passed"
