# Plain runs through the real game for the window tests, sourced after
# game_window_lib.sh: from the title into a game, a confirmed quit, and the
# game started with a virtual gamepad in its process (gamepad_game).

# into_game NAME: the title, Space, the briefing, "j" and Enter, the play
# screen's panel, each as the headless pictures show them. Leaves
# panel_areas set for the play screen.
into_game() {
    expect title title
    wait_for "title-$1" 40 "$(whole)" && note "$1: the title (after ${waited}s)"
    xdotool key space
    expect briefing briefing
    wait_for "briefing-$1" 10 "$(whole)" && note "$1: the briefing"
    xdotool type --delay 40 j
    take_mission "$1"
}

# take_mission NAME: with the answer typed at the mission question, Enter and
# the play screen's panel. Leaves panel_areas set for the play screen.
take_mission() {
    xdotool key Return
    expect game game
    panel_areas
    wait_for "game-$1" 10 "$panel" "$clock" "$count" "$fill" && note "$1: the mission taken, the play screen"
}

# confirmed_quit NAME: Esc, the quit question, "y" and Enter: the game ends
# with status 0 and its farewell, not lost to the bombs first.
confirmed_quit() {
    xdotool key Escape
    expect quit quit
    wait_for "quit-$1" 10 "$row18"
    xdotool type --delay 40 y
    xdotool key Return
    wait_game_end 10
    [ "$game_status" = 0 ] || fail "$1: the game ended with status $game_status, not 0"
    grep -q 'failed your mission' "$work/game.out" && fail "$1: bombs ended the game before the test did"
    grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
        fail "$1: the farewell line is not in the game's output: $(head -c 300 "$work/game.out") $(head -c 300 "$work/game.err")"
}

# start_pad_game: gamepad_game (in `game`) in its directory, its commands
# sent by `pad COMMAND` through a pipe held open here; sets `window`.
start_pad_game() {
    mkfifo "$work/pad"
    (cd "$work/play" && exec "$game" <"$work/pad" >"$work/game.out" 2>"$work/game.err") &
    game_pid=$!
    exec 7>"$work/pad"
    # A game that has ended reads no more: say so rather than die of SIGPIPE.
    trap '' PIPE
    window=$(timeout 10 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
}
pad() {
    echo "$*" >&7 2>/dev/null && return 0
    fail "the game ended before \"$*\": $(tail -c 300 "$work/game.out") $(tail -c 300 "$work/game.err")"
    exit 1
}

whole() { echo "${WIDTH}x${HEIGHT}+0+0"; }
