# Installing Debian packages, for scripts/install-deps and the static
# libraries' builds. Sourced; defines apt_install.
#
# Two of the README's commands started at once (./test runs them side by
# side, a player may too) each run apt-get update, and apt-get refuses at
# once when another holds the lists' lock: it waits for dpkg's lock only.
# So every install of ours runs under one lock of its own, held from the
# update to the end of the install, and looks again for what is missing
# once it has the lock: the other one may have installed it meanwhile.

apt_lock_dir=/run/lock
[ -d "$apt_lock_dir" ] || apt_lock_dir=/tmp

# apt_install [APT-GET-INSTALL-OPTION...] -- PACKAGE...: installs those of
# the packages that are not installed (kept in apt_missing), as root
# through apt-get, otherwise through sudo, saying which on standard error
# (after "$apt_who: " when that is set). Returns 0 when all of them are
# installed, 1 when that could not be done, 2 when there is no way to
# become root.
apt_install() {
    local options=() missing=() p as_root=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    shift || true
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    apt_missing=("${missing[@]}")
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || return 2
        as_root=(sudo)
    fi
    echo "${apt_who:+$apt_who: }installing ${missing[*]}" >&2
    # The lock is held by the shell that runs apt-get, as root. dpkg's own
    # lock is waited for too, for another tool's install; console-data
    # would otherwise ask about keymaps.
    "${as_root[@]}" flock -w 1800 "$apt_lock_dir/vindkampen-apt.lock" bash -c '
        options=("${@:2:$1}")
        shift $(($1 + 1))
        missing=()
        for p in "$@"; do
            dpkg-query -W -f="\${Status}" "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
        [ ${#missing[@]} -eq 0 ] && exit 0
        apt-get -o DPkg::Lock::Timeout=900 update -qq &&
            DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${options[@]}" \
                "${missing[@]}" >/dev/null' \
        apt_install "${#options[@]}" "${options[@]}" "${missing[@]}" || return 1
}
