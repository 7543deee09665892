# Checks that every file a page of the docs names in backticks exists, so the
# page cannot drift from the tree. A name is looked up from the checkout's
# root, under VorlixDesktop/ (app areas) and as <Package>/<file> of a core
# package (shared/<Package>/Sources/<Package>/<file>).
#   cmake -DROOT=<checkout> -DPAGES="docs/a.md;docs/b.md" -P CheckDocPaths.cmake
set(missing "")
set(count 0)
foreach(page IN LISTS PAGES)
  file(READ "${ROOT}/${page}" text)
  string(REGEX MATCHALL "`[A-Za-z0-9_./-]+\\.(h|cpp|qml|js|md|html|cmake)`" names "${text}")
  list(REMOVE_DUPLICATES names)
  foreach(quoted IN LISTS names)
    string(REGEX REPLACE "`" "" name "${quoted}")
    math(EXPR count "${count} + 1")
    string(REGEX REPLACE "/.*" "" package "${name}")
    string(REGEX REPLACE "^[^/]*/" "" rest "${name}")
    if(NOT EXISTS "${ROOT}/${name}"
        AND NOT EXISTS "${ROOT}/VorlixDesktop/${name}"
        AND NOT EXISTS "${ROOT}/shared/${package}/Sources/${package}/${rest}")
      list(APPEND missing "${page}: ${name}")
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no file names found in ${PAGES}")
endif()
if(missing)
  list(JOIN missing "\n  " lines)
  message(FATAL_ERROR "files named in the docs that do not exist:\n  ${lines}")
endif()
message(STATUS "${count} file names checked")
