#!/usr/bin/env bash
# Every command the README gives to build, play or serve, each run alone in
# a fresh clone of the working tree where nothing is built, side by side,
# as a newcomer runs it (the library caches as this machine has them):
#
#   release    scripts/release; its first step is scripts/package, alone,
#              its second scripts/package-board, from the same build
#   windows    scripts/build-windows
#   portable   scripts/build-linux-portable
#   play-web   ./play-web, until it serves the page (its files as built)
#   play       ./play, until its window shows the title, then played into
#              and quit (tests/window/play_command_test.sh)
#   install    the three cmake lines, into a prefix of the test's own, and
#              the installed game's --version
#
# The clones are kept in DIR/NAME for the groups of ./test that check what
# they made (the package, the Windows program, the portable tarball, the
# release), each command's output in DIR/NAME.log. Each part prints
# "PART: NAME: ok|FAILED: SECONDS", as a group of ./test shows it.
#
#   fresh_clones_test.sh DIR PATH/TO/game_pictures
#
# VK_FRESH_PARTS names the parts to run ("play-web play", say); all of them
# by default.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:?usage: fresh_clones_test.sh DIR PATH/TO/game_pictures}
pictures=${2:?usage: fresh_clones_test.sh DIR PATH/TO/game_pictures}
pictures=$(realpath "$pictures")
# Each part ends by then, whatever it waits for. On two cores shared with
# two busy loops the release's clone, the longest, takes under 6 minutes
# in ./test (its four builds one after the other, beside the other clones'
# builds, three of them copies from ./test's compiler cache); alone, with
# no such cache and at niceness 10 all along, it took 38.
limit=${VK_FRESH_SECONDS:-3600}
source "$top/scripts/lib/working-tree.sh"

rm -rf "$dir" && mkdir -p "$dir" && dir=$(cd "$dir" && pwd)
commit=$(working_tree_commit "$(git -C "$top" log -1 --format=%ct)") || { echo "FAIL: no commit of the working tree"; exit 1; }

# clone NAME: a fresh clone of the working tree's commit in DIR/NAME,
# nothing in it but what git keeps (its objects shared with this checkout).
clone() {
    git clone --quiet --shared --no-checkout "$top" "$dir/$1" &&
        git -C "$dir/$1" checkout --quiet --detach "$commit" ||
        { echo "FAIL: $1: cannot clone the working tree into $dir/$1"; return 1; }
}

part_release() {
    local out status=0
    out=$(cd "$dir/release" && scripts/release | tail -1) || status=$?
    if [ "$status" = 77 ]; then
        echo "SKIP: release: the release and its checks: the mingw-w64 cross compiler could not be installed"
        return 0
    fi
    [ "$status" = 0 ] || { echo "FAIL: scripts/release failed"; return 1; }
    [ -f "$out/SHA256SUMS" ] || { echo "FAIL: scripts/release printed $out, which has no SHA256SUMS"; return 1; }
    echo "$out" >"$dir/release.out"
    echo "scripts/release made $(ls "$out" | wc -l) files in $out"
}

part_windows() {
    local zip="$dir/windows/build/windows/vindkampen-windows.zip" members
    (cd "$dir/windows" && scripts/build-windows) || { echo "FAIL: scripts/build-windows failed"; return 1; }
    members=$(unzip -Z1 "$zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
    [ "$members" = "vindkampen/COPYING.txt vindkampen/README.txt vindkampen/vind.hi vindkampen/vindkampen.exe " ] ||
        { echo "FAIL: the Windows zip holds [$members]"; return 1; }
    echo "scripts/build-windows made $zip: $members"
}

part_portable() {
    local tarball
    tarball=$(cd "$dir/portable" && scripts/build-linux-portable | tail -1) ||
        { echo "FAIL: scripts/build-linux-portable failed"; return 1; }
    [ "$tarball" = "$dir/portable/build/linux-portable/vindkampen-linux-x86_64.tar.gz" ] && [ -s "$tarball" ] ||
        { echo "FAIL: scripts/build-linux-portable printed [$tarball], not its tarball"; return 1; }
    tar -tzf "$tarball" | grep -qx 'vindkampen-linux-x86_64/bin/vindkampen' ||
        { echo "FAIL: the tarball has no bin/vindkampen"; return 1; }
    echo "scripts/build-linux-portable made $tarball"
}

# get URL FILE: the body of a GET into FILE, through Node (the page's own
# dependency); fails on no answer or a status other than 200.
get() {
    node -e 'fetch(process.argv[1]).then(async r => { if (r.status !== 200) process.exit(1);
        require("fs").writeFileSync(process.argv[2], Buffer.from(await r.arrayBuffer())); }).catch(() => process.exit(1))' "$1" "$2"
}

# A free port on 127.0.0.1, as the system gives one out.
free_port() { node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })'; }

part_play_web() {
    local port pid by f site="$dir/play-web/build/web/site" status=0
    port=$(free_port) || { echo "FAIL: no free port"; return 1; }
    (cd "$dir/play-web" && exec env VK_WEB_PORT="$port" ./play-web) </dev/null &
    pid=$!
    by=$((SECONDS + limit))
    until get "http://127.0.0.1:$port/" "$dir/play-web.first"; do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "FAIL: ./play-web ended with status $? before it served the page"; return 1; }
        [ "$SECONDS" -lt "$by" ] || { kill "$pid"; echo "FAIL: ./play-web served nothing on port $port within ${limit}s"; return 1; }
        sleep 1
    done
    # What a browser fetches to play: each as the build made it.
    for f in index.html vindkampen.js vindkampen.wasm; do
        get "http://127.0.0.1:$port/$f" "$dir/play-web.$f" && cmp -s "$dir/play-web.$f" "$site/$f" ||
            { echo "FAIL: ./play-web did not serve $f as built in $site"; status=1; }
    done
    kill "$pid" && wait "$pid" 2>/dev/null
    [ "$status" = 0 ] && echo "./play-web served the page on port $port: index.html, vindkampen.js, vindkampen.wasm as built"
    return "$status"
}

part_play() {
    bash "$top/tests/window/play_command_test.sh" "$dir/play" "$pictures" "$limit"
}

part_install() {
    local prefix="$dir/install-prefix" f version
    (cd "$dir/install" &&
        cmake -S . -B build/install -DCMAKE_BUILD_TYPE=Release -DVK_TESTS=OFF >/dev/null &&
        cmake --build build/install -j >build-install.log 2>&1 &&
        cmake --install build/install --prefix "$prefix" >/dev/null) ||
        { tail -30 "$dir/install/build-install.log" 2>/dev/null; echo "FAIL: the cmake lines did not build and install"; return 1; }
    for f in bin/vindkampen bin/vindkampen-launch share/man/man6/vindkampen.6.gz; do
        [ -e "$prefix/$f" ] || { echo "FAIL: cmake --install put no $f into the prefix"; return 1; }
    done
    ls "$prefix"/share/applications/*.desktop "$prefix"/share/metainfo/*.xml \
        "$prefix"/share/icons/hicolor/256x256/apps/* >/dev/null || { echo "FAIL: no desktop entry, AppStream data or icon installed"; return 1; }
    version=$(sed -n 's/^project(vindkampen VERSION \([0-9][0-9.]*\).*/\1/p' "$dir/install/CMakeLists.txt")
    "$prefix/bin/vindkampen" --version | grep -q "$version" ||
        { echo "FAIL: the installed game's --version does not say $version"; return 1; }
    echo "the cmake lines installed the game, its launcher, manual, desktop entry, AppStream data and icons"
}

read -ra parts <<<"${VK_FRESH_PARTS:-release windows portable play-web play install}"
export dir top pictures limit commit
export -f clone get free_port part_release part_windows part_portable part_play_web part_play part_install
declare -A pids starts
for p in "${parts[@]}"; do
    starts[$p]=$SECONDS
    # timeout ends the part and everything it started.
    (
        timeout --kill-after=10 "$limit" bash -c "clone $p && part_${p//-/_}" >"$dir/$p.log" 2>&1
        status=$?
        echo $((SECONDS - starts[$p])) >"$dir/$p.seconds"
        # The processor time of all the part ran, for where a slow
        # machine's minutes go.
        times >"$dir/$p.times"
        exit "$status"
    ) &
    pids[$p]=$!
done
failed=0
for p in "${parts[@]}"; do
    wait "${pids[$p]}"
    status=$?
    if [ "$status" = 0 ]; then
        echo "PART: $p: ok: $(cat "$dir/$p.seconds")"
        tail -1 "$dir/$p.log"
        awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] }
                       printf "  (%d s of processor time)\n", t }' "$dir/$p.times" 2>/dev/null
    else
        [ "$status" = 124 ] && echo "FAIL: $p: still running after ${limit}s"
        echo "PART: $p: FAILED: $(cat "$dir/$p.seconds" 2>/dev/null || echo $((SECONDS - starts[$p])))"
        tail -40 "$dir/$p.log"
        failed=$((failed + 1))
    fi
done
echo "SKIP: README commands: tests/release/reproducible.sh, and every command with no library cache: they build everything twice and SDL2 and libpng afresh (6 minutes on 7 cores); ./test looks for the builders' paths in the release instead"
echo "SKIP: README commands: scripts/bench, scripts/fuzz 600, scripts/pictures, scripts/regen-traces: they run for minutes or write the tree; scripts/fuzz runs in the fuzzers group"
exit $((failed > 0))
