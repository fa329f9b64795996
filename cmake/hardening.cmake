# SPDX-License-Identifier: MIT
# Debian's hardening flags for every target, taken from dpkg-buildflags so that they follow the
# distribution: the stack protector, _FORTIFY_SOURCE, and RELRO with immediate binding (the
# compiler builds position-independent executables by default). Without hardening=+all the linker
# flags carry no immediate binding.
#
# The build type keeps choosing the optimisation and debug levels, so -O and -g are dropped from
# what dpkg-buildflags gives; _FORTIFY_SOURCE needs optimisation, so a Debug build goes without
# it. The sanitizer and fuzz builds go without all of it: their run-time checks catch more, and
# fortified calls would hide some of what they catch.

option(KWELP_XCONFIG_HARDENING "Build with Debian's hardening flags where dpkg-buildflags exists" ON)
if(NOT KWELP_XCONFIG_HARDENING OR KWELP_XCONFIG_SANITIZE OR KWELP_XCONFIG_FUZZ)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (Debian's dpkg-dev): building without hardening flags")
  return()
endif()

set(maintOptions "hardening=+all")
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maintOptions "$ENV{DEB_BUILD_MAINT_OPTIONS} ${maintOptions}")
endif()

# Run in the source directory: the flags map that directory to "." in file names and debug
# information, so that the binary does not depend on where the tree was checked out.
function(kwelp_xconfig_buildflags kind outVar)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env
            "DEB_BUILD_MAINT_OPTIONS=${maintOptions}"
            "${DPKG_BUILDFLAGS}" --get ${kind}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; -DKWELP_XCONFIG_HARDENING=OFF "
                        "builds without the hardening flags")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O|g)")
  set(${outVar} "${flags}" PARENT_SCOPE)
endfunction()

kwelp_xconfig_buildflags(CPPFLAGS preprocessorFlags)
kwelp_xconfig_buildflags(CXXFLAGS compileFlags)
kwelp_xconfig_buildflags(LDFLAGS linkFlags)
foreach(flag IN LISTS preprocessorFlags compileFlags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options("${flag}")
  endif()
endforeach()
add_link_options(${linkFlags})
string(JOIN " " shownFlags ${preprocessorFlags} ${compileFlags} ${linkFlags})
message(STATUS "Hardening flags from dpkg-buildflags: ${shownFlags}")
