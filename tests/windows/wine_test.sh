#!/usr/bin/env bash
# The Windows program under Wine inside a virtual X server, played with
# xdotool as the Linux window test plays the Linux one, and compared with the
# same moments of the same program on the headless platform:
#
# 1. From the title through the briefing into a game: the title, the
#    briefing and the panel as the headless pictures show them; the gun
#    moved and a shot fired; Esc and y end the program with status 0, the
#    farewell in its standard output and the hiscore file untouched.
# 2. One whole game against a stored hiscore of -1, the gun left standing:
#    the game-over screen asks for a name, which is typed with a letter of
#    code page 437 beyond ASCII, and the hiscore file then holds exactly the
#    count and that name.
# 3. Started from a terminal, Ctrl+C there stops the game as an interrupt.
# Also the suite's replay set (tests/replays/), played with --verify: the
# same games as on Linux, checkpoint for checkpoint.
#
# The games are chosen by their time of day, which seeds the plane (the
# wall clock of libvk_fixed_clock.so, preloaded into Wine): in the first,
# the plane keeps away from the gun's columns, so no bomb hides the gun or
# its shot and none ends the game early; in the second, a gun left standing
# is hit at most twice in the minute (last_words_runs, beside
# game_pictures, worked out both on the headless platform).
#
# Wine runs with a prefix of its own (kept in build/, made once) and its own
# wineserver, started here and stopped on every way out.
#
# Before the game, the Windows side's own unit tests (vk_windows_tests.exe)
# run under the same wineserver when they are given.
#
#   wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR [PATH/TO/vk_windows_tests.exe]
set -uo pipefail

exe=${1:?usage: wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
pictures=${2:?usage: wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
prefix=${3:?usage: wine_test.sh PATH/TO/vindkampen.exe PATH/TO/game_pictures PREFIX-DIR}
mkdir -p "$prefix" && prefix=$(cd "$prefix" && pwd)
game=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
unit_tests=${4:-}
source "$(dirname "$0")/../window/game_window_lib.sh"
source "$(dirname "$0")/wine_lib.sh"

# The headless pictures, and the two games' times of day (the second's,
# then the first's: the gun in columns 9 and 10, a shot from 9), worked out
# on the headless platform while Wine starts.
prepare_pictures
runs=${VK_LAST_WORDS_RUNS:-$(dirname "$pictures")/last_words_runs}
("$runs" "$work/play/vind.hi" "$work/expected" survived >"$work/runs.txt" &&
    "$pictures" calm "$work/play/vind.hi" 8 11 40 >"$work/calm.txt") &
searches_pid=$!

start_xvfb 1920x1080
note "virtual X server on $DISPLAY"
# The name typed below has an ö.
xvfb_keys "odiaeresis Odiaeresis"

wine_prefix

# --- 0. The Windows side's unit tests ---------------------------------------
if [ -n "$unit_tests" ]; then
    # Their output to a file: Wine's helper processes would hold a pipe open.
    if wine "$unit_tests" >"$work/unit.log" 2>&1; then
        note "unit tests: $(grep -E '^\[  PASSED  \]' "$work/unit.log")"
    else
        grep -E '^\[  FAILED  \]|Failure|Expected|Which is|  Actual|Value of|^ *[^ ].*:[0-9]+:' "$work/unit.log" | head -40 >&2
        fail "the Windows side's unit tests failed (above)"
    fi
fi

# --- One replay, every host: the replay set played by the Windows program --
# Recorded headless on Linux; the same count, the same name and every
# checkpoint (the state and the whole picture) under Wine.
top=$(cd "$(dirname "$0")/../.." && pwd)
if bash "$top/tests/replays/hosts_test.sh" wine wine "$game" >"$work/replays.log" 2>&1; then
    note "the replay set: $(grep -c 'checkpoints matched' "$work/replays.log") replays play as recorded"
else
    cat "$work/replays.log" >&2
    fail "the replay set plays otherwise under Wine (above)"
fi

# --- The icon: the gun as the play screen shows it -------------------------
# The .ico built into the program (beside it in the build), read by
# ImageMagick: its 16 x 16 image holds the gun's visible 12 x 12 pixels of
# the headless play screen (column 10, y = 312) inside a transparent margin,
# black there transparent too; its 256 x 256 image is the same pixels
# sixteen times larger.
icon="$(dirname "$game")/vindkampen.ico"
if [ ! -f "$icon" ]; then
    fail "no icon beside the program ($icon)"
else
    sizes=$(identify -format '%wx%h ' "$icon" 2>/dev/null)
    [ "$sizes" = "16x16 32x32 48x48 64x64 256x256 " ] || fail "the icon's sizes are $sizes"
    convert "$work/expected/game.ppm" -crop 12x12+72+312 +repage "$work/gun-screen.png"
    convert "$icon[0]" -background black -flatten -crop 12x12+2+2 +repage "$work/gun-icon.png"
    diff=$(compare -metric AE "$work/gun-icon.png" "$work/gun-screen.png" null: 2>&1)
    [ "$diff" = 0 ] || fail "$diff pixels of the icon's gun differ from the gun on the play screen"
    opaque=$(convert "$icon[0]" -alpha extract -format '%[fx:mean*256]' info:)
    lit=$(convert "$work/gun-screen.png" -fill white +opaque black -format '%[fx:mean*144]' info:)
    [ "${opaque%.*}" = "${lit%.*}" ] || fail "the icon has $opaque opaque pixels, the gun $lit coloured ones"
    convert "$icon[4]" -background black -flatten -sample 16x16 "$work/icon-256-down.png"
    convert "$icon[0]" -background black -flatten "$work/icon-16.png"
    diff=$(compare -metric AE "$work/icon-256-down.png" "$work/icon-16.png" null: 2>&1)
    [ "$diff" = 0 ] && note "the icon is the gun of the play screen" || fail "the icon's 256 x 256 image is not its 16 x 16 one enlarged ($diff pixels)"
fi

# The game in its directory, its window found by the pid Wine gives it.
start_game() {
    (cd "$work/play" && exec env "${clock_env[@]}" wine "$game" </dev/null >"$work/game.out" 2>"$work/game.err") &
    game_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
    focus_game
    geometry
}

# No window manager: the focus is given directly.
focus_game() { timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true; }

# Wine draws the window's frame itself: the X window is the frame, a border
# on three sides and a caption above. The inside must be 1280 x 960, twice
# the picture on this screen; the borders left, right and below are equal.
geometry() {
    local info fx fy fw fh border
    info=$(xwininfo -id "$window")
    fx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    fy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    fw=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    fh=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    WIDTH=1280
    HEIGHT=960
    border=$(( (fw - WIDTH) / 2 ))
    if [ "$border" -lt 0 ] || [ $(( fw - WIDTH )) -ne $((2 * border)) ] || [ $(( fh - HEIGHT - border )) -lt "$border" ]; then
        echo "FAIL: the window's frame is ${fw}x${fh}: its inside is not 1280x960" >&2
        exit 1
    fi
    X=$(( fx + border ))
    Y=$(( fy + fh - border - HEIGHT ))
}

# The two games' times of day.
wait "$searches_pid" || { echo "FAIL: the games could not be worked out (last_words_runs, game_pictures calm)" >&2; exit 1; }
read -r _ kept_h kept_m kept_s kept_c _ <<<"$(grep '^survived ' "$work/runs.txt")"
kept_time=$(( ((kept_h * 60 + kept_m) * 60 + kept_s) * 100 + kept_c ))
start_at "$(cat "$work/calm.txt")"
note "a calm game: the plane keeps out of columns 8..11 for 40s of play (started at $(cat "$work/calm.txt") hundredths)"

# --- 1. Title, briefing, a game, a confirmed quit ---------------------------
start_game
note "window at $X,$Y"
whole="${WIDTH}x${HEIGHT}+0+0"

# From the title through the briefing to the first moment of a game, each
# screen compared with its headless picture.
into_game() {
    expect title title
    wait_for "title$1" 40 "$whole" && note "title faded in (after ${waited}s)"
    xdotool key space
    expect briefing briefing
    wait_for "briefing$1" 10 "$whole" && note "briefing shown"
    xdotool type --delay 40 j
    xdotool key Return
    expect game game
    panel_areas
    # The hiscore (row 6) is the one the file holds, which the second game
    # sets apart from the headless run; the armour bar aside, since a bomb
    # may hit the standing gun of the second game before the first look.
    wait_for "game-start$1" 10 "$panel" "$clock" "$count" "$(area 39 6 54 6)" "$fill" && note "panel shown"
}
into_game ""

# F12 saves the window's picture beside the hiscore file, through the
# cross-built libpng: vindkampen-YYYYMMDD-HHMMSS.png at twice the picture.
# Looked for until it is there and reads whole.
xdotool key F12
png=
size=
png_by=$(deadline 20)
until [ -n "$size" ] || past "$png_by"; do
    sleep 0.1
    png=$(ls "$work/play"/vindkampen-*.png 2>/dev/null | head -1)
    [ -n "$png" ] && size=$(identify -format '%wx%h' "$png" 2>/dev/null)
done
if [ -z "$png" ]; then
    fail "F12 saved no screenshot in the game's directory"
else
    [[ $(basename "$png") =~ ^vindkampen-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "the screenshot is named $(basename "$png")"
    [ "$size" = 1280x960 ] || fail "the screenshot is $size, not 1280x960"
    diff=$(differ "$png" "$expected_png" "$panel" "$clock" "$count" "$fill")
    [ "$diff" = 0 ] && note "F12 saved the panel as the headless picture shows it" ||
        fail "$diff pixels of the panel in the F12 screenshot differ from the headless picture"
    mv "$png" "$work/shots/f12.png"
fi

# The gun stands at column 10 as the game starts; Left, Left, Right leave it
# at column 9, 8 pixels (16 in the window) to the left.
remember_gun
xdotool key --delay 60 Left Left Right
gun_at 9 10 && note "the gun stepped to column 9" || fail "the gun is not at column 9 after Left, Left, Right ($last_shot)"

# Fire: the shot, character 19 in the shot's colour, climbs in the gun's
# column (9) from row 19 to row 2 in about half a second. Space before
# every screenshot, so that a shot is on its way whenever the last one has
# gone, until one is seen: each cell of the column is compared with the
# shot's cell of the headless picture (where it flies in column 10).
learn_shot
expect game game
shot_seen=
fire_by=$(deadline 20)
until [ -n "$shot_seen" ] || past "$fire_by"; do
    xdotool key space
    shot fire
    shot_seen=$(shot_row "$last_shot" 9)
done
[ -n "$shot_seen" ] && note "the shot flies up column 9 (seen in row $shot_seen)" ||
    fail "no shot seen in column 9 after Space ($last_shot)"

xdotool key Escape
expect quit quit
wait_for quit 10 "$row18" && note "quit question shown"
xdotool type --delay 40 y
xdotool key Return
wait_game_end 10
note "the game ended with status $game_status"
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the game before the test did"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's standard output: $(head -c 300 "$work/game.out")"
[ -s "$work/game.err" ] && fail "the game wrote to standard error: $(head -c 300 "$work/game.err")"
[ "$(cat "$work/play/vind.hi")" = "$(printf ' 0 \r\n\r\n')" ] || fail "a quit changed the hiscore file"
# What a game may leave beside vind.hi: only its replays, whole files of
# their own names in replays/ (no temporary file of a save).
left_behind() {
    ls -A "$work/play" | grep -vx 'vind\.hi\|replays'
    ls -A "$work/play/replays" 2>/dev/null | grep -vx '[0-9]\{8\}-[0-9]\{6\}-[0-9]\{4\}\(-hiscore\)\{0,1\}\.vkr'
}
[ -z "$(left_behind)" ] || fail "the game left files behind: $(left_behind | tr '\n' ' ')"
[ "$(ls "$work/play/replays" 2>/dev/null | wc -l)" = 1 ] || fail "the game kept no replay: $(ls -A "$work/play/replays" 2>&1)"

# --- 2. A whole game that beats the hiscore ---------------------------------
# A stored -1 is beaten by a count of 0, so the game needs only to last its
# minute: in this game a gun left standing is hit at most twice.
printf ' -1 \r\nNobody\r\n' >"$work/play/vind.hi"
start_at "$kept_time"
start_game
into_game -2
play_ticks=$(cpu_ticks)
play_ns=$(now_ns)
expect name name
wait_for name 100 "$whole" && note "the game ran its minute: the hiscore is beaten, the name asked"
play_ticks=$(( $(cpu_ticks) - play_ticks ))
play_ms=$(( ($(now_ns) - play_ns) / 1000000 ))
tick_rate=$(getconf CLK_TCK)
note "the game used $(( play_ticks * 100000 / tick_rate / play_ms ))% of a processor while it ran"
grep -q 'failed your mission' "$work/game.out" && fail "bombs ended the mission before the minute was over"

# The congratulation's name prompt waits for the name: "Rör Ek" has a
# letter beyond ASCII, stored as code page 437 byte 0x94.
# Waiting for a key the game sleeps: under 5 % of one processor.
sleep 1
ticks_before=$(cpu_ticks)
sleep 3
ticks=$(( $(cpu_ticks) - ticks_before ))
note "waiting for the name: $ticks ticks of processor time in 3 s (at $tick_rate a second)"
[ $((ticks * 100)) -lt $((tick_rate * 3 * 5)) ] || fail "waiting for a key, the game used $ticks ticks in 3 s"
focus_game
xdotool type --delay 60 'Rör Ek'
xdotool key Return
sleep 0.5
xdotool type --delay 60 n
xdotool key Return
wait_game_end 10
[ "$game_status" = 0 ] || fail "the game ended with status $game_status, not 0"
grep -qx 'Thank you for playing VINDKAMPEN.' "$work/game.out" ||
    fail "the farewell line is not in the game's standard output: $(head -c 300 "$work/game.out")"
expected_bytes=$(printf ' 0 \r\nR\x94r Ek\r\n' | od -An -tx1 | tr -d ' \n')
saved_bytes=$(od -An -tx1 "$work/play/vind.hi" | tr -d ' \n')
[ "$saved_bytes" = "$expected_bytes" ] && note "the hiscore file holds the count and the name" ||
    fail "the hiscore file holds $saved_bytes, not $expected_bytes (the count 0 and the name 'Rör Ek')"
[ -z "$(left_behind)" ] || fail "the save left files behind: $(left_behind | tr '\n' ' ')"

# --- 3. Ctrl+C in the console the game was started from ---------------------
# Started from a terminal, Wine turns the terminal's SIGINT into the
# console's Ctrl+C, which the game takes as the interrupt (status 130); the
# hiscore file stays as it was. `script` gives the game that terminal.
printf ' 0 \r\n\r\n' >"$work/play/vind.hi"
(cd "$work/play" && exec script -qefc "exec wine '$game'" /dev/null >"$work/console.out" 2>&1 </dev/null) &
game_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^VINDKAMPEN$' 2>/dev/null | head -1)
if [ -z "$window" ]; then
    fail "started from a terminal, the game's window did not appear: $(head -c 300 "$work/console.out")"
else
    geometry
    expect title title
    wait_for title-3 40 "$whole"
    program=$(pgrep -xf "$game" | head -1)
    if [ -z "$program" ]; then
        fail "the game's process is not to be found"
    else
        kill -INT "$program"
        wait_game_end 10
        [ "$game_status" = 130 ] && note "Ctrl+C in the terminal stopped the game with status 130" ||
            fail "after Ctrl+C in its terminal the game ended with status $game_status, not 130 (an interrupt)"
    fi
    [ "$(cat "$work/play/vind.hi")" = "$(printf ' 0 \r\n\r\n')" ] || fail "Ctrl+C changed the hiscore file"
fi

if [ "$failures" -gt 0 ]; then
    echo "Windows test under Wine: $failures failures" >&2
    exit 1
fi
note "Windows test under Wine passed"
