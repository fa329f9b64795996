# SPDX-License-Identifier: MIT
# Run by CPack on the staged files, after stripping: strip keeps the .comment section (the
# compilers' version strings), which an installed program has no use for.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KWELP_XCONFIG_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()
