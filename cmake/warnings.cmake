# SPDX-License-Identifier: MIT
# The compiler warnings this project's own code is built with, stated once beside the hardening
# flags (cmake/hardening.cmake). Those apply to every target; these only to the targets that link
# this interface target, which all of ours do, so that code built here from elsewhere (GoogleTest
# from its sources) keeps its own warnings and stays out of CMAKE_COMPILE_WARNING_AS_ERROR.
add_library(kwelp_xconfig_warnings INTERFACE)
target_compile_options(kwelp_xconfig_warnings INTERFACE -Wall -Wextra -Wpedantic)
