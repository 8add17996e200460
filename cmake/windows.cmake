# The Windows program, cross-built with mingw-w64 (scripts/build-windows):
# one .exe that needs nothing beside it, started like any other Windows
# program (no console window of its own), with the gun sprite as its icon
# and a version resource.

# SDL2's static build names its target SDL2::SDL2-static.
if(TARGET SDL2::SDL2-static AND NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

# mingw-w64's <time.h> offers localtime_r when asked for the POSIX
# thread-safe functions.
target_compile_definitions(vk_sdl PRIVATE _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

set(VK_WINDOWS_ICON "" CACHE FILEPATH "The program's .ico, drawn by windows_icon (scripts/build-windows)")
if(NOT EXISTS "${VK_WINDOWS_ICON}")
  message(FATAL_ERROR "VK_WINDOWS_ICON must name the .ico drawn by the windows_icon tool: use scripts/build-windows")
endif()
enable_language(RC)
set(VK_WINDOWS_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/tools/vindkampen.manifest")
# The version resource's four numbers, from the project's version (1.0 is
# 1,0,0,0).
set(VK_RC_VERSION)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND VK_RC_VERSION "${number}")
endforeach()
list(JOIN VK_RC_VERSION "," VK_RC_VERSION)
set(VK_RC "${CMAKE_CURRENT_BINARY_DIR}/generated/vindkampen.rc")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/tools/vindkampen.rc.in" "${VK_RC}" @ONLY)
set_property(SOURCE "${VK_RC}" APPEND PROPERTY OBJECT_DEPENDS "${VK_WINDOWS_ICON}" "${VK_WINDOWS_MANIFEST}")
target_sources(vindkampen PRIVATE "${VK_RC}")

# A GUI program: started from Explorer it opens no console window. The C and
# C++ runtimes, winpthreads, SDL2 and libpng are all linked in; -s leaves
# the debugging symbols out of the shipped file.
set_target_properties(vindkampen PROPERTIES WIN32_EXECUTABLE ON)
# The linker writes no time into the program's header, so that the same
# sources give the same .exe.
target_link_options(vindkampen PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>
                    -Wl,--no-insert-timestamp)

# The Windows side's own tests, run under Wine.
option(VK_WINDOWS_TESTS "Build the Windows side's unit tests (GoogleTest from source)" OFF)
if(VK_WINDOWS_TESTS)
  add_subdirectory(tests/windows)
endif()
