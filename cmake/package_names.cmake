# Who makes the Debian packages and where the game lives: the game's package
# (cmake/desktop_package.cmake) and the hall of fame's server's
# (cmake/board_package.cmake) name both.
include_guard(GLOBAL)
set(VK_HOMEPAGE "https://vindkampen.example/" CACHE STRING
    "The game's home page, named by the packages and the AppStream data")
set(VK_MAINTAINER "The VINDKAMPEN developers <vindkampen@users.noreply.example>" CACHE STRING
    "Who maintains the packages: the Debian Maintainer field")
