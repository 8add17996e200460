#!/usr/bin/env bash
# The Debian package as a player's system gets it: lintian finds no errors,
# the AppStream data and the desktop entry validate, the manual page
# renders, the dependencies are the libraries the game links, the icons are
# the game's gun at every size; then the package unpacked into a temporary
# root, and the game started there through its launcher under a virtual X
# server with a fresh data directory: the launcher makes the hiscore file,
# the title and the briefing are those of the headless program, and a
# refused mission ends it with "Traitor!" and status 0.
#
#   package_test.sh PATH/TO/vindkampen.deb PATH/TO/game_pictures
set -uo pipefail

deb=${1:?usage: package_test.sh PATH/TO/vindkampen.deb PATH/TO/game_pictures}
pictures=${2:?usage: package_test.sh PATH/TO/vindkampen.deb PATH/TO/game_pictures}
source "$(dirname "$0")/../window/game_window_lib.sh"
note "package $(basename "$deb")"

# --- The checkers ------------------------------------------------------------
lintian --fail-on error --info "$deb" >"$work/lintian.txt" 2>&1
status=$?
sed 's/^/  lintian: /' "$work/lintian.txt"
[ "$status" = 0 ] && note "lintian: no errors" || fail "lintian reports errors (status $status)"

root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
[ -n "$metainfo" ] || fail "the package has no AppStream metainfo file"
if [ -n "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 &&
        note "appstreamcli validate: $(tail -1 "$work/appstream.txt")" ||
        fail "appstreamcli validate: $(cat "$work/appstream.txt")"
    # The screenshots are the README's pictures.
    for picture in title briefing game game-over; do
        grep -q "<image>[^<]*/$picture.png</image>" "$metainfo" || fail "the AppStream data names no $picture.png"
        grep -q "docs/pictures/$picture.png" "$(dirname "$0")/../../README.md" ||
            fail "$picture.png is not among the README's pictures"
    done
fi
desktop="$root/usr/share/applications/vindkampen.desktop"
desktop-file-validate "$desktop" >"$work/desktop.txt" 2>&1 && note "desktop-file-validate: no complaints" ||
    fail "desktop-file-validate: $(cat "$work/desktop.txt")"

man -l "$root/usr/share/man/man6/vindkampen.6.gz" >"$work/man.txt" 2>"$work/man.err"
grep -v 'running with root privileges' "$work/man.err" >"$work/man.problems"
[ -s "$work/man.problems" ] && fail "man -l complains: $(cat "$work/man.problems")"
for section in NAME SYNOPSIS KEYS FILES 'EXIT STATUS'; do
    grep -q "^$section" "$work/man.txt" || fail "the manual page has no $section section"
done
grep -q 'vind.hi' "$work/man.txt" && grep -q 'Gamepad' "$work/man.txt" && note "man -l renders the manual page" ||
    fail "the manual page says nothing of the hiscore file or the gamepad"

# --- The dependencies: what the binary links, by package -------------------
depends=$(dpkg-deb -f "$deb" Depends)
note "Depends: $depends"
depended=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<<"$depends" | tr -s ' ') "
for lib in $(objdump -p "$root/usr/games/vindkampen" | awk '/NEEDED/ {print $2}'); do
    owner=$(dpkg -S "*/$lib" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$owner" ] || { fail "no installed package holds $lib"; continue; }
    [[ "$depended" == *" $owner "* ]] || fail "the game links $lib of $owner, which Depends leaves out"
done

# --- The icons: the gun as the game draws it, at every size ------------------
printf ' 0 \r\n\r\n' >"$work/play/vind.hi"
"$pictures" "$work/play/vind.hi" "$work/expected" || { echo "FAIL: game_pictures failed" >&2; exit 1; }
# The gun's visible 12 x 12 pixels, on the play screen at x = 72, y = 312,
# in a dark square with a border of 2.
convert "$work/expected/game.ppm" -crop 12x12+72+312 +repage -bordercolor black -border 2 "$work/gun16.png"
for size in 16 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vindkampen.png"
    [ -f "$icon" ] || { fail "no ${size}x${size} icon"; continue; }
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
    convert "$work/gun16.png" -scale "${size}x${size}" "$work/gun-$size.png"
    diff=$(compare -metric AE "$icon" "$work/gun-$size.png" null: 2>&1)
    [ "$diff" = 0 ] || fail "the ${size}x${size} icon differs from the game's gun in $diff pixels"
done
note "the icons are the game's gun at 16, 32, 48, 64, 128 and 256 pixels"

# --- The unpacked game, started through its launcher -------------------------
start_xvfb 1920x1080
export XDG_DATA_HOME="$work/data"
game="$root/usr/games/vindkampen-launch"
start_game
data_file="$XDG_DATA_HOME/vindkampen/vind.hi"
[ "$(cat "$data_file" 2>/dev/null)" = "$(printf ' 0 \r\n\r\n')" ] &&
    note "the launcher made the hiscore file in the fresh data directory" ||
    fail "the launcher did not make $data_file with a count of 0"
whole="${WIDTH}x${HEIGHT}+0+0"
expect title title
wait_for title 30 "$whole" && note "the packaged game shows the title"
xdotool key space
expect briefing briefing
wait_for briefing 10 "$whole" && note "and the briefing"
xdotool type --delay 40 n
xdotool key Return
wait_game_end 15
[ "$game_status" = 0 ] || fail "the refused mission ended with status $game_status, not 0"
grep -qx 'Traitor!' "$work/game.out" && note "a refused mission: \"Traitor!\" and status $game_status" ||
    fail "\"Traitor!\" is not in the game's output: $(head -c 300 "$work/game.out") $(head -c 300 "$work/game.err")"

if [ "$failures" -gt 0 ]; then
    echo "package test: $failures failures" >&2
    exit 1
fi
note "package test passed"
