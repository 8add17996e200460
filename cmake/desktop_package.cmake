# What an installation puts on a desktop beside the game and its launcher:
# the icon at the icon themes' sizes, the AppStream data that software
# centres show, the replay files' type, the manual page, and the package's
# copyright and changelog;
# and the Debian package of it all (CPack), which scripts/package builds.
# A desktop of the freedesktop.org kind, that is: not on Windows or macOS.
if(WIN32 OR APPLE)
  return()
endif()
include(GNUInstallDirs)

include("${CMAKE_CURRENT_LIST_DIR}/package_names.cmake")
set(VK_PICTURES_URL "https://vindkampen.example/docs/pictures" CACHE STRING
    "Where the README's pictures (docs/pictures/) are published, for the AppStream screenshots")
set(VK_APPSTREAM_ID "example.vindkampen.vindkampen" CACHE STRING
    "The AppStream id: the home page's domain reversed, then the game")

find_program(VK_GZIP gzip REQUIRED)
set(VK_DESKTOP_FILES)
# Compressed as Debian wants them: gzip -9, with no name or time inside, so
# that the same sources give the same bytes.
function(vk_gzip from to)
  add_custom_command(OUTPUT "${to}" COMMAND sh -c "\"${VK_GZIP}\" -9n < \"${from}\" > \"${to}\""
                     DEPENDS "${from}" VERBATIM)
  set(VK_DESKTOP_FILES ${VK_DESKTOP_FILES} "${to}" PARENT_SCOPE)
endfunction()

# The gun, drawn by the game's own code, at each size an icon theme asks for.
foreach(size 16 32 48 64 128 256)
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/vindkampen.png")
  add_custom_command(OUTPUT "${icon}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}"
                     COMMAND make_icon "${icon}" ${size} DEPENDS make_icon)
  list(APPEND VK_DESKTOP_FILES "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# The release's date, written once in CHANGELOG.md's entry for this version.
include("${CMAKE_CURRENT_LIST_DIR}/changelog.cmake")
vk_changelog_entry("${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_VERSION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md")

set(VERSION ${PROJECT_VERSION})
set(BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(MAINTAINER "${VK_MAINTAINER}")
set(gen "${CMAKE_CURRENT_BINARY_DIR}/packaging")
configure_file(packaging/vindkampen.6 "${gen}/vindkampen.6" @ONLY)
configure_file(packaging/changelog "${gen}/changelog" @ONLY)
configure_file(packaging/vindkampen.metainfo.xml "${gen}/${VK_APPSTREAM_ID}.metainfo.xml" @ONLY)
configure_file(packaging/copyright "${gen}/copyright" @ONLY)
vk_gzip("${gen}/vindkampen.6" "${gen}/vindkampen.6.gz")
vk_gzip("${gen}/changelog" "${gen}/changelog.gz")
# The launcher's manual is the game's.
file(WRITE "${gen}/vindkampen-launch.6" ".so man6/vindkampen.6\n")
vk_gzip("${gen}/vindkampen-launch.6" "${gen}/vindkampen-launch.6.gz")
add_custom_target(desktop_files ALL DEPENDS ${VK_DESKTOP_FILES})

install(FILES "${gen}/vindkampen.6.gz" "${gen}/vindkampen-launch.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${gen}/${VK_APPSTREAM_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${gen}/copyright" "${gen}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The replay files' type, so that a file manager opens them with the game
# (the desktop entry names the type).
install(FILES packaging/vindkampen-replay.xml DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" RENAME vindkampen.xml)

# The Debian package. Its dependencies are the libraries the game really
# links, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vindkampen)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The VINDKAMPEN developers")
set(CPACK_PACKAGE_CONTACT "${VK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack indents the long description itself and turns an empty line into
# the paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "shoot down the bombers before they reach Strängnäs
It is 1998. Russia has sent planes to drop atom bombs on Strängnäs, the
capital, and you are called up to shoot down as many of them as you can.

VINDKAMPEN is a small single-player arcade game in a 640 x 480, 16-colour
window. One enemy plane wanders over the playfield and drops a bomb
whenever it is above your gun; a game lasts one minute, and the best count
is kept as the hiscore. Played with the keyboard or a gamepad.")
include(CPack)
