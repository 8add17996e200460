#!/usr/bin/env bash
# vindkampen --verify on replays recorded headless: with no display at all,
# it prints the name typed (UTF-8), the count and whether every checkpoint
# matched, and its exit status says so: 0 matched, 1 not, 2 no replay (said
# on standard error). --replay refuses what is no replay the same way,
# before any window opens. Neither writes anything.
#
#   replay_verify_test.sh PATH/TO/vindkampen PATH/TO/replay_recordings
set -uo pipefail

game=$(realpath "${1:?usage: replay_verify_test.sh PATH/TO/vindkampen PATH/TO/replay_recordings}")
recordings=${2:?usage: replay_verify_test.sh PATH/TO/vindkampen PATH/TO/replay_recordings}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$recordings" "$work/rec" >"$work/counts" || { echo "FAIL: replay_recordings failed" >&2; exit 1; }
full_count=$(awk '$1 == "full" {print $2}' "$work/counts")
mkdir -p "$work/here"
printf ' 7 \r\nEva\r\n' >"$work/here/vind.hi"

# run ARGS...: the game in a directory of its own with no display; sets
# `status`, and its output in $work/out and $work/err.
run() {
    (cd "$work/here" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$game" "$@" \
        >"$work/out" 2>"$work/err")
    status=$?
    [ "$(ls -A "$work/here")" = vind.hi ] || fail "vindkampen $*: made files: $(ls -A "$work/here" | grep -vx vind.hi)"
    [ "$(cat "$work/here/vind.hi")" = "$(printf ' 7 \r\nEva\r\n')" ] || fail "vindkampen $*: vind.hi was changed"
}

# --- A whole game, verified ----------------------------------------------
run --verify "$work/rec/full.vkr"
[ "$status" = 0 ] || fail "a replay of a whole game: status $status, not 0: $(cat "$work/err")"
printf 'name: \303\245\303\244\303\266 Lind\ncount: %s\n' "$full_count" >"$work/expected"
head -2 "$work/out" | cmp -s - "$work/expected" ||
    fail "a replay of a whole game printed $(head -2 "$work/out" | od -c | head -3), not the name åäö Lind and count $full_count"
sed -n 3p "$work/out" | grep -Eqx 'checkpoints: all [0-9]+ matched' ||
    fail "a replay of a whole game: \"$(sed -n 3p "$work/out")\", not that all checkpoints matched"
[ "$(wc -l <"$work/out")" = 3 ] || fail "a replay of a whole game printed more than three lines: $(cat "$work/out")"
[ -s "$work/err" ] && fail "a replay of a whole game wrote to standard error: $(cat "$work/err")"

# A game whose window was closed in the middle: the game as far as it went.
run --verify "$work/rec/stopped.vkr"
[ "$status" = 0 ] && grep -qx 'name: ' "$work/out" &&
    grep -qx "count: $(awk '$1 == "stopped" {print $2}' "$work/counts")" "$work/out" ||
    fail "a game stopped in the middle: status $status, $(cat "$work/out" "$work/err")"

# --- Another course than its game takes ----------------------------------
run --verify "$work/rec/mismatch.vkr"
[ "$status" = 1 ] || fail "a replay whose checkpoints do not match: status $status, not 1"
grep -Eqx 'checkpoints: not matched: this replay stops matching this version of the game at 00:00:[0-9]{2}' "$work/out" ||
    fail "a replay whose checkpoints do not match printed: $(cat "$work/out")"
grep -qx "count: $full_count (the replay's claim, not proven)" "$work/out" ||
    fail "a replay that does not match shows its count as proven: $(cat "$work/out")"

# --- No replay: status 2, said on standard error, nothing on standard output
refused() {
    local what=$1 says=$2
    shift 2
    run "$@"
    [ "$status" = 2 ] || fail "$what: status $status, not 2 ($(cat "$work/err"))"
    grep -q -- "$says" "$work/err" || fail "$what: standard error does not say \"$says\": $(cat "$work/err")"
    grep -q "cannot open the game's window" "$work/err" && fail "$what: it tried to open the window"
    [ -s "$work/out" ] && fail "$what: printed $(head -c 200 "$work/out")"
}
for option in --verify --replay; do
    refused "$option on a text file" "not-a-replay.vkr: not a replay of this game" $option "$work/rec/not-a-replay.vkr"
    refused "$option on a newer format" "newer.vkr: a replay from a newer version of the game" $option "$work/rec/newer.vkr"
    refused "$option on half a replay" "cut.vkr: the replay is cut short" $option "$work/rec/cut.vkr"
    refused "$option on a missing file" "gone.vkr: cannot be read: no such file" $option "$work/rec/gone.vkr"
    refused "$option on a folder" "a folder, not a replay" $option "$work/rec"
    refused "$option without a file" "$option needs a replay file after it" $option
done
# A file named alone, as a file manager opens one: refused the same way.
refused "a text file named alone" "not-a-replay.vkr: not a replay of this game" "$work/rec/not-a-replay.vkr"

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "--verify: 0 for a whole game (name and count), 1 for another course, 2 for each kind of non-replay"
