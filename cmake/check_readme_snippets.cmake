# SPDX-License-Identifier: MIT
# Checks that the README shows each maintainer-script snippet whole, as its file holds it, in a
# sh block. Run as a test: cmake -DSOURCE_DIR=<source tree> -P check_readme_snippets.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P check_readme_snippets.cmake")
endif()
file(READ "${SOURCE_DIR}/README.md" readme)
foreach(script postinst prerm postrm)
  file(READ "${SOURCE_DIR}/examples/maintainer-scripts/${script}" text)
  string(FIND "${readme}" "```sh\n${text}```\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "README.md does not show examples/maintainer-scripts/${script} as it is")
  endif()
endforeach()
