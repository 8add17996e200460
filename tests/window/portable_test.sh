#!/usr/bin/env bash
# The portable Linux tarball (scripts/build-linux-portable), as a player on
# another distribution gets it:
#
# 1. The game needs only the C library (libc, libm) and its loader: `ldd`
#    and the ELF's NEEDED entries name nothing else, and SDL's display and
#    sound libraries are loaded by name when it starts, not linked.
# 2. The C library's symbol versions it needs fit the README's "glibc X or
#    later": none is newer than X, and X is the newest (the README does not
#    ask for more than is needed).
# 3. Unpacked alone into an empty directory, LD_LIBRARY_PATH unset, its
#    launcher plays under a virtual X server from the title through the
#    briefing into a game and a confirmed quit, each screen compared with
#    the same moment on the headless platform, the hiscore file made in the
#    player's data directory.
# 4. Its install step puts the game, the launcher, the desktop entry and the
#    icons under a prefix, the entry starting the launcher by its full path,
#    and takes them away again.
# 5. The same play (3) in a minimal Debian made by debootstrap from this
#    machine's apt mirror, with the X11 client libraries and without SDL or
#    libpng (as root, where debootstrap is there; VK_PORTABLE_ROOT=0 leaves
#    it out). The root is made once, in about 40 s, and kept in
#    ~/.cache/vindkampen/portable-root; the play then takes about 15 s.
#
#   portable_test.sh PATH/TO/vindkampen-linux-x86_64.tar.gz PATH/TO/game_pictures
set -uo pipefail

tarball=${1:?usage: portable_test.sh PATH/TO/vindkampen-linux-x86_64.tar.gz PATH/TO/game_pictures}
pictures=${2:?usage: portable_test.sh PATH/TO/vindkampen-linux-x86_64.tar.gz PATH/TO/game_pictures}
tarball=$(cd "$(dirname "$tarball")" && pwd)/$(basename "$tarball")
source "$(dirname "$0")/game_window_lib.sh"
source "$(dirname "$0")/play_lib.sh"
# The root's view of the X server's socket goes with everything else.
root_mounted=
unmount_root() { [ -n "$root_mounted" ] && umount "$root/tmp/.X11-unix" && root_mounted=; return 0; }
trap 'unmount_root; cleanup' EXIT

unpacked="$work/unpacked"
mkdir -p "$unpacked"
tar -C "$unpacked" -xzf "$tarball" || { echo "FAIL: the tarball does not unpack" >&2; exit 1; }
top_dirs=$(ls -A "$unpacked")
[ "$top_dirs" = vindkampen-linux-x86_64 ] || fail "the tarball holds $top_dirs, not one vindkampen-linux-x86_64 directory"
dir="$unpacked/vindkampen-linux-x86_64"
bin="$dir/bin/vindkampen"
[ -x "$bin" ] && [ -x "$dir/bin/vindkampen-launch" ] && [ -x "$dir/install" ] && [ -f "$dir/README" ] ||
    { echo "FAIL: the game, its launcher, the install step or the README is missing: $(cd "$dir" && find . | sort | tr '\n' ' ')" >&2; exit 1; }

# --- 1. The C library alone -------------------------------------------------
needed=$(readelf -d "$bin" | awk '/\(NEEDED\)/ {gsub(/[][]/, "", $NF); print $NF}' | sort | tr '\n' ' ')
[ "$needed" = "ld-linux-x86-64.so.2 libc.so.6 libm.so.6 " ] && note "NEEDED: $needed" ||
    fail "the game links $needed, not only the C library (libc.so.6, libm.so.6) and its loader"
libs=$(env -u LD_LIBRARY_PATH ldd "$bin" | awk '{print $1}' | sort | tr '\n' ' ')
[ "$libs" = "/lib64/ld-linux-x86-64.so.2 libc.so.6 libm.so.6 linux-vdso.so.1 " ] && note "ldd: $libs" ||
    fail "ldd shows $libs, not only the C library and its loader"
# SDL finds the display and sound libraries by name when it starts.
for soname in libX11.so.6 libXext.so.6 libwayland-client.so.0 libxkbcommon.so.0 libasound.so.2 libpulse-simple.so.0 libudev.so.1; do
    grep -qaF "$soname" "$bin" || fail "the game does not load $soname at run time"
done

# --- 2. The C library's versions against the README --------------------------
newest=$(objdump -T "$bin" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
stated=$(grep -o 'glibc [0-9][0-9.]* or later' "$dir/README" | head -1 | awk '{print $2}')
if [ -z "$stated" ]; then
    fail "the README states no \"glibc X or later\""
elif [ "$(printf '%s\n%s\n' "$newest" "$stated" | sort -V | tail -1)" != "$stated" ]; then
    fail "the game needs glibc $newest, newer than the $stated the README states"
elif [ "$newest" != "$stated" ]; then
    fail "the README asks for glibc $stated, the game needs only $newest"
else
    note "the game needs glibc $newest at most, as the README says"
fi

# --- 3. Played from the unpacked directory ----------------------------------
prepare_pictures
start_xvfb 1920x1080
# The launcher, started the way a player starts it, with nothing of this
# machine's library paths; the player's data directory in the work directory.
home="$work/home"
mkdir -p "$home"
cat >"$work/launch" <<EOF
#!/bin/sh
exec env -u LD_LIBRARY_PATH HOME="$home" XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$dir/bin/vindkampen-launch"
EOF
chmod +x "$work/launch"

# title_to_quit WHERE: from the title into a game and a confirmed quit.
title_to_quit() {
    start_game
    into_game "$1"
    confirmed_quit "$1"
}
game="$work/launch"
title_to_quit unpacked
[ "$(od -An -c "$home/.local/share/vindkampen/vind.hi" 2>/dev/null | tr -d ' \n')" = '0\r\n\r\n' ] &&
    note "the launcher made the hiscore file in the player's data directory" ||
    fail "the launcher made no hiscore file of a count of 0 in $home/.local/share/vindkampen"

# --- 4. The install step ------------------------------------------------------
prefix="$work/prefix"
PREFIX="$prefix" "$dir/install" >"$work/install.log" 2>&1 || fail "the install step failed: $(cat "$work/install.log")"
for f in bin/vindkampen bin/vindkampen-launch share/applications/vindkampen.desktop \
         share/icons/hicolor/48x48/apps/vindkampen.png share/icons/hicolor/256x256/apps/vindkampen.png; do
    [ -e "$prefix/$f" ] || fail "the install step did not install $f"
done
cmp -s "$bin" "$prefix/bin/vindkampen" || fail "the installed game is not the tarball's"
exec_line=$(grep '^Exec=' "$prefix/share/applications/vindkampen.desktop")
[ "$exec_line" = "Exec=\"$prefix/bin/vindkampen-launch\"" ] && note "installed; the desktop entry starts $prefix/bin/vindkampen-launch" ||
    fail "the installed desktop entry says $exec_line, not the launcher's full path"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/vindkampen.desktop" >"$work/validate.log" 2>&1 ||
        fail "the installed desktop entry is not valid: $(cat "$work/validate.log")"
fi
PREFIX="$prefix" "$dir/install" --remove >>"$work/install.log" 2>&1 || fail "the install step's --remove failed"
left=$(find "$prefix" -type f | sed "s|^$prefix/||" | tr '\n' ' ')
[ -z "$left" ] && note "--remove took it all away" || fail "--remove left $left"

# --- 5. In a minimal Debian without SDL or libpng -----------------------------
if [ "${VK_PORTABLE_ROOT:-1}" = 0 ]; then
    echo "SKIP: portable: the game in a minimal Debian root: VK_PORTABLE_ROOT=0"
elif [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: portable: the game in a minimal Debian root: debootstrap and chroot need root"
elif ! command -v debootstrap >/dev/null 2>&1; then
    echo "SKIP: portable: the game in a minimal Debian root: debootstrap is not installed"
else
    root="${XDG_CACHE_HOME:-$HOME/.cache}/vindkampen/portable-root"
    started=$SECONDS
    mkdir -p "$(dirname "$root")"
    exec {root_lock}>"$root.lock"
    flock "$root_lock"
    if [ ! -f "$root.ready" ]; then
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        # The mirror this machine takes its release from.
        mirror=$(apt-get indextargets --format '$(REPO_URI)|$(RELEASE)' 'Identifier: Packages' 'Component: main' |
                 awk -F'|' -v s="$suite" '$2 == s {print $1; exit}')
        rm -rf "$root"
        # The X11 client libraries SDL loads, and nothing else beyond the
        # smallest Debian.
        if debootstrap --variant=minbase --include=libx11-6,libxext6,libxcursor1,libxrandr2,libxi6,libxfixes3,libxss1 \
                "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
            touch "$root.ready"
            note "made a minimal $suite root from $mirror in $((SECONDS - started)) s"
        else
            tail -20 "$work/debootstrap.log" >&2
            fail "debootstrap could not make a minimal root"
        fi
    fi
    exec {root_lock}>&-
    if [ -f "$root.ready" ]; then
        sdl_or_png=$(chroot "$root" dpkg-query -W -f='${Package}\n' 2>/dev/null | grep -Ei 'sdl|png' | tr '\n' ' ')
        [ -z "$sdl_or_png" ] || fail "the minimal root has $sdl_or_png"
        # A directory of this run's own: the game and the player's home.
        mkdir -p "$root/opt" "$root/tmp/.X11-unix"
        run=$(mktemp -d "$root/opt/vindkampen.XXXXXX")
        inside=${run#"$root"}
        tar -C "$run" -xzf "$tarball"
        # The virtual X server's socket, seen inside the root.
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && root_mounted=1 ||
            fail "cannot show the X server's socket inside the root"
        cat >"$work/launch" <<EOF
#!/bin/sh
exec chroot "$root" /usr/bin/env -i DISPLAY="$DISPLAY" HOME="$inside" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy \
    "$inside/vindkampen-linux-x86_64/bin/vindkampen-launch"
EOF
        title_to_quit debootstrap
        [ -f "$run/.local/share/vindkampen/vind.hi" ] || fail "debootstrap: the launcher made no hiscore file"
        unmount_root
        rm -rf "$run"
        note "the minimal root's part took $((SECONDS - started)) s"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "portable test: $failures failures" >&2
    exit 1
fi
note "portable test passed"
