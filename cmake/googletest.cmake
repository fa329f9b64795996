# SPDX-License-Identifier: MIT
# GoogleTest for the test binaries: the installed package where there is one (Debian's
# libgtest-dev), else built here, with this build's flags, from the sources that Debian's
# googletest package installs for that purpose.

set(KWELP_XCONFIG_GOOGLETEST_SOURCES "/usr/src/googletest"
    CACHE PATH "GoogleTest's sources, built when no installed GoogleTest is found")

find_package(GTest QUIET)
if(GTest_FOUND)
  message(STATUS "GoogleTest: the installed package")
elseif(EXISTS "${KWELP_XCONFIG_GOOGLETEST_SOURCES}/CMakeLists.txt")
  message(STATUS "GoogleTest: built from ${KWELP_XCONFIG_GOOGLETEST_SOURCES}")
  # Only the test library: no mocking library and no install rules of its own.
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory("${KWELP_XCONFIG_GOOGLETEST_SOURCES}" "${CMAKE_BINARY_DIR}/googletest"
                   EXCLUDE_FROM_ALL)
  # Its warnings are not this project's to fix.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
else()
  message(FATAL_ERROR
    "The tests need GoogleTest, found neither installed nor as sources in "
    "${KWELP_XCONFIG_GOOGLETEST_SOURCES}. Install it (Debian: apt-get install googletest), "
    "or configure with -DBUILD_TESTING=OFF to build the tool alone.")
endif()
