#!/usr/bin/env bash
# The hall of fame server's Debian package as an administrator's system gets
# it: lintian finds no errors; the control file, the conffile and the
# dependencies (every library the server links, by the package that holds
# it); the maintainer scripts enable, start, restart and stop the unit as
# debhelper's do, and never fail, with systemd running or not; the unit
# passes `systemd-analyze verify` in the unpacked root and its exposure
# (`systemd-analyze security --offline`) is no worse than 1.4; the manual
# page renders and names every option the server takes. Then the unpacked
# server is started as its unit starts it, with the settings of the
# package's /etc/default/vindkampen-board (an empty BOARD_ORIGIN among them)
# and a database of the test's own: a real replay sent is kept (201), sent
# again is answered 200, /healthz is ok, SIGTERM ends it with status 0, and
# started again it still has the entry.
#
#   board_package_test.sh PATH/TO/vindkampen-board.deb PATH/TO/vk_board_make_replays
set -uo pipefail

deb=${1:?usage: board_package_test.sh PATH/TO/vindkampen-board.deb PATH/TO/vk_board_make_replays}
make_replays=${2:?usage: board_package_test.sh PATH/TO/vindkampen-board.deb PATH/TO/vk_board_make_replays}
deb=$(realpath "$deb")
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
note() { echo "board package: $*"; }
# The most exposed the unit may be, in systemd-analyze's tenths: 1.4 is
# what it measures ("OK"); a setting of the sandbox lost raises it.
max_exposure=14

# --- lintian -------------------------------------------------------------------
lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.txt" | sed 's/^/  lintian: /'
[ "$status" = 0 ] && note "lintian: no errors" || fail "lintian reports errors (status $status)"

root="$work/root"
dpkg-deb -x "$deb" "$root" && dpkg-deb -e "$deb" "$work/control" || { echo "FAIL: $deb does not unpack" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
[ "$(field Package)" = vindkampen-board ] || fail "the package is called $(field Package), not vindkampen-board"
[ "$(basename "$deb")" = "vindkampen-board_${version}_$(field Architecture).deb" ] ||
    fail "the file is called $(basename "$deb"), not vindkampen-board_${version}_$(field Architecture).deb"
zcat "$root/usr/share/doc/vindkampen-board/changelog.gz" 2>/dev/null | head -1 | grep -q "^vindkampen-board ($version) " ||
    fail "the changelog's first entry is not vindkampen-board $version"
grep -q '^License: GPL-2$' "$root/usr/share/doc/vindkampen-board/copyright" 2>/dev/null ||
    fail "the package has no copyright file that names the GPL version 2"

# --- The settings: a conffile of the package -----------------------------------
defaults=/etc/default/vindkampen-board
if grep -qx "$defaults" "$work/control/conffiles" 2>/dev/null; then
    note "conffiles lists $defaults"
else
    fail "$defaults is not in the package's conffiles: dpkg would overwrite the administrator's settings on an upgrade"
fi
[ -f "$root$defaults" ] || fail "the package holds no $defaults"
while read -r listed; do
    [ -f "$root$listed" ] || fail "conffiles lists $listed, which the package does not hold"
done <"$work/control/conffiles"

# --- The dependencies: what the server links, by package ---------------------
server="$root/usr/bin/vindkampen-board"
[ -x "$server" ] || { echo "FAIL: the package holds no /usr/bin/vindkampen-board" >&2; exit 1; }
depends=$(field Depends)
note "Depends: $depends"
depended=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<<"$depends" | tr -s ' ') "
libs=$(objdump -p "$server" | awk '/NEEDED/ {print $2}')
[ -n "$libs" ] || fail "objdump finds no libraries the server links"
for lib in $libs; do
    owner=$(dpkg -S "*/$lib" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$owner" ] || { fail "no installed package holds $lib"; continue; }
    [[ "$depended" == *" $owner "* ]] || fail "the server links $lib of $owner, which Depends leaves out"
done

# --- The maintainer scripts --------------------------------------------------
# Each script is run with deb-systemd-helper, deb-systemd-invoke and
# systemctl replaced by stand-ins that log their arguments, and with
# /run/systemd/system (how a script tells that systemd runs) pointed at a
# directory of the test's: present, systemd runs; absent, it does not (a
# chroot, a container, an image being built). The calls expected are those
# debhelper's scripts make for an enabled unit restarted after an upgrade.
mkdir -p "$work/bin"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    cat >"$work/bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"$work/calls"
# was-enabled answers as the case asks; anything else as the case says
# every call ends ("fail": each fails, as on a system without systemd).
case "\$*" in *was-enabled*) [ "\${WAS_ENABLED:-yes}" = yes ]; exit ;; esac
[ "\${HELPERS:-ok}" = ok ]
STUB
    chmod +x "$work/bin/$tool"
done
# script CASE SCRIPT SYSTEMD WAS_ENABLED HELPERS ARGS...: runs the package's
# SCRIPT with ARGS; SYSTEMD is running or absent. Its status must be 0; the
# calls it made are left in $work/calls, one a line.
script() {
    local what=$1 name=$2 systemd=$3 was=$4 helpers=$5 copy="$work/$2.copy" run_dir="$work/run-systemd-$3"
    shift 5
    rm -f "$work/calls" && touch "$work/calls"
    rm -rf "$run_dir" && { [ "$systemd" = absent ] || mkdir -p "$run_dir"; }
    [ -f "$work/control/$name" ] || { fail "the package has no $name"; return 1; }
    sed "s|/run/systemd/system|$run_dir|g" "$work/control/$name" >"$copy"
    PATH="$work/bin:$PATH" WAS_ENABLED=$was HELPERS=$helpers sh -e "$copy" "$@" >"$work/script.out" 2>&1 ||
        fail "$what: $name $* ended with status $?: $(head -c 300 "$work/script.out")"
}
# calls WHAT EXPECTED: the calls made were EXPECTED ("a; b; c"), in order.
calls() {
    local made
    made=$(sed 's/ *$//' "$work/calls" | paste -sd';' | sed 's/;/; /g')
    [ "$made" = "$2" ] || fail "$1: the script called [$made], not [$2]"
}
unit=vindkampen-board.service
enable="deb-systemd-helper unmask $unit; deb-systemd-helper --quiet was-enabled $unit; deb-systemd-helper enable $unit"
kept="deb-systemd-helper unmask $unit; deb-systemd-helper --quiet was-enabled $unit; deb-systemd-helper update-state $unit"
reload="systemctl --system daemon-reload"
#      case                                             script   systemd  enabled helpers  args                 calls
cases=("installed, systemd running                    | postinst running yes ok   configure            | $enable; $reload; deb-systemd-invoke start $unit"
       "installed where systemd does not run          | postinst absent  yes ok   configure            | $enable"
       "installed, every helper failing               | postinst running yes fail configure            | $enable; $reload; deb-systemd-invoke start $unit"
       "upgraded from 0.9                             | postinst running yes ok   configure 0.9        | $enable; $reload; deb-systemd-invoke restart $unit"
       "upgraded, the administrator disabled the unit | postinst running no  ok   configure 0.9        | $kept; $reload; deb-systemd-invoke restart $unit"
       "removed, systemd running                      | prerm    running yes ok   remove               | deb-systemd-invoke stop $unit"
       "removed where systemd does not run            | prerm    absent  yes ok   remove               | "
       "upgraded: the old one keeps running           | prerm    running yes ok   upgrade $version     | "
       "removed, after the files                      | postrm   running yes ok   remove               | $reload"
       "purged where systemd does not run             | postrm   absent  yes fail purge                | deb-systemd-helper purge $unit")
for c in "${cases[@]}"; do
    IFS='|' read -r what spec expected <<<"$c"
    what=$(echo $what) expected=$(echo $expected)
    # shellcheck disable=SC2086
    script "$what" $spec
    calls "$what" "$expected"
done
[ -x "$work/control/postinst" ] && [ -x "$work/control/prerm" ] && [ -x "$work/control/postrm" ] ||
    fail "the maintainer scripts are not executable: $(ls -l "$work/control" | tr '\n' ';')"
note "the maintainer scripts enable, start, restart and stop the unit as debhelper's do, and never fail (${#cases[@]} cases)"

# --- The unit ------------------------------------------------------------------
unit_file=$(ls "$root"/lib/systemd/system/$unit "$root"/usr/lib/systemd/system/$unit 2>/dev/null | head -1)
[ -n "$unit_file" ] || { echo "FAIL: the package holds no $unit" >&2; exit 1; }
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "SKIP: board package: systemd-analyze verify and security: systemd-analyze is not installed"
else
    # The targets the unit names are the system's; the manual page it names
    # is checked below (verify would look for it among the system's).
    analyzed="$work/analyzed"
    mkdir -p "$analyzed/lib/systemd/system"
    cp -R "$root/." "$analyzed/"
    cp -n /lib/systemd/system/*.target /lib/systemd/system/*.slice "$analyzed/lib/systemd/system/" 2>/dev/null
    if [ ! -f "$analyzed/lib/systemd/system/sysinit.target" ]; then
        echo "SKIP: board package: systemd-analyze verify and security: this system has no systemd targets to verify against"
    else
        systemd-analyze verify --man=no --root="$analyzed" "$unit" >"$work/verify.txt" 2>&1
        status=$?
        [ "$status" = 0 ] && [ ! -s "$work/verify.txt" ] && note "systemd-analyze verify: no complaints" ||
            fail "systemd-analyze verify (status $status): $(tr '\n' ';' <"$work/verify.txt")"
        systemd-analyze security --offline=yes --root="$analyzed" "$unit" >"$work/security.txt" 2>&1
        overall=$(grep 'Overall exposure level' "$work/security.txt" | sed 's/.*: //')
        note "systemd-analyze security: exposure $overall"
        systemd-analyze security --offline=yes --root="$analyzed" --threshold="$max_exposure" "$unit" >/dev/null 2>&1 ||
            fail "the unit is more exposed than $((max_exposure / 10)).$((max_exposure % 10)): $overall; $(grep '✗' "$work/security.txt" | awk '{print $2}' | tr '\n' ' ')"
    fi
fi

# --- The manual page ---------------------------------------------------------
page="$root/usr/share/man/man8/vindkampen-board.8.gz"
# Wide, with runs of blanks as one, so that no name is broken or spread.
MANWIDTH=250 man -l "$page" 2>"$work/man.err" | tr -s ' \t' ' ' >"$work/man.txt"
grep -v 'running with root privileges' "$work/man.err" >"$work/man.problems"
[ -s "$work/man.problems" ] && fail "man -l complains: $(cat "$work/man.problems")"
for section in NAME SYNOPSIS OPTIONS 'REMOVING AN ENTRY' FILES 'EXIT STATUS'; do
    grep -q "^ \?$section" "$work/man.txt" || fail "the manual page has no $section section"
done
grep -q "Documentation=man:vindkampen-board(8)" "$unit_file" || fail "the unit does not name its manual page"
# Every option the server's own usage names is in the manual page.
"$server" --no-such-option >/dev/null 2>"$work/usage.txt"
options=$(grep -o -- '--[a-z-]*' "$work/usage.txt" | sort -u)
[ -n "$options" ] || fail "the server's usage names no options: $(head -c 300 "$work/usage.txt")"
for option in $options; do
    grep -q -- "$option" "$work/man.txt" || fail "the manual page does not describe $option"
done
grep -q "vindkampen-board remove HASH --token-file PATH" "$work/man.txt" && grep -q "$defaults" "$work/man.txt" &&
    note "man -l renders the manual page: $(wc -w <<<"$options") options, the remove command, $defaults" ||
    fail "the manual page shows no remove command with its token file, or no $defaults"

# --- The server, started as the unit starts it ------------------------------
# The settings as systemd gives them: the unit's Environment= lines, then
# the package's conffile over them (EnvironmentFile=), then the test's own
# address (any free port) and database.
declare -A setting unit_setting
while IFS='=' read -r key value; do
    unit_setting[$key]=$value
    setting[$key]=$value
done < <(sed -n 's/^Environment=//p' "$unit_file")
while IFS='=' read -r key value; do setting[$key]=$value; done < <(grep -E '^[A-Z_]+=' "$root$defaults")
# The conffile says what the unit does without it, and sets every setting
# the unit reads.
for key in "${!unit_setting[@]}"; do
    [ "${setting[$key]}" = "${unit_setting[$key]}" ] ||
        fail "$defaults sets $key=${setting[$key]}, where the unit's own default is ${unit_setting[$key]}"
done
grep -qx "EnvironmentFile=-\?$defaults" "$unit_file" ||
    fail "the unit does not read $defaults: $(grep EnvironmentFile "$unit_file")"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit_file")
for key in $(grep -oE '\$\{?[A-Z_]+' <<<"$exec_start" | tr -d '${'); do
    grep -q "^$key=" "$root$defaults" || fail "the unit reads $key, which $defaults does not set"
done
[ -z "${setting[BOARD_ORIGIN]-}" ] || fail "$defaults names an origin: ${setting[BOARD_ORIGIN]}"
setting[BOARD_LISTEN]=127.0.0.1:0
setting[BOARD_DATABASE]=sqlite:$work/board.sqlite
# ExecStart's words as systemd expands them: "${NAME}" is one argument,
# however empty; "$NAME" is split into words, none when it is empty.
args=()
for word in $exec_start; do
    if [[ "$word" =~ ^\$\{([A-Z_]+)\}$ ]]; then
        args+=("${setting[${BASH_REMATCH[1]}]-}")
    elif [[ "$word" =~ ^\$([A-Z_]+)$ ]]; then
        read -ra split <<<"${setting[${BASH_REMATCH[1]}]-}"
        args+=("${split[@]}")
    elif [[ "$word" == *'$'* ]]; then
        fail "ExecStart has a word this test does not expand: $word"
    else
        args+=("$word")
    fi
done
[ "${args[0]}" = /usr/bin/vindkampen-board ] || fail "the unit starts ${args[0]}, not /usr/bin/vindkampen-board"
args[0]=$server
note "started as the unit starts it: vindkampen-board$(printf ' [%s]' "${args[@]:1}")"

count=$("$make_replays" "$work" 1 | sed -n 's/^count //p')
[ -n "$count" ] && [ -s "$work/0.vkr" ] || { echo "FAIL: $make_replays made no replay" >&2; exit 1; }

# start_server: the server in the background, each run's log in a file of
# its own (the port a run before listened on is never read for this one);
# sets port once it listens. Every wait ends at a deadline.
runs=0
start_server() {
    runs=$((runs + 1))
    local log="$work/server-$runs.err"
    "${args[@]}" >"$work/server-$runs.out" 2>"$log" &
    server_pid=$!
    local by=$((SECONDS + 30))
    port=
    until [ -n "$port" ]; do
        port=$(sed -n 's/.*"event":"listening".*"port":\([0-9]*\).*/\1/p' "$log" 2>/dev/null | head -1)
        [ -n "$port" ] && break
        kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid"; fail "the server ended with status $? before it listened: $(head -c 400 "$log")"; server_pid=; return 1; }
        [ "$SECONDS" -lt "$by" ] || { fail "the server did not listen within 30 s: $(head -c 400 "$log")"; return 1; }
        sleep 0.1
    done
}
# stop_server WHAT: SIGTERM, and the status must be 0 within 30 s.
stop_server() {
    local by=$((SECONDS + 30)) status
    kill -TERM "$server_pid"
    while kill -0 "$server_pid" 2>/dev/null && [ "$SECONDS" -lt "$by" ]; do sleep 0.1; done
    if kill -0 "$server_pid" 2>/dev/null; then
        fail "$1: the server still runs 30 s after SIGTERM"
        kill -KILL "$server_pid"
    fi
    wait "$server_pid"
    status=$?
    server_pid=
    [ "$status" = 0 ] && note "$1: SIGTERM ended the server with status 0" || fail "$1: SIGTERM ended the server with status $status, not 0"
}
# request METHOD PATH [BODY-FILE]: the answer's status in $code (000: none),
# its body in $work/answer.json.
request() {
    local data=()
    [ -n "${3:-}" ] && data=(--data-binary "@$3" -H 'Content-Type: application/octet-stream')
    rm -f "$work/answer.json"
    code=$(curl -s --max-time 60 -o "$work/answer.json" -w '%{http_code}' -X "$1" "${data[@]}" "http://127.0.0.1:$port$2")
    # No answer at all: said so where the body would be.
    [ "$code" = 000 ] && echo "(no answer from 127.0.0.1:$port)" >"$work/answer.json"
}
# json EXPRESSION: EXPRESSION of the answer's JSON (as `a`), through Node.
json() { node -e 'const a = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); console.log(eval(process.argv[2]))' "$work/answer.json" "$1" 2>/dev/null; }

if start_server; then
    request POST /api/replays "$work/0.vkr"
    [ "$code" = 201 ] && [ "$(json 'a.entry.count')" = "$count" ] && [ "$(json 'a.entry.name')" = B0 ] &&
        note "a replay of $count planes sent: 201, kept as B0's $count" ||
        fail "the replay sent was answered $code: $(head -c 300 "$work/answer.json"), not 201 with B0's $count"
    hash=$(json 'a.entry.hash')
    request POST /api/replays "$work/0.vkr"
    [ "$code" = 200 ] && [ "$(json 'a.entry.hash')" = "$hash" ] && note "the same replay again: 200, the same entry" ||
        fail "the same replay again was answered $code: $(head -c 300 "$work/answer.json"), not 200 with its entry"
    request GET /healthz
    [ "$code" = 200 ] && [ "$(json 'a.status')" = ok ] && note "/healthz: 200, ok" ||
        fail "/healthz answered $code: $(head -c 300 "$work/answer.json")"
    request GET /api/board
    [ "$(json 'a.allTime.length')" = 1 ] || fail "the board of all time holds $(json 'a.allTime.length') entries, not the one kept"
    stop_server "the first run"
fi
if [ -s "$work/board.sqlite" ] && start_server; then
    request GET /api/board
    [ "$code" = 200 ] && [ "$(json 'a.allTime.map(e => e.name + " " + e.count + " " + e.hash).join()')" = "B0 $count $hash" ] &&
        note "started again on its database: the entry is there" ||
        fail "started again, the board answered $code: $(head -c 300 "$work/answer.json"), not B0's $count"
    stop_server "the second run"
else
    fail "the server left no database in $work/board.sqlite"
fi

if [ "$failures" -gt 0 ]; then
    echo "board package test: $failures failures" >&2
    exit 1
fi
note "passed"
