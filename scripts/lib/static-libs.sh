# Libraries built statically from Debian's own source packages, for the
# builds that carry them inside the program: the Windows program
# (scripts/build-windows) and the portable Linux one
# (scripts/build-linux-portable). Sourced by them, with `top` set.
#
# Each library is built once per machine and kept outside the clone, in
# ${XDG_CACHE_HOME:-$HOME/.cache}/vindkampen/static/, keyed by the Debian
# version of its source, the compilers and the headers it is built against
# and the way it is configured: a fresh clone on the same machine (CI runs
# on one) builds none of them again. Two builds at once are safe: each
# library is built under a lock of its own, staged beside the cache and
# renamed into it whole, so a killed build leaves nothing that counts.

static_cache="${XDG_CACHE_HOME:-$HOME/.cache}/vindkampen/static"
static_jobs=${VK_JOBS:-$(nproc)}

static_say() { echo "${static_who:-static-libs}: $*" >&2; }

source "$top/scripts/lib/apt.sh"

# static_install PACKAGE...: installs the Debian packages not yet installed,
# without recommends; returns 1 when that fails.
static_install() {
    local apt_who=${static_who:-static-libs}
    apt_install --no-install-recommends -- "$@" && return 0
    static_say "could not install ${apt_missing[*]}; please install them with apt-get as root"
    return 1
}

# The version of a library to build is the one this machine's Debian offers
# for its development package, so a cached build stays valid until Debian
# moves on, and finding it needs no network.
static_candidate() { apt-cache policy "$1" | awk '/Candidate:/ {print $2}'; }

# apt with a configuration of its own in the cache: the system's Debian
# mirrors as deb-src entries, its own lists. The system's apt configuration
# is left as it is. Made and brought up to date under the apt lock below.
static_own_apt=()
static_setup_own_apt() {
    [ ${#static_own_apt[@]} -gt 0 ] && return 0
    local apt="$static_cache/apt" uri suite
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
    : >"$apt/sources.list.new"
    # Every suite the system takes main from (the release, its updates and
    # security fixes): a security fix is as much Debian's source as the rest.
    while IFS='|' read -r uri suite; do
        [ -n "$uri" ] && echo "deb-src $uri $suite main" >>"$apt/sources.list.new"
    done < <(apt-get indextargets --format '$(REPO_URI)|$(RELEASE)' 'Identifier: Packages' 'Component: main' | sort -u)
    [ -s "$apt/sources.list.new" ] || { static_say "apt knows no Debian mirror with a main component"; exit 1; }
    mv "$apt/sources.list.new" "$apt/sources.list"
    static_own_apt=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    # As root apt downloads as its own user, who may not write here.
    [ "$(id -u)" -eq 0 ] && static_own_apt+=(-o APT::Sandbox::User=root)
    apt-get "${static_own_apt[@]}" update -qq
}

# static_fetch SOURCE-PACKAGE VERSION DIR: the unpacked source in DIR, of
# that version or, when the mirror no longer holds it (a security update
# moves on), of the newest other version it has. The system's apt is used
# when it already has deb-src entries that know the package; otherwise our
# own. apt checks every file against the signed release files of the mirror.
# Prints the version it fetched.
static_fetch() {
    local pkg=$1 version=$2 dir=$3 work="$3.download"
    local via=() v unpacked lock
    mkdir -p "$static_cache"
    exec {lock}>"$static_cache/apt.lock"
    flock "$lock"
    if ! apt-get source --print-uris "$pkg=$version" >/dev/null 2>&1; then
        static_setup_own_apt
        via=("${static_own_apt[@]}")
    fi
    [ "$(id -u)" -eq 0 ] && via+=(-o APT::Sandbox::User=root)
    for v in "$version" $(apt-cache "${via[@]}" madison "$pkg" | awk -F'|' '/Sources/ {gsub(/ /, "", $2); if (!seen[$2]++) print $2}' | grep -vxF "$version"); do
        rm -rf "$work" "$dir"
        mkdir -p "$work"
        if (cd "$work" && apt-get "${via[@]}" source -qq "$pkg=$v" >/dev/null 2>"$work.log"); then
            unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
            [ -n "$unpacked" ] || { static_say "the source of $pkg $v did not unpack"; exit 1; }
            mv "$unpacked" "$dir"
            rm -rf "$work" "$work.log"
            exec {lock}>&-
            echo "$v"
            return 0
        fi
        static_say "the mirror has no source of $pkg $v"
    done
    cat "$work.log" >&2
    static_say "cannot fetch the source of $pkg"
    exit 1
}

# What a build is made with, for its key: the installed version of each
# package named (compilers, C library and system headers, the headers of the
# libraries it is built against).
static_versions() {
    local p
    for p in "$@"; do printf '%s=%s\n' "$p" "$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null)"; done
}

# static_build NAME DEV-PACKAGE SOURCE-PACKAGE TOOLCHAIN-FILE [CMAKE-ARGS...]
# builds the library once into the cache and prints its prefix (lib/,
# include/ and, where the library installs them, lib/cmake/). The toolchain
# file may be empty (a native build). The key also takes in the packages in
# the array `static_toolchain`, which the caller sets: the compilers and the
# headers the build sees.
static_build() {
    local name=$1 dev=$2 source=$3 toolchain=$4 version key root work lock fetched
    shift 4
    version=$(static_candidate "$dev")
    [ -n "$version" ] && [ "$version" != "(none)" ] || { static_say "apt offers no $dev"; exit 1; }
    # The recipe is this function itself: any change to how a library is
    # built (its flags, the path it is said to be built in) builds anew,
    # rather than leaving a machine with a cache on the old bytes while a
    # fresh one makes others.
    key=$( { declare -f static_build; echo "$source $version"; printf '%s\n' "$@";
             [ -n "$toolchain" ] && cat "$toolchain"; static_versions "${static_toolchain[@]}";
             cmake --version | head -1; } | sha256sum | cut -c1-16)
    root="$static_cache/$name-$version-$key"
    [ -d "$root" ] && { echo "$root"; return 0; }

    mkdir -p "$static_cache"
    exec {lock}>"$static_cache/$name-$key.lock"
    flock "$lock"
    if [ ! -d "$root" ]; then
        static_say "building $source $version (once on this machine; kept in $root)"
        work="$static_cache/work/$name-$key"
        rm -rf "$work"
        mkdir -p "$work"
        fetched=$(static_fetch "$source" "$version" "$work/src") || exit 1
        local tc=()
        if [ -n "$toolchain" ]; then
            cp "$toolchain" "$work/toolchain.cmake"
            tc=(-DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake")
        fi
        # No path of this machine in what is built: the sources are named
        # by the library's own name and version wherever they were built.
        local map="-ffile-prefix-map=$work=/usr/src/$name-$fetched"
        cmake -S "$work/src" -B "$work/build" "${tc[@]}" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$root" -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" "$@" \
            >"$work/build.log" 2>&1 &&
        cmake --build "$work/build" -j"$static_jobs" >>"$work/build.log" 2>&1 &&
        DESTDIR="$work/stage" cmake --install "$work/build" >>"$work/build.log" 2>&1 ||
            { tail -30 "$work/build.log" >&2; static_say "the build of $source failed ($work/build.log)"; exit 1; }
        echo "$fetched" >"$work/stage$root/source-version"
        cp "$work/build.log" "$work/stage$root/build.log"
        # Whole or not at all: the rename is the build's last step.
        mv -T "$work/stage$root" "$root"
        rm -rf "$work"
    fi
    exec {lock}>&-
    echo "$root"
}
