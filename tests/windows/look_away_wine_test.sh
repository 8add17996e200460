#!/usr/bin/env bash
# The Windows program under Wine, its window managed by a window manager
# (openbox) inside a virtual X server, as on a Windows desktop: minimised,
# and the focus moved to another window. In a game each pauses it as P
# does, "Press Space." and a clock that stands still until Space; at the
# title and at the mission question they change nothing. Every picture is
# compared with the same moment of the same program on the headless
# platform.
#
# The program runs as a copy named vindkampen-look.exe, which the prefix
# (shared with wine_test.sh, whose windows are unmanaged) lets the window
# manager manage.
#
#   look_away_wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR
set -uo pipefail

exe=${1:?usage: look_away_wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
pictures=${2:?usage: look_away_wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
prefix=${3:?usage: look_away_wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
mkdir -p "$prefix" && prefix=$(cd "$prefix" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window/game_window_lib.sh"
source "$here/../window/play_lib.sh"
source "$here/../window/look_away_lib.sh"
source "$here/wine_lib.sh"
look_size="1280 960"

managed_exe=vindkampen-look.exe
cp "$exe" "$work/$managed_exe"
game=$work/$managed_exe

prepare_pictures
start_xvfb 1920x1080
start_wm
wine_prefix

(cd "$work/play" && exec wine "$game" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
focus_game
wait_geometry $look_size 10
note "the window managed at $X,$Y, ${WIDTH}x${HEIGHT} inside"
start_other
focus_game

both() {
    minimise "$1"; sleep 0.5; restore "$1"
    focus_away "$1"; sleep 0.5; focus_back "$1"
}

# --- The title and the mission question: nothing ---------------------------
expect title title
wait_for title 40 "$(whole)" && note "the title (after ${waited}s)"
both title
still_the_title title
both question
answer_alone question
take_mission question

# --- In a game: each pauses -------------------------------------------------
learn_pictures
paused_by_minimise
paused_by_focus

confirmed_quit quit

if [ "$failures" -gt 0 ]; then
    echo "look away test under Wine: $failures failures" >&2
    exit 1
fi
note "look away test under Wine passed"
