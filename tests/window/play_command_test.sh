#!/usr/bin/env bash
# `./play` in a checkout where nothing is built, as a newcomer runs it: it
# installs what it lacks, builds the game and starts it in the player's data
# directory, under a virtual X server here. Its window must show the title
# as the headless picture has it; then the game is played into, quit with
# Esc and "y", and ./play ends with status 0 and the farewell, the hiscore
# file made with a count of 0 in the data directory.
#
#   play_command_test.sh CHECKOUT PATH/TO/game_pictures [SECONDS]
#
# SECONDS (1800 by default) is how long the build may take before the
# window shows: ./play builds first, on a machine that may be busy with
# other builds.
set -uo pipefail

checkout=${1:?usage: play_command_test.sh CHECKOUT PATH/TO/game_pictures [SECONDS]}
pictures=${2:?usage: play_command_test.sh CHECKOUT PATH/TO/game_pictures [SECONDS]}
limit=${3:-1800}
source "$(dirname "$0")/game_window_lib.sh"
source "$(dirname "$0")/play_lib.sh"

prepare_pictures
start_xvfb 1920x1080
data="$work/data"
(cd "$checkout" && exec env XDG_DATA_HOME="$data" ./play </dev/null >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
note "./play started in $checkout"
by=$(deadline "$limit")
window=
until [ -n "$window" ]; do
    window=$(xdotool search --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    if ! kill -0 "$game_pid" 2>/dev/null; then
        wait "$game_pid"
        echo "FAIL: ./play ended with status $? before its window showed:" >&2
        tail -30 "$work/game.out" "$work/game.err" >&2
        exit 1
    fi
    past "$by" && { tail -30 "$work/game.err" >&2; echo "FAIL: no game window within ${limit}s of ./play" >&2; exit 1; }
    sleep 0.5
done
focus_game
geometry
note "./play's window showed, ${WIDTH}x${HEIGHT}"

into_game play
confirmed_quit play
printf ' 0 \r\n\r\n' | cmp -s - "$data/vindkampen/vind.hi" ||
    fail "the data directory's hiscore file is [$(od -c "$data/vindkampen/vind.hi" 2>&1 | head -3)], not a count of 0"
[ "$failures" -eq 0 ] && note "./play built, showed the title, played and quit" || exit 1
