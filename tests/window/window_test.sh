#!/usr/bin/env bash
# The real SDL window under a virtual X server: the probe draws a known
# picture, xdotool types keys, and we check that the screenshot shows the
# picture, scaled, and that every key arrived once as the right key text.
# Then the text screen, and a SIGTERM that must stop the probe at once.
#
#   window_test.sh PATH/TO/window_probe
set -uo pipefail

probe=${1:?usage: window_test.sh PATH/TO/window_probe}
source "$(dirname "$0")/game_window_lib.sh"
start_xvfb 1920x1080
# The keys typed below have an å.
xvfb_keys "aring Aring"

# Start the probe and wait until it has shown its picture; sets `window` and
# the window's place (X Y WIDTH HEIGHT).
start_probe() {
    : >"$work/keys.txt"
    # In the work directory: F12, the key that ends it, also saves a
    # screenshot in the directory it runs in.
    (cd "$work" && exec "$probe" "$@" >"$work/keys.txt" 2>"$work/probe.err") &
    game_pid=$!
    local by
    by=$(deadline 30)
    until grep -q '^ready$' "$work/keys.txt" || past "$by"; do sleep 0.05; done
    grep -q '^ready$' "$work/keys.txt" || { cat "$work/probe.err" >&2; echo "FAIL: the probe did not start" >&2; exit 1; }
    window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] || { cat "$work/probe.err" >&2; echo "FAIL: the probe's window did not appear" >&2; exit 1; }
    focus_game
    geometry
}

# Wait for the probe to end; gives its exit status.
wait_probe() {
    wait_game_end 10
    return "$game_status"
}

# wait_picture NAME EXPECTED WHAT: screenshots of the window until it shows
# the expected picture, every pixel, at most 10 s.
wait_picture() {
    local by diff
    by=$(deadline 10)
    while :; do
        shot "$1"
        diff=$(compare -metric AE "$last_shot" "$2" null: 2>&1)
        [ "$diff" = 0 ] && return 0
        if past "$by"; then
            fail "$3: $diff pixels differ from the picture the probe drew ($last_shot)"
            return 1
        fi
        sleep 0.1
    done
}

# How many pixels of the image (or a WxH+X+Y part of it) have the colour.
count_colour() {
    local image=$1 colour=$2 area=${3:-}
    local crop=()
    [ -n "$area" ] && crop=(-crop "$area" +repage)
    convert "$image" "${crop[@]}" -fill black +opaque "$colour" -fill white -opaque "$colour" \
        -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# --- The graphics screen and the keys -------------------------------------
start_probe "$work/expected.ppm" 60
# The desktop is 1920 x 1080: the window opens at twice 640 x 480.
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1280x960"
convert "$work/expected.ppm" -sample 1280x960! "$work/graphics-expected.png"
wait_picture graphics "$work/graphics-expected.png" "graphics screen"
cp "$last_shot" "$work/graphics.png"
# The box (pixels 40..199, 32..111, red inside a white frame) and the
# yellow name at row 10, column 31, at twice their size.
pixel=$(convert "$work/graphics.png" -format '%[pixel:p{200,140}]' info:)
[ "$pixel" = "srgb(170,0,0)" ] || fail "inside the box the window shows $pixel, not red"
pixel=$(convert "$work/graphics.png" -format '%[pixel:p{80,64}]' info:)
[ "$pixel" = "srgb(255,255,255)" ] || fail "the box's corner shows $pixel, not white"
yellow_name=$(count_colour "$work/graphics.png" 'rgb(255,255,85)' 160x32+480+288)
yellow_all=$(count_colour "$work/graphics.png" 'rgb(255,255,85)')
[ "$yellow_name" -gt 200 ] || fail "only $yellow_name yellow pixels where the name is"
[ "$yellow_name" = "$yellow_all" ] || fail "yellow pixels outside the name: $yellow_all in all, $yellow_name there"

# Each key once: a, Left, Ctrl+Left, Enter, å, "And" with Shift, Alt+a,
# Ctrl+a, the keypad's left arrow, Ctrl+1 (nothing), then F11 twice (the
# window's own, below), and F12 to end.
xdotool key --delay 40 a Left ctrl+Left Return
xdotool type --delay 40 'å'
xdotool key --delay 40 shift+a n d alt+a ctrl+a KP_Left ctrl+1
# Xvfb has no window manager to make a window fullscreen (SDL's attempt
# leaves the picture shifted), so of F11 only this is checked: it is the
# window's key, not the game's.
xdotool key --delay 100 F11 F11
xdotool key F12
wait_probe || fail "the probe ended with status $?"
expected_keys="ready 61 004b 0073 0d 86 41 6e 64 001e 01 004b 0086"
got_keys=$(tr '\n' ' ' <"$work/keys.txt" | sed 's/ $//')
[ "$got_keys" = "$expected_keys" ] || fail "keys: got '$got_keys', expected '$expected_keys'"

# --- The text screen, and a stop by signal --------------------------------
start_probe "$work/text-expected.ppm" --text 60
# 640 x 400 stretched over the 4:3 area of 1280 x 960.
convert "$work/text-expected.ppm" -sample 1280x960! "$work/text-scaled.png"
wait_picture text "$work/text-scaled.png" "text screen"
cp "$last_shot" "$work/text.png"
grey=$(count_colour "$work/text.png" 'rgb(170,170,170)' 1280x48+0+912)
[ "$grey" -gt 100 ] || fail "the text screen's last row is not at the window's bottom ($grey grey pixels)"
kill -TERM "$game_pid"
wait_probe
status=$?
[ "$status" = 143 ] || fail "SIGTERM ended the probe with status $status, not 143"
grep -q '^stop 143$' "$work/keys.txt" || fail "SIGTERM did not come through as a stop request"

if [ "$failures" -gt 0 ]; then
    echo "window smoke test: $failures failures" >&2
    exit 1
fi
note "window smoke test passed"
