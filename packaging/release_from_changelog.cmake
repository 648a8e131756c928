# Reads the release from the latest entry of packaging/debian/changelog,
# whose version must be the project's, and sets
#
#   VEX_PACKAGE_VERSION   the package's version, <project version>-<revision>
#   VEX_DEBIAN_REVISION   the Debian revision alone
#   VEX_RELEASE_DATE      the entry's date, YYYY-MM-DD (for the manual pages)
#
# Editing the changelog reconfigures the build.

set(VEX_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VEX_CHANGELOG})
file(READ ${VEX_CHANGELOG} VEX_CHANGELOG_TEXT)
if(NOT VEX_CHANGELOG_TEXT MATCHES "^vex \\(([^)]+)-([^)-]+)\\) ")
  message(FATAL_ERROR "${VEX_CHANGELOG}: the first line must begin with "
                      "\"vex (<version>-<revision>) \"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${VEX_CHANGELOG}: the latest entry is for ${CMAKE_MATCH_1}, "
                  "the project is ${PROJECT_VERSION}; add an entry")
endif()
set(VEX_PACKAGE_VERSION "${PROJECT_VERSION}-${CMAKE_MATCH_2}")
set(VEX_DEBIAN_REVISION "${CMAKE_MATCH_2}")
if(NOT VEX_CHANGELOG_TEXT MATCHES
   "\n -- [^\n]+>  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "${VEX_CHANGELOG}: the latest entry has no trailer line "
                      "\" -- Name <address>  Mon, 14 Dec 2026 12:00:00 +0000\"")
endif()
set(VEX_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND VEX_MONTHS ${CMAKE_MATCH_2} VEX_MONTH)
math(EXPR VEX_MONTH "${VEX_MONTH} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${CMAKE_MATCH_1}" VEX_DAY_DIGITS)
set(VEX_DAY "${CMAKE_MATCH_1}")
if(VEX_DAY_DIGITS EQUAL 1)
  set(VEX_DAY "0${VEX_DAY}")
endif()
if(VEX_MONTH LESS 10)
  set(VEX_MONTH "0${VEX_MONTH}")
endif()
set(VEX_RELEASE_DATE "${CMAKE_MATCH_3}-${VEX_MONTH}-${VEX_DAY}")
