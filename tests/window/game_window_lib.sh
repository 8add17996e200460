# Shared by the tests that drive the real game in a window under a virtual X
# server: starting the server (and a window manager), the game, screenshots,
# and waits for what the window shows, every wait bounded.
#
# The caller sets `pictures` (the game_pictures program) and `game` (the
# vindkampen program) and sources this file; it makes a work directory and
# removes it, and everything it started, on exit.
#
# Every look at the window waits for what it expects, over as many
# screenshots as it takes, until a deadline: a busy machine shows the same
# pictures later, never other ones. The deadlines are generous, since they
# cost time only when a test fails.

work=$(mktemp -d)
xvfb_pid=
wm_pid=
game_pid=
failures=0
shot_count=0
# What the game is started with: the preloaded wall clock of a calm game
# (calm_game), or nothing.
clock_env=()

# Stops only what this script started, by pid; keeps the screenshots when
# VK_KEEP_SHOTS names a directory.
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [ -n "${other_pid:-}" ] && kill "$other_pid" 2>/dev/null && wait "$other_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -n "${VK_KEEP_SHOTS:-}" ] && mkdir -p "$VK_KEEP_SHOTS" && cp "$work"/shots/*.png "$VK_KEEP_SHOTS"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/shots" "$work/expected" "$work/play"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What happened when, in seconds since the script started.
started_at=$(date +%s%N)
note() {
    local tenths=$(( ($(date +%s%N) - started_at) / 100000000 ))
    printf '[%3d.%ds] %s\n' $((tenths / 10)) $((tenths % 10)) "$*"
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# A window manager, for what only one can do: fullscreen, minimising,
# moving the focus away. Its settings: no animation when a window is
# minimised or restored (the window would pass through other places), and
# Alt+Tab. Ready once it has claimed the screen.
start_wm() {
    cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><animateIconify>no</animateIconify></theme>
  <keyboard>
    <keybind key="A-Tab"><action name="NextWindow"/></keybind>
  </keyboard>
</openbox_config>
XML
    local attempt by
    for attempt in 1 2 3; do
        openbox --sm-disable --config-file "$work/openbox.xml" >"$work/wm.log" 2>&1 &
        wm_pid=$!
        by=$(deadline 30)
        until past "$by"; do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$wm_pid" 2>/dev/null || break  # it gave up at once: start it again
            sleep 0.05
        done
        # Still there but never ready: a second one would only fight it.
        kill -0 "$wm_pid" 2>/dev/null && break
    done
    cat "$work/wm.log" >&2
    echo "FAIL: the window manager did not start" >&2
    exit 1
}

# The game's hiscore file and the headless pictures of the same run.
prepare_pictures() {
    printf ' 0 \r\n\r\n' >"$work/play/vind.hi"
    "$pictures" "$work/play/vind.hi" "$work/expected" || { echo "FAIL: game_pictures failed" >&2; exit 1; }
}

# calm_game FIRST LAST SECONDS: the games started from now on start at a
# time of day whose plane keeps out of columns FIRST..LAST for the first
# SECONDS of play (game_pictures calm, with the wall clock of
# libvk_fixed_clock.so beside it preloaded): a bomb drops only while the
# plane is over the gun's column or the one right of it, so a gun that keeps
# to columns FIRST..LAST-1 meanwhile is never hit, and no bomb or explosion
# is drawn over it or over a shot it fires. Valid after prepare_pictures
# (the hiscore file the game reads).
calm_game() {
    local hundredths
    hundredths=$("$pictures" calm "$work/play/vind.hi" "$1" "$2" "$3") ||
        { echo "FAIL: no calm game for columns $1..$2" >&2; exit 1; }
    start_at "$hundredths"
    note "a calm game: the plane keeps out of columns $1..$2 for ${3}s of play (started at $hundredths hundredths)"
}

# start_at HUNDREDTHS: the games started from now on start at that time of
# day, in hundredths of a second since midnight (UTC), which seeds the
# plane: through the wall clock of libvk_fixed_clock.so beside game_pictures
# (or `fixed_clock`), preloaded.
start_at() {
    local preload=${fixed_clock:-$(dirname "$pictures")/libvk_fixed_clock.so}
    [ -f "$preload" ] || { echo "FAIL: no fixed clock library at $preload" >&2; exit 1; }
    clock_env=(TZ=UTC LD_PRELOAD="$preload" VK_FIXED_TIME="$1")
}

# Starts the game in its directory and waits for its window; sets `window`
# and the window's place on the screen (X Y WIDTH HEIGHT).
start_game() {
    (cd "$work/play" && exec env "${clock_env[@]}" "$game" </dev/null >"$work/game.out" 2>"$work/game.err") &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^VINDKAMPEN$' 2>/dev/null | head -1)
    [ -n "$window" ] || { cat "$work/game.err" >&2; echo "FAIL: the game's window did not appear" >&2; exit 1; }
    focus_game
    geometry
}

focus_game() {
    timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null ||
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# The window's inside, in screen coordinates, as X Y WIDTH HEIGHT.
geometry() {
    local info
    info=$(xwininfo -id "$window")
    X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Waits for the game to end, at most $1 seconds; sets `game_status`.
wait_game_end() {
    local limit=$(( ${1:-10} * 20 ))
    for _ in $(seq "$limit"); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$game_pid" 2>/dev/null; then
        fail "the game did not end"
        kill "$game_pid"
    fi
    wait "$game_pid"
    game_status=$?
    game_pid=
}

# shot NAME: the window's inside as shots/NAME.png (numbered in order, so a
# kept set reads as the run's story); `shot_ns` is when it was taken.
shot() {
    shot_count=$((shot_count + 1))
    last_shot="$work/shots/$(printf '%02d' "$shot_count")-$1.png"
    shot_ns=$(now_ns)
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$last_shot"
}

# deadline SECONDS: the moment SECONDS from now, in nanoseconds of the wall
# clock; past MOMENT: whether it has come.
deadline() { echo $(( $(now_ns) + $1 * 1000000000 )); }
past() { [ "$(now_ns)" -ge "$1" ]; }

# expect NAME PICTURE: the headless picture as the window should show it at
# its present size (game_pictures place); sets `expected_png` and where the
# picture goes in the window, place_w place_h place_x place_y.
expect() {
    local name=$1 picture=$2 placed
    expected_png="$work/expected/$name-${WIDTH}x${HEIGHT}.ppm"
    placed=$("$pictures" place "$work/expected/$picture.ppm" "$WIDTH" "$HEIGHT" "$expected_png") ||
        { echo "FAIL: cannot place $picture.ppm in ${WIDTH}x${HEIGHT}" >&2; exit 1; }
    read -r place_w place_h place_x place_y <<<"$placed"
}

# pixels X1 Y1 X2 Y2: a rectangle of the 640 x 480 picture (last pixels
# included) as the rectangle of the window that shows it at its present
# size, WxH+X+Y, for `differ`; valid after `expect`.
pixels() {
    local sx1=$(( place_x + $1 * place_w / 640 )) sy1=$(( place_y + $2 * place_h / 480 ))
    local sx2=$(( place_x + ($3 + 1) * place_w / 640 )) sy2=$(( place_y + ($4 + 1) * place_h / 480 ))
    echo "$((sx2 - sx1))x$((sy2 - sy1))+${sx1}+${sy1}"
}

# area COL1 ROW1 COL2 ROW2: text cells of the graphics screen (8 x 16 pixels
# each, 1-based) the same way.
area() { pixels $(( ($1 - 1) * 8 )) $(( ($2 - 1) * 16 )) $(( $3 * 8 - 1 )) $(( $4 * 16 - 1 )); }

# differ IMAGE EXPECTED AREA [MASK...]: how many pixels of the area differ,
# with the masked areas (which change as the game runs) blacked out in both.
# The expected side is made once for a run of looks at the same thing (it
# runs in a subshell: the file says what was made).
differ() {
    local image=$1 expected=$2 crop=$3 draw=() m w h x y
    shift 3
    for m in "$@"; do
        IFS='x+' read -r w h x y <<<"$m"
        draw+=(-draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
    done
    if [ "$(cat "$work/differ-b.key" 2>/dev/null)" != "$expected $crop $*" ]; then
        convert "$expected" -fill black "${draw[@]}" -crop "$crop" +repage "$work/differ-b.png" &&
            echo "$expected $crop $*" >"$work/differ-b.key"
    fi
    convert "$image" -fill black "${draw[@]}" -crop "$crop" +repage "$work/differ-a.png"
    compare -metric AE "$work/differ-a.png" "$work/differ-b.png" null: 2>&1
}

# wait_for NAME SECONDS AREA [MASK...]: screenshots until the area shows
# what `expect` made (a difference of 0 pixels), at most SECONDS; sets
# `waited` to the seconds it took.
wait_for() {
    local name=$1 limit=$2 crop=$3 diff start=$SECONDS end_ns
    end_ns=$(deadline "$limit")
    shift 3
    while :; do
        shot "$name"
        diff=$(differ "$last_shot" "$expected_png" "$crop" "$@")
        [ "$diff" = 0 ] && break
        if past "$end_ns"; then
            fail "$name: after ${limit}s $diff pixels of $crop still differ from the headless picture ($last_shot)"
            return 1
        fi
        sleep 0.1
    done
    waited=$((SECONDS - start))
    return 0
}

# The panel of the play screen (columns 22..55, rows 1..20) and what in it
# changes as the game runs: the clock (row 2, columns 40..47), the count
# (row 4 from column 40) and the armour bar's fill, shorter and of another
# colour after a bomb hits the gun. Row 18 holds the pause text and the
# quit question. Valid after `expect`.
panel_areas() {
    panel=$(area 22 1 55 20)
    clock=$(area 40 2 47 2)
    count=$(area 40 4 54 4)
    fill=$(pixels 310 144 410 160)
    row18=$(area 23 18 54 18)
}

# remember_gun: the gun as the headless play screen shows it at column 10,
# where every game starts it (the 20 x 20 sprite at y = 312, the window at
# twice the picture); valid after `expect` of a play-screen picture.
remember_gun() {
    convert "$expected_png" -crop "40x40+$((place_x + 72 * 2))+$((place_y + 312 * 2))" +repage "$work/gun-expected.png"
}

# gun_at COLUMN SECONDS: screenshots until the gun stands at the column, at
# most SECONDS; the gun as `remember_gun` took it.
gun_at() {
    local end_ns
    end_ns=$(deadline "$2")
    while :; do
        shot "gun-$1"
        convert "$last_shot" -crop "40x40+$((place_x + ($1 - 1) * 16))+$((place_y + 312 * 2))" +repage "$work/gun-shown.png"
        [ "$(compare -metric AE "$work/gun-shown.png" "$work/gun-expected.png" null: 2>&1)" = 0 ] && return 0
        past "$end_ns" && return 1
        sleep 0.1
    done
}

# learn_shot: the shot's cell at the window's present size, from the
# headless picture of a shot in row 17 of column 10, as a pixel signature
# for shot_row (a bomb's cell is another). Leaves `expect` at that picture.
learn_shot() {
    expect shot shot
    shot_signature=$(convert "$expected_png" -crop "$(area 10 17 10 17)" +repage -format '%#' info:)
}

# shot_row IMAGE COLUMN: the first of rows 2..19 of the column in which the
# image shows the shot, or nothing. After learn_shot, at the same size.
shot_row() {
    local index
    index=$(convert "$1" -crop "$(area "$2" 2 "$2" 19)" +repage -crop "$((place_w / 80))x$((place_h / 30))" +repage \
        -format '%#\n' info: | grep -nx "$shot_signature" | head -1 | cut -d: -f1)
    [ -n "$index" ] && echo $((index + 1))
}

# wait_geometry WIDTH HEIGHT SECONDS: until the window's inside has the size
# (after a resize or a fullscreen switch) and lies on the screen, the same
# in two readings; updates X Y WIDTH HEIGHT.
wait_geometry() {
    local end_ns screen_w=${screen_size%x*} screen_h=${screen_size#*x} last= now
    end_ns=$(deadline "$3")
    while :; do
        geometry
        now="$X $Y $WIDTH $HEIGHT"
        [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] &&
            [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] && [ "$now" = "$last" ] && return 0
        last=$now
        if past "$end_ns"; then
            fail "the window is ${WIDTH}x${HEIGHT} at $X,$Y after ${3}s, not $1x$2 on the screen"
            return 1
        fi
        sleep 0.1
    done
}

# The glyphs of the ten digits at the window's present size, as pixel
# signatures: for reading the clock at whole-number scales, where every
# cell of a glyph looks the same wherever it stands.
learn_digits() {
    local d
    expect digits digits
    digit_signature=()
    for d in 0 1 2 3 4 5 6 7 8 9; do
        digit_signature[d]=$(convert "$expected_png" -crop "$(area $((d + 1)) 1 $((d + 1)) 1)" +repage -format '%#' info:)
    done
}

# clock_seconds IMAGE: the game clock's seconds (row 2, columns 46..47) as
# the image shows them, or nothing when a cell is no digit. After
# learn_digits, at the same size.
clock_seconds() {
    local col sig d value=
    for col in 46 47; do
        sig=$(convert "$1" -crop "$(area "$col" 2 "$col" 2)" +repage -format '%#' info:)
        for d in 0 1 2 3 4 5 6 7 8 9; do [ "$sig" = "${digit_signature[d]}" ] && { value+=$d; break; }; done
    done
    [ ${#value} = 2 ] && echo $((10#$value))
}

# The game's processor time so far, in clock ticks (user and system).
cpu_ticks() { sed 's/.*) //' "/proc/$game_pid/stat" | awk '{print $12 + $13}'; }

# Nanoseconds of the wall clock.
now_ns() { date +%s%N; }
