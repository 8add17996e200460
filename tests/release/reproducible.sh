#!/usr/bin/env bash
# Two releases of one commit are the same, byte for byte: the commit is
# cloned twice, into directories of different names and depths, and
# scripts/release runs in each, one after the other, the second with
# another umask, time zone and locale, and its own fresh cache, so that it
# builds SDL2 and libpng from Debian's sources again in another directory;
# then every file of the two releases is compared. Where one differs, the members of the archives that differ
# are named, with the first bytes that differ.
#
#   tests/release/reproducible.sh [COMMIT]
#
# COMMIT is HEAD by default, and must be committed (a release is made of a
# commit). The clones are made in a temporary directory and removed at the
# end; VK_KEEP_CLONES=1 keeps them. The first release takes 1.5 minutes on
# 7 cores of the development machine with the libraries cached, the second
# 4.5 with them built afresh: 6 minutes in all.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$top" rev-parse --verify "${1:-HEAD}^{commit}") || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/vk-reproducible.XXXXXX")
cleanup() { [ -n "${VK_KEEP_CLONES:-}" ] && echo "the clones are kept in $work" || rm -rf "$work"; }
trap cleanup EXIT
note() { echo "reproducible: $*"; }

# release NAME DIR [ENV...]: a fresh clone of the commit in DIR, and its
# release; sets release_NAME to the release's directory.
release() {
    local name=$1 dir=$2 start status
    shift 2
    git clone --quiet --no-hardlinks "$top" "$dir" && git -C "$dir" checkout --quiet --detach "$commit" ||
        { echo "FAIL: cannot clone $commit into $dir" >&2; exit 1; }
    start=$SECONDS
    (cd "$dir" && env "$@" scripts/release >"$work/$name.out" 2>"$work/$name.err")
    status=$?
    if [ "$status" -ne 0 ]; then
        tail -30 "$work/$name.err" >&2
        echo "FAIL: the release in $dir failed (status $status)" >&2
        exit 1
    fi
    printf -v "release_$name" '%s' "$(tail -1 "$work/$name.out")"
    note "release $name made in $((SECONDS - start)) s in $dir"
}

release one "$work/one/vindkampen" TZ=UTC LC_ALL=C.UTF-8
# A second later at least, so that no time can agree by chance.
sleep 2
# The second builds SDL2 and libpng from Debian's sources afresh, in a
# cache of its own: the first takes the machine's, as a player's build would.
release two "$work/a/much/longer/path/to/the/second-clone" TZ=Pacific/Chatham LC_ALL=C \
    XDG_CACHE_HOME="$work/cache" bash -c 'umask 0002 && exec "$0" "$@"'
one=$release_one
two=$release_two

# --- The comparison --------------------------------------------------------
failures=0
files_one=$(cd "$one" && find . -type f | LC_ALL=C sort)
files_two=$(cd "$two" && find . -type f | LC_ALL=C sort)
if [ "$files_one" != "$files_two" ]; then
    echo "FAIL: the releases hold different files:" >&2
    diff <(echo "$files_one") <(echo "$files_two") >&2
    failures=$((failures + 1))
fi

# unpack FILE DIR: an archive's members (a .deb's control and data too).
unpack() {
    mkdir -p "$2"
    case "$1" in
        *.deb) dpkg-deb --raw-extract "$1" "$2" ;;
        *.zip) unzip -q "$1" -d "$2" ;;
        *.tar.gz) tar -xzf "$1" -C "$2" ;;
    esac
}
# differing FILE-ONE FILE-TWO: how many bytes differ, and the first few.
differing() {
    local count
    count=$(cmp -l "$1" "$2" 2>/dev/null | wc -l)
    echo "$count bytes differ (sizes $(stat -c %s "$1") and $(stat -c %s "$2")); the first, as offset and octal bytes:" \
        "$(cmp -l "$1" "$2" 2>/dev/null | head -5 | tr -s ' ' | tr '\n' ';')"
}

for f in $files_one; do
    [ -f "$two/$f" ] || continue
    if cmp -s "$one/$f" "$two/$f"; then
        note "same: ${f#./} ($(sha256sum <"$one/$f" | cut -c1-16))"
        continue
    fi
    failures=$((failures + 1))
    echo "FAIL: ${f#./} differs: $(differing "$one/$f" "$two/$f")" >&2
    case "$f" in
        *.deb | *.zip | *.tar.gz)
            rm -rf "$work/x1" "$work/x2"
            unpack "$one/$f" "$work/x1" && unpack "$two/$f" "$work/x2" || continue
            (cd "$work/x1" && find . -type f | LC_ALL=C sort) >"$work/m1"
            (cd "$work/x2" && find . -type f | LC_ALL=C sort) >"$work/m2"
            diff "$work/m1" "$work/m2" >&2 && echo "  the same members" >&2
            while read -r m; do
                [ -f "$work/x2/$m" ] || continue
                cmp -s "$work/x1/$m" "$work/x2/$m" || echo "  member ${m#./}: $(differing "$work/x1/$m" "$work/x2/$m")" >&2
            done <"$work/m1"
            ;;
    esac
done

if [ "$failures" -gt 0 ]; then
    echo "reproducible: $failures files differ" >&2
    exit 1
fi
note "the two releases of $(git -C "$top" rev-parse --short "$commit") are the same, byte for byte"
