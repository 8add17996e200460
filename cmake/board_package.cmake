# What an installation of the hall of fame's server holds beside its
# program: the systemd unit, its settings in /etc/default, the manual page,
# the copyright and changelog; all in the CMake component "board", which
# the game's own install and package leave out. And the Debian package of
# that component: CPackBoardConfig.cmake in the build directory, which
# scripts/package-board hands to cpack, so that the server's package comes
# from the build the game's package was made in.
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/package_names.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/changelog.cmake")
vk_changelog_entry("${CMAKE_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_VERSION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/CHANGELOG.md")

# A server is no game: its program goes to bin/ even where the game's goes
# to games/ (the Debian package's build).
set(VK_BOARD_BINDIR bin CACHE STRING "Where the hall of fame's server is installed, under the prefix")
# For the package (prefix /usr) the unit goes where Debian 12's own
# packages put theirs, /lib/systemd/system, and the settings to
# /etc/default; an install elsewhere keeps both under its prefix (relative,
# so that cmake --install --prefix moves them too).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VK_BOARD_UNITDIR /lib/systemd/system)
  set(VK_BOARD_DEFAULTDIR /etc/default)
else()
  set(VK_BOARD_UNITDIR lib/systemd/system)
  set(VK_BOARD_DEFAULTDIR "${CMAKE_INSTALL_SYSCONFDIR}/default")
endif()
set(VK_BOARD_BINARY "${CMAKE_INSTALL_PREFIX}/${VK_BOARD_BINDIR}/vindkampen-board")
# The unit's directory as the manual page names it, and the settings' file
# as the unit reads it.
get_filename_component(VK_BOARD_UNITDIR_FULL "${VK_BOARD_UNITDIR}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
get_filename_component(VK_BOARD_SETTINGS "${VK_BOARD_DEFAULTDIR}/vindkampen-board" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")

set(VERSION ${PROJECT_VERSION})
set(MAINTAINER "${VK_MAINTAINER}")
set(gen "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(src "${CMAKE_SOURCE_DIR}/packaging/board")
configure_file("${src}/vindkampen-board.service" "${gen}/vindkampen-board.service" @ONLY)
configure_file("${src}/vindkampen-board.8" "${gen}/vindkampen-board.8" @ONLY)
configure_file("${src}/changelog" "${gen}/changelog" @ONLY)
configure_file("${src}/copyright" "${gen}/copyright" @ONLY)
# Compressed as Debian wants them: gzip -9, with no name or time inside.
find_program(VK_GZIP gzip REQUIRED)
foreach(file vindkampen-board.8 changelog)
  add_custom_command(OUTPUT "${gen}/${file}.gz" COMMAND sh -c "\"${VK_GZIP}\" -9n < \"${gen}/${file}\" > \"${gen}/${file}.gz\""
                     DEPENDS "${gen}/${file}" VERBATIM)
endforeach()
add_custom_target(board_files ALL DEPENDS "${gen}/vindkampen-board.8.gz" "${gen}/changelog.gz")
# Whatever builds the server builds what its install needs.
add_dependencies(vindkampen-board board_files)

install(TARGETS vindkampen-board RUNTIME DESTINATION "${VK_BOARD_BINDIR}" COMPONENT board EXCLUDE_FROM_ALL)
install(FILES "${gen}/vindkampen-board.service" DESTINATION "${VK_BOARD_UNITDIR}" COMPONENT board EXCLUDE_FROM_ALL)
install(FILES "${src}/default" DESTINATION "${VK_BOARD_DEFAULTDIR}" RENAME vindkampen-board
        COMPONENT board EXCLUDE_FROM_ALL)
install(FILES "${gen}/vindkampen-board.8.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8" COMPONENT board EXCLUDE_FROM_ALL)
install(FILES "${gen}/copyright" "${gen}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/vindkampen-board"
        COMPONENT board EXCLUDE_FROM_ALL)

# The Debian package: CPack with only the "board" component, written to
# board-deb/ so that it never lies beside the game's .deb. The /etc and /lib
# destinations are absolute, so CPack installs through DESTDIR. Its
# dependencies are the libraries the server links, as dpkg-shlibdeps finds
# them; the maintainer scripts enable, start and stop the unit as
# debhelper's do.
set(VK_BOARD_DESCRIPTION "hall of fame for VINDKAMPEN that replays every game it is sent
A server for a shared board of VINDKAMPEN counts where no count is taken
on trust: it plays each replay sent to it with the game's own code and
keeps the count the game shot, with the name, the date and the replay, in
SQLite or PostgreSQL. It serves the best of today, of this week and of all
time over HTTP and JSON, to the game's page or anyone, with a health check
and Prometheus metrics.

It runs as an unprivileged, sandboxed systemd service, set up in
/etc/default/vindkampen-board.")
string(REPLACE "\"" "\\\"" VK_BOARD_DESCRIPTION "${VK_BOARD_DESCRIPTION}")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/CPackBoardConfig.cmake" @ONLY CONTENT [=[
# The hall of fame's server's Debian package (cmake/board_package.cmake):
#   cpack --config CPackBoardConfig.cmake
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;vindkampen;board;/")
set(CPACK_PACKAGE_DIRECTORY "@CMAKE_BINARY_DIR@/board-deb")
set(CPACK_PACKAGE_NAME vindkampen-board)
set(CPACK_PACKAGE_VERSION "@PROJECT_VERSION@")
set(CPACK_PACKAGE_FILE_NAME "vindkampen-board-@PROJECT_VERSION@")
set(CPACK_PACKAGE_VENDOR "The VINDKAMPEN developers")
set(CPACK_PACKAGE_CONTACT "@VK_MAINTAINER@")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "@CMAKE_INSTALL_PREFIX@")
set(CPACK_PACKAGING_INSTALL_PREFIX "@CMAKE_INSTALL_PREFIX@")
set(CPACK_STRIP_FILES ON)
set(CPACK_OBJCOPY_EXECUTABLE "@CMAKE_OBJCOPY@")
set(CPACK_OBJDUMP_EXECUTABLE "@CMAKE_OBJDUMP@")
set(CPACK_READELF_EXECUTABLE "@CMAKE_READELF@")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@VK_MAINTAINER@")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "@VK_HOMEPAGE@")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "@VK_BOARD_DESCRIPTION@")
set(CPACK_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "@src@/conffiles;@src@/postinst;@src@/prerm;@src@/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
]=])
