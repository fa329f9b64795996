# SPDX-License-Identifier: MIT
# The Debian package, built from the install rules with `cpack -G DEB` in the build directory.

set(KWELP_XCONFIG_MAINTAINER "kwelp-xconfig maintainers <kwelp-xconfig@example.org>"
    CACHE STRING "Name and e-mail address written as the Debian package's maintainer")

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "switch the touchpad in an xorg.conf to the kwelp driver and back")
# One paragraph; CPack indents it as the control file's extended description.
set(CPACK_PACKAGE_DESCRIPTION
    "kwelp-xconfig edits an X server configuration file (xorg.conf) so that the
touchpad is driven by the kwelp input driver: it comments out the InputDevice
sections that use the korrindal driver, appends a kwelp InputDevice section
and points the ServerLayout at it. Every change carries a mark, so that
'kwelp-xconfig -r' takes all of them back out; '-c' writes a new file. Lines
it does not change are written back byte for byte, and a replaced file is
swapped in whole, never truncated in place.")
set(CPACK_STRIP_FILES ON)
# CPack runs these on the staged files, after stripping; they find objcopy through this variable.
set(CPACK_KWELP_XCONFIG_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS
    "${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/remove_comment_section.cmake")

set(CPACK_DEBIAN_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KWELP_XCONFIG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "admin")
# Depends is computed from the installed binary by dpkg-shlibdeps (Debian's dpkg-dev package).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
