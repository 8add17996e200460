# Shared by the tests that run the Windows program under Wine inside a
# virtual X server, sourced after tests/window/game_window_lib.sh: Wine's
# settings, a prefix of its own (made once, kept in build/) with its own
# wineserver, and stopping it all on every way out.
#
# The caller sets `prefix` (the prefix's directory).

export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# There is no sound device here.
export SDL_AUDIODRIVER=dummy

# Any search of games the test started in the background, the game, then
# the wineserver and with it every Wine process of this prefix, then what
# the window test's library started.
stop_all() {
    [ -n "${searches_pid:-}" ] && { pkill -P "$searches_pid"; kill "$searches_pid"; } 2>/dev/null
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    game_pid=
    [ -n "${wine_started:-}" ] && wineserver -k 2>/dev/null
    cleanup
}
trap stop_all EXIT

# wine_prefix: the prefix ready and its wineserver started. Made once
# (about 7 s and 700 MB). Without a window manager Wine's windows must be
# unmanaged, or closing one takes two seconds and keys go astray; a test
# with one names its program in `managed_exe` to have it managed.
wine_prefix() {
    mkdir -p "$prefix"
    wineserver -p
    wine_started=1
    if [ ! -f "$prefix/.vk-ready" ]; then
        wine wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "FAIL: wineboot failed" >&2; exit 1; }
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$work/wineboot.log" 2>&1 ||
            { cat "$work/wineboot.log" >&2; echo "FAIL: the prefix's settings could not be made" >&2; exit 1; }
        touch "$prefix/.vk-ready"
        note "Wine prefix made"
    else
        wine wineboot >"$work/wineboot.log" 2>&1
        note "Wine prefix ready"
    fi
    if [ -n "${managed_exe:-}" ]; then
        wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$managed_exe\\X11 Driver" /v Managed /d Y /f >>"$work/wineboot.log" 2>&1 ||
            { cat "$work/wineboot.log" >&2; echo "FAIL: $managed_exe could not be made a managed window" >&2; exit 1; }
    fi
}
