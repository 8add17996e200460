# A virtual X server for the scripts that run the real window. Source it
# with `work` naming a directory of the script's own.
#
# start_xvfb WIDTHxHEIGHT: a server of that size on a free display (chosen
# by the server itself); sets DISPLAY, xvfb_pid and screen_size, and returns
# once a client gets in.
start_xvfb() {
    : >"$work/display"
    # -noreset: without it the server starts afresh each time its last
    # client leaves (the check below is one), and a client that comes
    # meanwhile is refused.
    Xvfb -screen 0 "$1x24" -nolisten tcp -noreset -displayfd 3 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    # The server writes its display number, a newline after it, once it
    # takes connections; then make sure a client really gets in. Within 30 s
    # each, however busy the machine.
    for _ in $(seq 600); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done
    grep -q '^[0-9][0-9]*$' "$work/display" || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
    for _ in $(seq 600); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
    xprop -root >/dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "FAIL: no client gets into Xvfb" >&2; exit 1; }
    screen_size=$1
}

# xvfb_keys KEYSYM...: each letter on a key of its own in the server's
# keyboard map, on a keycode the map leaves empty, before the program
# starts. xdotool types a letter the map lacks by putting it on a spare key
# for the one press and taking it off again; a program that reads that
# press only after the map is back (on a busy machine, or Wine, which reads
# the whole map again first) gets a key with no letter, and the letter is
# lost. With the letter in the map, xdotool presses its key as any other.
xvfb_keys() {
    local sym code
    for sym in "$@"; do
        code=$(xmodmap -pke | awk '$1 == "keycode" && $3 == "=" && NF == 3 { print $2; exit }')
        [ -n "$code" ] || { echo "FAIL: the virtual X server's keyboard map has no key free for $sym" >&2; exit 1; }
        xmodmap -e "keycode $code = $sym"
    done
}
