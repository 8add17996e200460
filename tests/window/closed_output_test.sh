#!/usr/bin/env bash
# The real game with its standard output piped into a program that has
# already ended (`vindkampen | true`), under a virtual X server: each end
# that writes last words, a confirmed quit, "n" at the game-over screen and
# a lost mission, still ends with status 0, nothing on standard error and
# the last words shown in the window. The game runs with a fixed time of day
# (a preloaded clock) that last_words_runs picked on the headless platform:
# one whose gun, left standing, loses the mission, one whose gun lives
# through the minute. Each end is a case of its own, named by the last
# argument (all three when none is named), so that they can run side by
# side.
#
#   closed_output_test.sh vindkampen game_pictures last_words_runs libvk_fixed_clock.so [quit|game-over|lost]
set -uo pipefail

usage="usage: closed_output_test.sh vindkampen game_pictures last_words_runs libvk_fixed_clock.so [quit|game-over|lost]"
game=${1:?$usage}
pictures=${2:?$usage}
runs=${3:?$usage}
preload=${4:?$usage}
cases=${5:-quit game-over lost}
for c in $cases; do
    case $c in quit | game-over | lost) ;; *) echo "$usage" >&2; exit 64 ;; esac
done
source "$(dirname "$0")/game_window_lib.sh"

prepare_pictures
# Only the games the cases play are looked for.
wanted=
[[ " $cases " == *" lost "* ]] || wanted=survived
[[ " $cases " == *" quit "* || " $cases " == *" game-over "* ]] || wanted=lost
"$runs" "$work/play/vind.hi" "$work/expected" $wanted >"$work/runs.txt" ||
    { echo "FAIL: last_words_runs failed" >&2; exit 1; }
note "games: $(tr '\n' ';' <"$work/runs.txt")"
# game_time KIND: the time of day of that game, in hundredths since midnight.
game_time() {
    local h m s c
    read -r _ h m s c _ <<<"$(grep "^$1 " "$work/runs.txt")"
    echo $(( ((h * 60 + m) * 60 + s) * 100 + c ))
}
hiscore_before=$(od -An -c "$work/play/vind.hi")

# The test environment may have SIGPIPE ignored, which would hide the fault
# this test is about: the game gets the default action back, and a program
# in the same place shows that a write then kills.
env --default-signal=PIPE /bin/sh -c 'sleep 0.5; echo words' > >(true)
status=$?
[ "$status" = 141 ] || { echo "FAIL: a write into the ended pipe gave status $status, not 141 (SIGPIPE)" >&2; exit 1; }

start_xvfb 1920x1080

# start_closed TIME: the game at that time of day, its standard output the
# write end of a pipe whose reader has ended; sets window and geometry.
start_closed() {
    (cd "$work/play" &&
        exec env --default-signal=PIPE TZ=UTC LD_PRELOAD="$preload" VK_FIXED_TIME="$1" \
            "$game" > >(true) 2>"$work/game.err") &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
    focus_game
    geometry
}

# The title and the briefing, then the play screen.
into_the_game() {
    whole="${WIDTH}x${HEIGHT}+0+0"
    expect title title
    wait_for "$1-title" 30 "$whole" || return 1
    xdotool key space
    expect briefing briefing
    wait_for "$1-briefing" 10 "$whole" || return 1
    xdotool type --delay 40 j
    xdotool key Return
    expect game game
    panel_areas
    # The armour bar aside: in the lost game a bomb may hit the gun before
    # the first screenshot of the panel.
    wait_for "$1-game" 10 "$panel" "$clock" "$count" "$fill"
}

# finish NAME PICTURE: the last words in the window, then the end: status 0,
# nothing on standard error, the hiscore file as it was.
finish() {
    expect "$1-end" "$2"
    wait_for "$1-last-words" 90 "$whole"
    wait_game_end 15
    note "$1: the game ended with status $game_status"
    [ "$game_status" = 0 ] || fail "$1: with its output closed the game ended with status $game_status, not 0"
    [ -s "$work/game.err" ] && fail "$1: the game wrote to standard error: $(head -c 300 "$work/game.err")"
    [ "$(od -An -c "$work/play/vind.hi")" = "$hiscore_before" ] || fail "$1: the hiscore file changed"
}

for c in $cases; do
    case $c in
    quit)
        # --- A confirmed quit ---------------------------------------------------
        start_closed "$(game_time survived)"
        if into_the_game quit; then
            xdotool key Escape
            expect quit quit
            wait_for quit-question 10 "$row18"
            xdotool type --delay 40 y
            xdotool key Return
        fi
        finish quit farewell
        ;;
    game-over)
        # --- The minute over, "n" to another game --------------------------------
        start_closed "$(game_time survived)"
        if into_the_game game-over; then
            expect game-over game_over
            wait_for game-over-question 90 "$whole" && note "the game-over screen after ${waited}s"
            xdotool type --delay 40 n
            xdotool key Return
        fi
        finish game-over farewell
        ;;
    lost)
        # --- The mission lost: the gun, left standing, is hit five times ----------
        start_closed "$(game_time lost)"
        into_the_game lost
        finish lost failed
        ;;
    esac
done

if [ "$failures" -gt 0 ]; then
    echo "closed output test: $failures failures" >&2
    exit 1
fi
note "closed output test passed"
