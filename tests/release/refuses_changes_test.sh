#!/usr/bin/env bash
# scripts/release refuses a checkout with changes that are not committed,
# before it builds anything: a file git does not know, a changed file, a
# change staged but not committed. Each case in a fresh clone of the
# checkout's last commit (so it checks scripts/release as committed).
#
#   refuses_changes_test.sh PATH/TO/CHECKOUT
set -uo pipefail
checkout=${1:?usage: refuses_changes_test.sh PATH/TO/CHECKOUT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# refused WHAT CHANGE NAME: the change made by the shell command CHANGE in a
# clone; the release must stop with status 1, name NAME and make no build.
refused() {
    local what=$1 change=$2 name=$3 clone="$work/clone" status
    rm -rf "$clone"
    git clone --quiet --depth 1 "file://$checkout" "$clone" || { echo "FAIL: cannot clone $checkout"; exit 1; }
    (cd "$clone" && eval "$change")
    (cd "$clone" && timeout 30 scripts/release >"$work/out" 2>"$work/err")
    status=$?
    if [ "$status" = 1 ] && grep -q "changes that are not committed" "$work/err" && grep -q "$name" "$work/err" &&
        [ ! -s "$work/out" ] && [ ! -e "$clone/build" ]; then
        echo "ok ($what): $(head -1 "$work/err")"
    else
        echo "FAIL ($what): status $status, build/ $([ -e "$clone/build" ] && echo made || echo not made)"
        cat "$work/err" "$work/out"
        failures=$((failures + 1))
    fi
}
refused "a file git does not know" 'echo x >notes.txt' notes.txt
refused "a changed file" 'echo >>README.md' README.md
refused "a staged change" 'echo >>CHANGELOG.md && git add CHANGELOG.md' CHANGELOG.md
exit $((failures > 0))
