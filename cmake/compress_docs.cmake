# SPDX-License-Identifier: MIT
# Run by CPack on the staged files: Debian ships manual pages and changelogs compressed, with no
# time stamp in the gzip header so that the package's bytes depend only on its contents.
file(GLOB_RECURSE documents
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
foreach(document IN LISTS documents)
  execute_process(COMMAND gzip -9n "${document}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${document}")
  endif()
endforeach()
