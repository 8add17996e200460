#!/usr/bin/env bash
# The game's command line: --version and --help answer on standard output
# and exit with status 0, without a display, without a window and without
# touching vind.hi; any other argument is ignored, and the game starts as it
# does without one (where no window can open it says so; under a virtual X
# server it shows its title).
#
#   command_line_test.sh PATH/TO/vindkampen PATH/TO/game_pictures VERSION
set -uo pipefail

real_game=$(realpath "${1:?usage: command_line_test.sh PATH/TO/vindkampen PATH/TO/game_pictures VERSION}")
pictures=${2:?usage: command_line_test.sh PATH/TO/vindkampen PATH/TO/game_pictures VERSION}
version=${3:?usage: command_line_test.sh PATH/TO/vindkampen PATH/TO/game_pictures VERSION}
source "$(dirname "$0")/../window/game_window_lib.sh"

# answer WHAT ARGS...: runs the game with ARGS where no window can open, in a
# directory holding a hiscore file; its standard output in $work/answer.txt.
# The status must be 0, standard error empty, the hiscore file untouched and
# no other file made.
answer() {
    local what=$1 dir="$work/answer" status
    shift
    rm -rf "$dir" && mkdir -p "$dir"
    printf ' 7 \r\nEva\r\n' >"$dir/vind.hi"
    touch -d '2001-02-03 04:05:06' "$dir/vind.hi"
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$real_game" "$@" \
        >"$work/answer.txt" 2>"$work/answer.err")
    status=$?
    [ "$status" = 0 ] || fail "$what: status $status, not 0: $(head -c 300 "$work/answer.err")"
    [ -s "$work/answer.err" ] && fail "$what: wrote to standard error: $(head -c 300 "$work/answer.err")"
    [ "$(cat "$dir/vind.hi")" = "$(printf ' 7 \r\nEva\r\n')" ] &&
        [ "$(date -r "$dir/vind.hi" +%Y-%m-%dT%H:%M:%S)" = 2001-02-03T04:05:06 ] ||
        fail "$what: vind.hi was changed"
    local made
    made=$(ls -A "$dir" | grep -vx vind.hi)
    [ -z "$made" ] || fail "$what: made files: $made"
}

# said WHAT: notes WHAT when the part of the test since the last note found
# nothing wrong.
checked=0
said() { [ "$failures" = "$checked" ] && note "$*"; checked=$failures; }

# --- --version: the version of CMakeLists.txt, first ------------------------
for args in "--version" "--version --help" "extra --version" "-x --version --fullscreen"; do
    # shellcheck disable=SC2086
    answer "vindkampen $args" $args
    first=$(head -1 "$work/answer.txt")
    [ "$first" = "vindkampen $version" ] || fail "vindkampen $args printed \"$first\" first, not \"vindkampen $version\""
    grep -q 'GPL-2.0-or-later' "$work/answer.txt" || fail "vindkampen $args names no licence: $(head -c 200 "$work/answer.txt")"
done
said "--version prints \"vindkampen $version\" and the licence, alone or among other arguments"

# --- --help: the usage, the keys and where the hiscore file lives ----------
for args in "--help" "--help --version" "play --help"; do
    # shellcheck disable=SC2086
    answer "vindkampen $args" $args
    out="$work/answer.txt"
    grep -q '^Usage: vindkampen ' "$out" || fail "vindkampen $args: no usage line: $(head -3 "$out")"
    grep -q "VINDKAMPEN $version" "$out" || fail "vindkampen $args: no version"
    for key in 'Left, Right *move the gun' 'Space *fire' 'P *pause' 'Esc *quit' 'R *restart' 'F11' 'F12'; do
        grep -q "$key" "$out" || fail "vindkampen $args: the keys lack \"$key\""
    done
    grep -q 'vind\.hi in the directory the game is started in' "$out" && grep -q '\.local/share/vindkampen' "$out" ||
        fail "vindkampen $args does not say where the hiscore file lives"
    [ "$(wc -L <"$out")" -le 80 ] || fail "vindkampen $args: lines wider than 80 columns"
done
said "--help prints the usage, the keys and where vind.hi lives"

# --- Anything else starts the game -----------------------------------------
# Where no window can open, the game says so: it tried to open one.
for args in "--frobnicate" "-v" "--versions" "help" "-- --version-"; do
    # shellcheck disable=SC2086
    (cd "$work/play" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$real_game" $args \
        >"$work/other.out" 2>"$work/other.err")
    status=$?
    [ "$status" = 1 ] && grep -q "cannot open the game's window" "$work/other.err" ||
        fail "vindkampen $args with no display: status $status, $(head -c 300 "$work/other.err")"
done
said "other arguments go on to the game's window"

# Under a virtual X server the game with arguments opens its window and
# shows the title, as without (the game is stopped at the end).
cat >"$work/with-arguments" <<WRAP
#!/bin/sh
exec "$real_game" --frobnicate -v extra
WRAP
chmod +x "$work/with-arguments"
game="$work/with-arguments"
prepare_pictures
start_xvfb 1920x1080
start_game
expect title title
wait_for title 15 "${WIDTH}x${HEIGHT}+0+0" && note "vindkampen --frobnicate -v extra shows the title"

if [ "$failures" -gt 0 ]; then
    echo "command line test: $failures failures" >&2
    exit 1
fi
note "command line test passed"
