#!/usr/bin/env bash
# The real SDL window under a virtual X server: the probe draws a known
# picture, xdotool types keys, and we check that the screenshot shows the
# picture, scaled, and that every key arrived once as the right key text.
# Then the text screen, and a SIGTERM that must stop the probe at once.
#
#   window_test.sh PATH/TO/window_probe
set -uo pipefail

probe=${1:?usage: window_test.sh PATH/TO/window_probe}
work=$(mktemp -d)
xvfb_pid=
probe_pid=
failures=0

cleanup() {
    # Only what this script started, by pid.
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb 1920x1080

# Start the probe and wait until it has shown its picture.
start_probe() {
    : >"$work/keys.txt"
    "$probe" "$@" >"$work/keys.txt" 2>"$work/probe.err" &
    probe_pid=$!
    for _ in $(seq 100); do grep -q '^ready$' "$work/keys.txt" && break; sleep 0.05; done
    grep -q '^ready$' "$work/keys.txt" || { cat "$work/probe.err" >&2; echo "FAIL: the probe did not start" >&2; exit 1; }
    window=$(xdotool search --sync --name '^VINDKAMPEN$' | head -1)
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
    sleep 0.3
}

# Wait for the probe to end; gives its exit status.
wait_probe() {
    local status
    for _ in $(seq 60); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$probe_pid" 2>/dev/null; then
        fail "the probe did not end"
        kill "$probe_pid"
    fi
    wait "$probe_pid"
    status=$?
    probe_pid=
    return $status
}

# The window's part of a root screenshot.
screenshot() {
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

# How many pixels of the image (or a WxH+X+Y part of it) have the colour.
count_colour() {
    local image=$1 colour=$2 area=${3:-}
    local crop=()
    [ -n "$area" ] && crop=(-crop "$area" +repage)
    convert "$image" "${crop[@]}" -fill black +opaque "$colour" -fill white -opaque "$colour" \
        -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

same_picture() {
    local shown=$1 expected=$2 what=$3 diff
    diff=$(compare -metric AE "$shown" "$expected" null: 2>&1)
    [ "$diff" = "0" ] || fail "$what: $diff pixels differ from the picture the probe drew"
}

# --- The graphics screen and the keys -------------------------------------
start_probe "$work/expected.ppm" 20
# The desktop is 1920 x 1080: the window opens at twice 640 x 480.
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1280x960"
screenshot "$work/graphics.png"
convert "$work/expected.ppm" -sample 1280x960! "$work/graphics-expected.png"
same_picture "$work/graphics.png" "$work/graphics-expected.png" "graphics screen"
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
start_probe "$work/text-expected.ppm" --text 20
screenshot "$work/text.png"
# 640 x 400 stretched over the 4:3 area of 1280 x 960.
convert "$work/text-expected.ppm" -sample 1280x960! "$work/text-scaled.png"
same_picture "$work/text.png" "$work/text-scaled.png" "text screen"
grey=$(count_colour "$work/text.png" 'rgb(170,170,170)' 1280x48+0+912)
[ "$grey" -gt 100 ] || fail "the text screen's last row is not at the window's bottom ($grey grey pixels)"
kill -TERM "$probe_pid"
wait_probe
status=$?
[ "$status" = 143 ] || fail "SIGTERM ended the probe with status $status, not 143"
grep -q '^stop 143$' "$work/keys.txt" || fail "SIGTERM did not come through as a stop request"

if [ "$failures" -gt 0 ]; then
    [ -n "${VK_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$VK_KEEP_SHOTS"/ 2>/dev/null
    exit 1
fi
[ -n "${VK_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$VK_KEEP_SHOTS"/
echo "window smoke test passed"
