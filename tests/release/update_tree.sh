#!/usr/bin/env bash
# update_tree.sh FROM TO: makes the tree TO hold exactly the files of FROM,
# with their modes, rewriting only the files that differ and removing those
# FROM lacks; build/, in either, is left alone. So a build in TO/build of a
# source tree unpacked afresh each time (the release's tarball) stays
# incremental: only what changed is newer than the build. Checks the result
# file by file.
set -euo pipefail
from=$(cd "${1:?usage: update_tree.sh FROM TO}" && pwd)
to=${2:?usage: update_tree.sh FROM TO}
mkdir -p "$to" && to=$(cd "$to" && pwd)
(cd "$from" && find . -path ./build -prune -o -type f -print) | while IFS= read -r f; do
    if ! cmp -s "$from/$f" "$to/$f" || [ "$(stat -c %a "$from/$f")" != "$(stat -c %a "$to/$f")" ]; then
        mkdir -p "$(dirname "$to/$f")"
        rm -f "$to/$f"
        cp -p "$from/$f" "$to/$f"
        touch "$to/$f"
    fi
done
(cd "$to" && find . -path ./build -prune -o \( -type f -o -type l \) -print) | while IFS= read -r f; do
    [ -f "$from/$f" ] || rm -f "$to/$f"
done
find "$to" -path "$to/build" -prune -o -type d -empty -print | xargs -r rmdir
# What each tree holds, outside build/: every file's mode, checksum and name.
holds() {
    (cd "$1" && find . -path ./build -prune -o ! -type d -printf '%m ' -exec sha256sum {} \; | LC_ALL=C sort -k3)
}
[ "$(holds "$from")" = "$(holds "$to")" ] ||
    { echo "update_tree: $to does not match $from:" >&2; diff <(holds "$from") <(holds "$to") >&2; exit 1; }
