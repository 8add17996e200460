# The build both Debian packages are made from, build/package: the game's
# (scripts/package) and the hall of fame's server's (scripts/package-board).
# Sourced, with `top` set to the checkout.
#
#   package_build   installs what the packages need, then configures and
#                   builds build/package in Release with Debian's hardening
#                   flags, prefix /usr, the game in /usr/games and the
#                   server too; exports SOURCE_DATE_EPOCH (the last
#                   commit's unless the caller set it). A build already
#                   made is only brought up to date, so the second package
#                   compiles nothing.
package_build() {
    "$top/scripts/install-deps" --package
    SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$top/scripts/source-date-epoch")}
    export SOURCE_DATE_EPOCH
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # dpkg-buildflags maps the directory it runs in to "." in what the
    # compiler records (reproducible=+fixfilepath): run it at the top of the
    # sources.
    local cppflags cxxflags ldflags
    cppflags=$(cd "$top" && dpkg-buildflags --get CPPFLAGS)
    cxxflags=$(cd "$top" && dpkg-buildflags --get CXXFLAGS)
    ldflags=$(cd "$top" && dpkg-buildflags --get LDFLAGS)
    "$top/scripts/build" package -DCMAKE_BUILD_TYPE=Release -DVK_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_INSTALL_BINDIR=games -DVK_BOARD=ON \
        "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
}
