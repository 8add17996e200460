# Shared by the tests of looking away from the game's window (on Linux and
# under Wine), sourced after game_window_lib.sh and play_lib.sh: another
# window to give the focus to, the window minimised and restored, the focus
# moved away and back, and what a pause made by looking away must show.
#
# The caller sets `window`, and `look_size` to the window's inside as
# WIDTH HEIGHT.

# Another window to give the focus to: sets `other` and `other_pid` (which
# game_window_lib.sh's cleanup stops).
start_other() {
    xmessage -geometry +40+40 "another window" >/dev/null 2>&1 &
    other_pid=$!
    other=
    for _ in $(seq 100); do
        other=$(xdotool search --class Xmessage 2>/dev/null | head -1)
        [ -n "$other" ] && return 0
        sleep 0.1
    done
    echo "FAIL: the other window did not appear" >&2
    exit 1
}

# The ways of looking away and coming back, each NAME naming the moment in
# what a failure says. Each way of looking away sets `away_ns`, the moment
# it was done, so that `paused` knows how long after the clock's reading the
# game was left.
minimise() {
    xdotool windowminimize --sync "$window"
    for _ in $(seq 50); do xwininfo -id "$window" | grep -q IsUnMapped && { away_ns=$(now_ns); return 0; }; sleep 0.1; done
    fail "$1: the window was not minimised"
}
restore() {
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || fail "$1: the window could not be restored"
    wait_geometry $look_size 10
}
focus_away() {
    timeout 10 xdotool windowactivate --sync "$other" 2>/dev/null || true
    away_ns=$(now_ns)
    [ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ] || fail "$1: the focus did not move to the other window"
}
focus_back() {
    focus_game
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "$1: the focus did not come back to the game"
}

# cells_typed IMAGE: how many cells of text wide the difference between the
# image and the expected picture is (0 when none), on the text screen: what
# was typed into an answer, and the cursor after it.
cells_typed() {
    local box w
    [ "$(differ "$1" "$expected_png" "$(whole)")" = 0 ] && { echo 0; return; }
    box=$(convert "$1" "$expected_png" -compose difference -composite -colorspace gray -threshold 0 -format '%@' info:)
    w=${box%%x*}
    echo $(( (w * 80 + place_w - 1) / place_w ))
}
# clock_now NAME: a screenshot and the clock's seconds in it, in `secs`.
clock_now() { shot "$1"; secs=$(clock_seconds "$last_shot"); }

# paused NAME BEFORE GO: the pause shows within a few seconds and its clock
# stands still for four seconds. It holds the clock where it stood as the
# player looked away: at most BEFORE (the reading `fresh` took) plus the
# whole seconds from that reading to the look away (`away_ns`, long on a
# busy machine), one for the pause's own rounding and two for the game to
# see the look away; a game that paused only on the way back would have run
# on by the six seconds looked away. Then Space (GO "space") or the pad's A
# (GO "a", through the caller's `pad`) goes on and the clock runs again from
# there: by no more than the seconds since Space and one for the rounding,
# where a clock not given back would have gone on by the four seconds of the
# pause as well. Valid after `pause_png` and `game_png` are made and the
# digits learnt.
paused() {
    local name=$1 before=$2 go=$3 held start late
    expected_png=$pause_png
    wait_for "$name-paused" 10 "$row18" ||
        { fail "$name: the panel does not say \"Press Space.\": looking away did not pause the game"; return 1; }
    held=$(clock_seconds "$last_shot")
    [ -n "$held" ] || { fail "$name: cannot read the clock ($last_shot)"; return 1; }
    late=$(( (away_ns - read_ns + 999999999) / 1000000000 ))
    [ "$held" -le $((before + 3 + late)) ] ||
        fail "$name: the pause shows the clock at $held s, the game ran on from $before s while the player looked away (${late} s from the reading to the look away)"
    sleep 4
    clock_now "$name-still"
    [ "$secs" = "$held" ] || fail "$name: in the pause the clock went from $held to ${secs:-nothing} ($last_shot)"
    [ "$(differ "$last_shot" "$pause_png" "$row18")" = 0 ] || fail "$name: coming back ended the pause ($last_shot)"
    start=$SECONDS
    if [ "$go" = a ]; then pad tap a; else xdotool key space; fi
    expected_png=$game_png
    wait_for "$name-on" 10 "$row18" || return 1
    while :; do
        clock_now "$name-running"
        [ -n "$secs" ] && [ "$secs" -gt "$held" ] && break
        if [ $((SECONDS - start)) -ge 10 ]; then
            fail "$name: after the pause the clock stands at ${secs:-nothing}, not past $held ($last_shot)"
            return 1
        fi
        sleep 0.2
    done
    # SECONDS counts whole seconds: the time since Space may be a second more.
    [ "$secs" -le $((held + 2 + SECONDS - start)) ] ||
        fail "$name: after the pause the clock jumped from $held to $secs in $((SECONDS - start)) s"
    note "$name: paused at $held s (looked away at $before s), still after 4 s, on again at $secs s"
}

# fresh NAME: R, a fresh game (full armour, the clock at 0), and a second
# later its clock's reading in `secs`.
fresh() {
    xdotool key r
    expected_png=$game_png
    wait_for "$1-fresh" 10 "$panel" "$clock" "$count" "$fill"
    sleep 1
    clock_now "$1-before"
    read_ns=$shot_ns
    [ -n "$secs" ] || fail "$1: cannot read the clock ($last_shot)"
}


# still_the_title NAME: after looking away at the title, it is still there.
# A key typed by the looking away would have ended it, and the j typed here
# would then stand in the mission's answer: the briefing must come with an
# empty answer.
still_the_title() {
    expect title title
    wait_for "$1-after" 10 "$(whole)" && note "$1: looked away at the title, and it is still there"
    xdotool type --delay 40 j
    expect briefing briefing
    wait_for "$1-briefing" 10 "$(whole)" && note "$1: j left the title for the briefing, the answer empty"
}

# answer_alone NAME: after looking away at the mission question, a j typed
# stands alone in the answer, the cursor after it: two cells unlike the
# picture of the empty answer.
answer_alone() {
    local typed= start=$SECONDS
    expect briefing briefing
    xdotool type --delay 40 j
    while [ $((SECONDS - start)) -lt 5 ]; do
        shot "$1-marker"
        typed=$(cells_typed "$last_shot")
        [ "$typed" != 0 ] && break
        sleep 0.2
    done
    [ "$typed" = 2 ] && note "$1: looking away at the question typed nothing: the answer is the j alone" ||
        fail "$1: after looking away at the mission question, the answer and cursor are $typed cells wide, not the j typed and the cursor ($last_shot)"
}

# learn_pictures: the pause and the play screen at the window's size, and
# the clock's digits, for `paused` and `fresh`.
learn_pictures() {
    learn_digits
    expect pause pause
    pause_png=$expected_png
    expect game game
    game_png=$expected_png
    panel_areas
}

# In a fresh game each: minimised for six seconds, or the focus away as
# long, then the pause, its clock held, until Space.
paused_by_minimise() {
    fresh minimise
    minimise minimised
    sleep 6
    restore minimised
    paused minimised "${secs:-0}" space
}
paused_by_focus() {
    fresh focus
    focus_away focus
    sleep 6
    focus_back focus
    paused focus "${secs:-0}" space
}
