#!/usr/bin/env bash
# One replay, every host: each replay of the set played by a real build of
# the game (`--verify`, with no display) must end as its golden file says,
# read against the game: the same count, the same name saved, and every
# checkpoint (the game's state and the whole picture every two seconds of
# play) the same as when it was recorded. The Linux build runs it in the unit
# group; the Windows build runs it under Wine (tests/windows/).
#
#   hosts_test.sh HOST-NAME COMMAND...   (COMMAND --verify FILE plays one)
set -uo pipefail
host=${1:?usage: hosts_test.sh HOST-NAME COMMAND...}
shift
# The program (and a file its runner is given) by full name: it runs in a
# directory of its own.
command=()
for word in "$@"; do
    if [ -e "$word" ]; then command+=("$(realpath "$word")"); else command+=("$word"); fi
done
set -- "${command[@]}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for replay in "$here"/*.vkr; do
    name=$(basename "$replay" .vkr)
    golden="$here/$name.txt"
    checkpoints=$(grep -c '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] |' "$golden")
    # The golden's last line: count N, name saved "NAME", last words "...".
    count=$(tail -1 "$golden" | sed -n 's/^count \(-\?[0-9]*\), name saved "\([^"]*\)".*/\1/p')
    saved=$(tail -1 "$golden" | sed -n 's/^count -\?[0-9]*, name saved "\([^"]*\)".*/\1/p')
    # The replay is copied where the game runs, so that a Windows build
    # under Wine reads it by a plain relative name.
    cp "$replay" "$work/replay.vkr"
    (cd "$work" && timeout 120 "$@" --verify replay.vkr >"$work/out" 2>"$work/err")
    status=$?
    out=$(tr -d '\r' <"$work/out")
    expected="count: $count"
    [ -n "$saved" ] && expected="name: $saved"$'\n'"$expected"
    if [ "$status" != 0 ]; then
        echo "FAIL: $host: $name: status $status, not 0 (every checkpoint matched): $out $(cat "$work/err")" >&2
        failures=$((failures + 1))
    elif ! grep -qxF "count: $count" <<<"$out" || { [ -n "$saved" ] && ! grep -qxF "name: $saved" <<<"$out"; }; then
        echo "FAIL: $host: $name: the game ended otherwise than its golden file says: expected $expected, got: $out" >&2
        failures=$((failures + 1))
    elif ! grep -qxF "checkpoints: all $checkpoints matched" <<<"$out"; then
        echo "FAIL: $host: $name: not the golden's $checkpoints checkpoints: $out" >&2
        failures=$((failures + 1))
    else
        echo "$host: $name: count $count, all $checkpoints checkpoints matched"
    fi
done
[ "$failures" = 0 ] || { echo "$host: $failures replays of the set played otherwise" >&2; exit 1; }
