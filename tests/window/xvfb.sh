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
