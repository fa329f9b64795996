# SPDX-License-Identifier: MIT
# Checks that every place that states the version states the project's: the Debian changelog's
# newest entry, the Ansible collection, the README's --version row, the manual page, and the RPM
# build recipe's Version and newest changelog entry. Run as a test:
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<source tree> -P check_versions.cmake
if(NOT VERSION OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P check_versions.cmake")
endif()
string(REPLACE "." "\\." versionPattern "${VERSION}")

# Each place: the file, the pattern of the first line that states a version, and what that line
# must say, separated by @.
set(places
  "debian/changelog@^kwelp-xconfig \\(@^kwelp-xconfig \\(${versionPattern}\\) "
  "ansible/galaxy.yml@^version:@^version: ${versionPattern}$"
  "README.md@^[|] `kwelp-xconfig --version` [|]@[(]`kwelp-xconfig ${versionPattern}`[)]"
  "doc/kwelp-xconfig.1@\"kwelp.-xconfig [0-9]@\"kwelp.-xconfig ${versionPattern}\"")
# The RPM build recipe: its Version, and its newest changelog entry.
list(APPEND places
  "packaging/rpm/kwelp-xconfig.rpmbuild@^Version:@^Version: +${versionPattern}$"
  "packaging/rpm/kwelp-xconfig.rpmbuild@^[*] @ - ${versionPattern}-[0-9]+$")
set(failures 0)
foreach(place IN LISTS places)
  string(REPLACE "@" ";" parts "${place}")
  list(GET parts 0 file)
  list(GET parts 1 linePattern)
  list(GET parts 2 expected)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${linePattern}")
  list(LENGTH lines count)
  if(count EQUAL 0)
    message(SEND_ERROR "${file}: no line states the version")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  list(GET lines 0 line)
  if(NOT line MATCHES "${expected}")
    message(SEND_ERROR "${file}: \"${line}\" does not state version ${VERSION}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "places that state another version than ${VERSION}: ${failures}")
endif()
message(STATUS "Every place states version ${VERSION}")
