# The changelog's entry for a version: CHANGELOG.md's section headed
# "## VERSION - YYYY-MM-DD". The release date is written there once; the
# AppStream data and the Debian changelog take it from there, and
# scripts/release takes the entry's text as the release's notes.
#
# Included: vk_changelog_entry(FILE VERSION) sets VK_RELEASE_DATE
# (2026-12-21), VK_RELEASE_DATE_RFC2822 (Mon, 21 Dec 2026 00:00:00 +0000)
# and VK_RELEASE_NOTES (the entry's text, without its heading).
# As a script, it writes the notes of one version:
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.0 -DOUT=notes.md -P cmake/changelog.cmake

function(vk_changelog_entry file version)
  file(READ "${file}" text)
  string(REPLACE "." "\\." version_re "${version}")
  set(heading_re "\n## ${version_re} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\n")
  string(REGEX MATCH "${heading_re}" heading "\n${text}")
  if(NOT heading)
    message(FATAL_ERROR "${file} has no entry \"## ${version} - YYYY-MM-DD\" for the version in CMakeLists.txt")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
    message(FATAL_ERROR "${file}: ${year}-${month}-${day} is no date")
  endif()

  # The entry runs from its heading to the next entry's, or to the end.
  string(FIND "\n${text}" "${heading}" start)
  string(LENGTH "${heading}" length)
  math(EXPR start "${start} + ${length} - 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(next GREATER -1)
    string(SUBSTRING "${rest}" 0 ${next} rest)
  endif()
  string(STRIP "${rest}" notes)

  # The day of the week (0 is Sunday), for the Debian changelog's date.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month}")  # "08" and "09" are no octal numbers here
  math(EXPR d "${day}")
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} offset)
  set(y ${year})
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${i} month_name)

  set(VK_RELEASE_DATE "${year}-${month}-${day}" PARENT_SCOPE)
  set(VK_RELEASE_DATE_RFC2822 "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
  set(VK_RELEASE_NOTES "${notes}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT CHANGELOG OR NOT VERSION OR NOT OUT)
    message(FATAL_ERROR "usage: cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.0 -DOUT=notes.md -P changelog.cmake")
  endif()
  vk_changelog_entry("${CHANGELOG}" "${VERSION}")
  file(WRITE "${OUT}" "# VINDKAMPEN ${VERSION} - ${VK_RELEASE_DATE}\n\n${VK_RELEASE_NOTES}\n")
endif()
