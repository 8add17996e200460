#!/usr/bin/env bash
# The release's archives do not depend on the order in which the file
# system lists a directory's files: each archive of the release is unpacked
# onto a disorderfs view that lists every directory backwards, packed again
# there by the release's own packer (scripts/pack-zip for the Windows and
# the page zips, scripts/pack-tar for the portable tarball, scripts/pack-deb
# for the two packages, with their temporary files there too) and must be the
# same, byte for byte. The source tarball is git's archive of the commit,
# which no file system lists.
#
#   member_order_test.sh RELEASE-DIR SOURCE_DATE_EPOCH
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
release=${1:?usage: member_order_test.sh RELEASE-DIR SOURCE_DATE_EPOCH}
export SOURCE_DATE_EPOCH=${2:?usage: member_order_test.sh RELEASE-DIR SOURCE_DATE_EPOCH}
release=$(cd "$release" && pwd)
work=$(mktemp -d)
mounted=
cleanup() {
    [ -n "$mounted" ] && fusermount -u "$work/listed" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "member order: $*"; }

if ! command -v disorderfs >/dev/null 2>&1 || [ ! -c /dev/fuse ]; then
    echo "SKIP: release: the archives packed where files are listed in another order: disorderfs or /dev/fuse is missing"
    exit 0
fi
mkdir -p "$work/plain" "$work/listed" "$work/out"
disorderfs --quiet --reverse-dirents=yes --shuffle-dirents=no "$work/plain" "$work/listed" >"$work/disorderfs.log" 2>&1 ||
    { echo "SKIP: release: the archives packed where files are listed in another order: disorderfs does not mount here ($(head -c 200 "$work/disorderfs.log"))"; exit 0; }
mounted=1
# The view must really list in another order, or this test proves nothing.
mkdir -p "$work/listed/probe" && touch "$work/listed/probe/"{a,b,c,d,e}
[ "$(ls -U "$work/listed/probe" | tr '\n' ' ')" = "$(ls -U "$work/plain/probe" | tac | tr '\n' ' ')" ] ||
    { fail "the disorderfs view does not list the probe's files backwards"; exit 1; }
mkdir -p "$work/listed/tmp"
export TMPDIR=$work/listed/tmp

# same WHAT RELEASED PACKED: the packed archive is the released one.
same() {
    if cmp -s "$2" "$3"; then
        note "$1 packed from backward listings: the same bytes ($(sha256sum <"$2" | cut -c1-16))"
    else
        fail "$1 packed where the file system lists its files in another order is other bytes than the release's: its members in the release [$4], packed there [$5]"
    fi
}

for zip in "$release"/vindkampen-*-windows.zip "$release"/vindkampen-*-web.zip; do
    name=$(basename "$zip" .zip)
    unzip -q "$zip" -d "$work/listed/$name" || { fail "$zip does not unpack"; continue; }
    "$top/scripts/pack-zip" "$work/out/$name.zip" "$work/listed/$name" || { fail "pack-zip failed for $name"; continue; }
    same "$(basename "$zip")" "$zip" "$work/out/$name.zip" "$(unzip -Z1 "$zip" | head -4 | tr '\n' ' ')" \
        "$(unzip -Z1 "$work/out/$name.zip" | head -4 | tr '\n' ' ')"
done

tarball=$(ls "$release"/vindkampen-*-linux-x86_64.tar.gz)
mkdir -p "$work/listed/portable"
if tar -xzf "$tarball" -C "$work/listed/portable" && "$top/scripts/pack-tar" "$work/out/portable.tar.gz" "$work/listed/portable"; then
    same "$(basename "$tarball")" "$tarball" "$work/out/portable.tar.gz" "$(tar -tzf "$tarball" | head -4 | tr '\n' ' ')" \
        "$(tar -tzf "$work/out/portable.tar.gz" | head -4 | tr '\n' ' ')"
else
    fail "the portable tarball could not be unpacked and packed again"
fi

# The game's package and the hall of fame server's.
for deb in "$release"/vindkampen_*.deb "$release"/vindkampen-board_*.deb; do
    name=$(basename "$deb" .deb)
    mkdir -p "$work/listed/$name"
    cp "$deb" "$work/listed/$name/"
    packed="$work/listed/$name/$(basename "$deb")"
    if "$top/scripts/pack-deb" "$packed"; then
        same "$(basename "$deb")" "$deb" "$packed" \
            "$(dpkg-deb -c "$deb" | awk '{print $NF}' | head -4 | tr '\n' ' ')" \
            "$(dpkg-deb -c "$packed" | awk '{print $NF}' | head -4 | tr '\n' ' ')"
    else
        fail "$(basename "$deb") could not be packed again"
    fi
done
exit $((failures > 0))
