# Run by CPack on the staged files: Debian ships manual pages compressed, with no time stamp in
# the gzip header so that the package's bytes depend only on its contents.
file(GLOB_RECURSE manPages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(manPage IN LISTS manPages)
  execute_process(COMMAND gzip -9n "${manPage}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${manPage}")
  endif()
endforeach()
