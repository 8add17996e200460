#!/usr/bin/env bash
# A release as scripts/release makes it, checked as a player, a packager and
# a host would take it:
#
# - SHA256SUMS lists every other file of the release and verifies;
# - one version everywhere: the CMake project's (read from the source
#   tarball's CMakeLists.txt) in every file name, the package's control
#   file, `vindkampen --version` of the packaged game and of the Windows
#   program (under Wine, when it is there), the Windows version resource,
#   the AppStream release, whose date is the changelog entry's;
# - the licence: COPYING is the GPL version 2 text of Debian's
#   common-licenses, in the source, beside the page's index.html and (with
#   CR LF) in the Windows zip, whose README.txt names it; the package's
#   copyright file is machine-readable (DEP-5) and names the licence of each
#   part; the AppStream data has its project and metadata licences;
#   lintian (errors and warnings) and appstreamcli stay clean;
# - the hall of fame server's package is of the same version, its
#   changelog's and manual page's too, and its copyright file DEP-5,
#   naming the licences of what is compiled into the server;
# - the portable Linux tarball carries COPYING and a README that names it,
#   and its game says the version;
# - the release notes are the changelog's entry for the version.
#
# It unpacks the artefacts into UNPACK-DIR: source/ (the tarball, without
# its top folder: ./test builds it for the sanitizer run of the unit tests),
# web/vindkampen/ (the page as a static host serves it), windows/, portable/,
# deb/ and board-deb/.
#
# - none of the BUILDER-PATHs (the checkout it was built in, the library
#   cache) is written into any of its programs or files.
#
#   release_test.sh RELEASE-DIR UNPACK-DIR [BUILDER-PATH...]
set -uo pipefail

release=${1:?usage: release_test.sh RELEASE-DIR UNPACK-DIR [BUILDER-PATH...]}
unpack=${2:?usage: release_test.sh RELEASE-DIR UNPACK-DIR [BUILDER-PATH...]}
builder_paths=("${@:3}")
release=$(cd "$release" && pwd)
rm -rf "$unpack" && mkdir -p "$unpack" && unpack=$(cd "$unpack" && pwd)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
note() { echo "release test: $*"; }
# The GPL version 2 as Debian keeps it (base-files).
gpl2=/usr/share/common-licenses/GPL-2

# --- The checksums ------------------------------------------------------------
(cd "$release" && sha256sum --check --strict --quiet SHA256SUMS) && note "SHA256SUMS verifies" ||
    fail "SHA256SUMS does not verify"
listed=$(awk '{print $2}' "$release/SHA256SUMS" | sed 's/^\*//' | LC_ALL=C sort)
present=$(cd "$release" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS lists [$listed], the release holds [$present]"

# --- The source, and the version ---------------------------------------------
tarball=$(ls "$release"/vindkampen-*.tar.gz 2>/dev/null | grep -v linux | head -1)
[ -n "$tarball" ] || { fail "the release has no source tarball"; exit 1; }
mkdir -p "$unpack/source"
tar -xzf "$tarball" -C "$unpack/source" --strip-components=1 || { fail "the source tarball does not unpack"; exit 1; }
source=$unpack/source
version=$(sed -n 's/^project(vindkampen VERSION \([0-9][0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { fail "no project(vindkampen VERSION ...) in the source's CMakeLists.txt"; exit 1; }
note "version $version (CMakeLists.txt)"
top_folder=$(tar -tzf "$tarball" | cut -d/ -f1 | sort -u)
[ "$top_folder" = "vindkampen-$version" ] || fail "the source tarball's top folder is \"$top_folder\", not vindkampen-$version"
for f in vindkampen-$version.tar.gz vindkampen_${version}_amd64.deb vindkampen-board_${version}_amd64.deb \
         vindkampen-$version-windows.zip \
         vindkampen-$version-web.zip vindkampen-$version-linux-x86_64.tar.gz RELEASE-NOTES.md; do
    [ -f "$release/$f" ] || fail "the release has no $f"
done
cmp -s "$source/COPYING" "$gpl2" && note "COPYING is Debian's GPL-2 text" || fail "the source's COPYING is not $gpl2"
# Every member owned by root with a plain mode, at the commit's time.
odd=$(tar -tvzf "$tarball" | awk '$2 != "root/root" || ($1 !~ /^-rw-r--r--$|^-rwxr-xr-x$|^drwxr-xr-x$/)' | head -3)
[ -z "$odd" ] || fail "source tarball members with other owners or modes: $odd"

# The changelog's entry for the version, read here on its own: the heading
# "## VERSION - DATE", then everything to the next heading of that level.
entry_date=$(sed -n "s/^## ${version//./\\.} - \([0-9-]*\)\$/\1/p" "$source/CHANGELOG.md")
[ -n "$entry_date" ] || fail "CHANGELOG.md has no entry \"## $version - YYYY-MM-DD\""
# Blank lines before and after a text left out.
trim() { awk 'NF {for (; blank > 0; blank--) print ""; print; seen = 1; next} seen {blank++}'; }
awk -v head="## $version - $entry_date" '$0 == head {on = 1; next} on && /^## / {exit} on' "$source/CHANGELOG.md" |
    trim >"$unpack/entry.md"
[ -s "$unpack/entry.md" ] || fail "the changelog's entry for $version is empty"
{ printf '# VINDKAMPEN %s - %s\n\n' "$version" "$entry_date"; cat "$unpack/entry.md"; } >"$unpack/notes.md"
# A test release says so after the entry.
sed '/^(A test release of .*)$/d' "$release/RELEASE-NOTES.md" | trim >"$unpack/notes-shown.md"
cmp -s "$unpack/notes.md" "$unpack/notes-shown.md" && note "RELEASE-NOTES.md is the changelog's entry of $entry_date" ||
    fail "RELEASE-NOTES.md is not the changelog's entry: $(diff "$unpack/notes.md" "$unpack/notes-shown.md" | head -5)"

# copyright_check WHAT FILE: a package's copyright file in the
# machine-readable format: its header, and each paragraph's licence named
# by a paragraph of its own that holds the licence's terms; the game's own
# files under GPL-2+, and the font's origin named (the game's code, and so
# the board's, carries the font's glyphs).
copyright_check() {
    awk -v RS= -v FS='\n' '
        function field(name,   i) {
            for (i = 1; i <= NF; i++) if (index($i, name ": ") == 1) return substr($i, length(name) + 3)
            return ""
        }
        function has_text(   i, on) {
            for (i = 1; i <= NF; i++) {
                if (index($i, "License: ") == 1) { on = 1; continue }
                if (on && $i ~ /^ /) return 1
                if (on) on = 0
            }
            return 0
        }
        NR == 1 {
            if (field("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
                print "no DEP-5 Format line in the header"
            if (field("Upstream-Name") == "") print "the header names no Upstream-Name"
        }
        {
            license = field("License")
            if (license == "") { if (NR > 1) print "paragraph " NR " has no License"; next }
            if (field("Files") == "" && NR > 1) { if (has_text()) defined[license] = 1; else print "the licence " license " has no text"; next }
            if (NR > 1 && field("Copyright") == "") print "the Files paragraph " field("Files") " has no Copyright"
            if (field("Files") != "") files[field("Files")] = license
            used[license] = NR
        }
        END {
            for (l in used) if (!(l in defined)) print "the licence " l " (paragraph " used[l] ") has no paragraph of its own"
            if (files["*"] != "GPL-2+") print "the game'"'"'s own files (Files: *) are not under GPL-2+"
        }' "$2" >"$unpack/dep5.txt"
    [ -s "$unpack/dep5.txt" ] && fail "$1's copyright file: $(tr '\n' ';' <"$unpack/dep5.txt")"
    grep -q 'console-data' "$2" && grep -q 'default8x16' "$2" ||
        fail "$1's copyright file does not name the font's origin"
    grep -q '/usr/share/common-licenses/GPL-2\.' "$2" || fail "$1's copyright file does not point to common-licenses"
    [ -s "$unpack/dep5.txt" ] || note "$1's copyright file is DEP-5, the game GPL-2+, the font GPL-2"
}

# --- The Debian package ------------------------------------------------------
deb=$release/vindkampen_${version}_amd64.deb
root=$unpack/deb
if dpkg-deb -x "$deb" "$root"; then
    [ "$(dpkg-deb -f "$deb" Package)/$(dpkg-deb -f "$deb" Version)" = "vindkampen/$version" ] ||
        fail "the package is $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), not vindkampen $version"
    printf ' 3 \r\nEva\r\n' >"$unpack/vind.hi"
    shown=$(cd "$unpack" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/games/vindkampen" --version | head -1)
    [ "$shown" = "vindkampen $version" ] && note "the packaged game's --version: $shown" ||
        fail "the packaged game's --version says \"$shown\", not \"vindkampen $version\""

    lintian --fail-on error,warning "$deb" >"$unpack/lintian.txt" 2>&1
    status=$?
    grep -v 'running with root privileges' "$unpack/lintian.txt" | sed 's/^/  lintian: /'
    [ "$status" = 0 ] && note "lintian: no errors or warnings" || fail "lintian reports errors or warnings (status $status)"

    metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
    if [ -z "$metainfo" ]; then
        fail "the package has no AppStream metainfo"
    else
        appstreamcli validate --no-net "$metainfo" >"$unpack/appstream.txt" 2>&1 &&
            note "appstreamcli validate: $(tail -1 "$unpack/appstream.txt")" ||
            fail "appstreamcli validate: $(cat "$unpack/appstream.txt")"
        grep -q '<project_license>GPL-2.0-or-later\( AND GPL-2.0-only\)\?</project_license>' "$metainfo" ||
            fail "the AppStream data's project licence is not GPL-2.0-or-later: $(grep license "$metainfo")"
        grep -q '<metadata_license>FSFAP</metadata_license>' "$metainfo" || fail "the AppStream data has no metadata licence"
        grep -q "<release version=\"$version\" date=\"$entry_date\"/>" "$metainfo" &&
            [ "$(grep -c '<release ' "$metainfo")" = 1 ] && note "AppStream: release $version of $entry_date" ||
            fail "the AppStream releases are not $version of $entry_date: $(grep '<release ' "$metainfo")"
    fi
    zcat "$root/usr/share/doc/vindkampen/changelog.gz" | head -1 | grep -q "^vindkampen ($version) " ||
        fail "the Debian changelog's first entry is not version $version"
    zcat "$root/usr/share/man/man6/vindkampen.6.gz" | head -1 | grep -qF " 6 $entry_date \"VINDKAMPEN $version\"" ||
        fail "the manual page's heading is not of version $version, $entry_date: $(zcat "$root/usr/share/man/man6/vindkampen.6.gz" | head -1)"

    copyright_check "the package" "$root/usr/share/doc/vindkampen/copyright"
else
    fail "dpkg-deb -x $deb failed"
fi

# --- The hall of fame server's Debian package -------------------------------
# Checked whole by tests/package/board_package_test.sh; here, that it is of
# this release: its version, its changelog, its manual page, its licence.
board_deb=$release/vindkampen-board_${version}_amd64.deb
board_root=$unpack/board-deb
if dpkg-deb -x "$board_deb" "$board_root"; then
    [ "$(dpkg-deb -f "$board_deb" Package)/$(dpkg-deb -f "$board_deb" Version)" = "vindkampen-board/$version" ] ||
        fail "the board's package is $(dpkg-deb -f "$board_deb" Package) $(dpkg-deb -f "$board_deb" Version), not vindkampen-board $version"
    zcat "$board_root/usr/share/doc/vindkampen-board/changelog.gz" | head -1 | grep -q "^vindkampen-board ($version) " ||
        fail "the board's Debian changelog's first entry is not version $version"
    zcat "$board_root/usr/share/man/man8/vindkampen-board.8.gz" | head -1 | grep -qF " 8 $entry_date \"VINDKAMPEN $version\"" ||
        fail "the board's manual page's heading is not of version $version, $entry_date: $(zcat "$board_root/usr/share/man/man8/vindkampen-board.8.gz" | head -1)"
    copyright_check "the board's package" "$board_root/usr/share/doc/vindkampen-board/copyright"
    grep -q '^License: Expat$' "$board_root/usr/share/doc/vindkampen-board/copyright" &&
        grep -q 'nlohmann-json' "$board_root/usr/share/doc/vindkampen-board/copyright" &&
        grep -q 'cpp-httplib' "$board_root/usr/share/doc/vindkampen-board/copyright" ||
        fail "the board's copyright file does not name the Expat licence of the JSON and HTTP code compiled into it"
else
    fail "dpkg-deb -x $board_deb failed"
fi

# --- The Windows zip ---------------------------------------------------------
windows=$unpack/windows
mkdir -p "$windows"
if unzip -q "$release/vindkampen-$version-windows.zip" -d "$windows"; then
    members=$(cd "$windows" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    [ "$members" = "vindkampen/COPYING.txt vindkampen/README.txt vindkampen/vind.hi vindkampen/vindkampen.exe " ] ||
        fail "the Windows zip holds $members"
    sed 's/$/\r/' "$gpl2" | cmp -s - "$windows/vindkampen/COPYING.txt" && note "the Windows zip has COPYING.txt" ||
        fail "the Windows zip's COPYING.txt is not the GPL-2 text with CR LF"
    grep -q 'GNU General Public License, version 2' "$windows/vindkampen/README.txt" &&
        grep -q 'COPYING.txt' "$windows/vindkampen/README.txt" || fail "the Windows README.txt has no licence notice"
    exe=$windows/vindkampen/vindkampen.exe
    # The version resource's strings, in UTF-16.
    for key in FileVersion ProductVersion; do
        strings -a -el -n 3 "$exe" | grep -A1 -x "$key" | tail -1 | grep -qx "$version" ||
            fail "the Windows program's $key is not $version: $(strings -a -el -n 3 "$exe" | grep -A1 -x "$key" | tail -1)"
    done
    if command -v wine >/dev/null 2>&1; then
        export WINEPREFIX=${WINEPREFIX:-$unpack/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        mkdir -p "$WINEPREFIX" "$unpack/wine-run"
        # The output to a file: Wine's helper processes would hold a pipe open.
        (cd "$unpack/wine-run" && timeout 120 wine "$exe" --version >"$unpack/wine-version.txt" 2>"$unpack/wine.err")
        status=$?
        shown=$(head -1 "$unpack/wine-version.txt" | tr -d '\r')
        [ "$status" = 0 ] && [ "$shown" = "vindkampen $version" ] && [ -z "$(ls -A "$unpack/wine-run")" ] &&
            note "the Windows program's --version under Wine: $shown" ||
            fail "the Windows program's --version under Wine: status $status, \"$shown\", files: $(ls -A "$unpack/wine-run")"
        wineserver -k 2>/dev/null
    else
        echo "SKIP: release: the Windows program's --version: Wine is not installed"
    fi
else
    fail "the Windows zip does not unpack"
fi

# --- The page ------------------------------------------------------------
mkdir -p "$unpack/web"
if unzip -q "$release/vindkampen-$version-web.zip" -d "$unpack/web"; then
    page=$unpack/web/vindkampen
    [ -f "$page/index.html" ] && [ -f "$page/vindkampen.wasm" ] && [ -f "$page/vindkampen.js" ] ||
        fail "the page zip has no vindkampen/ with index.html, vindkampen.js and vindkampen.wasm"
    [ "$(ls "$unpack/web")" = vindkampen ] || fail "the page zip holds more than its folder: $(ls "$unpack/web")"
    cmp -s "$page/COPYING" "$gpl2" && note "the page zip has COPYING beside index.html (unpacked in ${page})" ||
        fail "the page zip has no COPYING beside index.html"
else
    fail "the page zip does not unpack"
fi

# --- The portable Linux tarball ------------------------------------------------
mkdir -p "$unpack/portable"
if tar -xzf "$release/vindkampen-$version-linux-x86_64.tar.gz" -C "$unpack/portable"; then
    portable=$(find "$unpack/portable" -mindepth 1 -maxdepth 1 -type d | head -1)
    cmp -s "$portable/COPYING" "$gpl2" && grep -q 'COPYING' "$portable/README" &&
        note "the portable tarball has COPYING and its README names it" ||
        fail "the portable tarball has no COPYING, or its README does not name it"
    shown=$("$portable/bin/vindkampen" --version 2>&1 | head -1)
    [ "$shown" = "vindkampen $version" ] && note "the portable game's --version: $shown" ||
        fail "the portable game's --version says \"$shown\", not vindkampen $version"
else
    fail "the portable tarball does not unpack"
fi

# --- Nothing of the machine that built it -------------------------------------
# Two machines make the same bytes only where none of the builder's own
# paths is recorded in what they build: the checkout's and the library
# cache's, where SDL2 and libpng were built from Debian's sources.
for path in "${builder_paths[@]}"; do
    hits=$(cd "$unpack" && grep -rlaF -- "$path" deb board-deb windows web portable 2>/dev/null | tr '\n' ' ')
    [ -z "$hits" ] && note "no builder's path $path in the packages, the Windows zip, the page or the portable tarball" ||
        fail "the builder's path $path is written into $hits: built on another machine, these would be other bytes"
done

if [ "$failures" -gt 0 ]; then
    echo "release test: $failures failures" >&2
    exit 1
fi
note "passed"
