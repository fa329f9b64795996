// SPDX-License-Identifier: MIT
// The tool's whole run: command line, input, edit, output, and what is reported.
#ifndef KWELP_XCONFIG_RUN_H_
#define KWELP_XCONFIG_RUN_H_

#include <string>

// Runs the tool and returns its exit status: 0 on success and for the help text, 1 on any
// failure. Failures are reported as one line on standard error.
int run(int argc, char** argv);

// The create mode's work: applies the add edit to an empty document and writes the result to
// `path` as writeConfig does. Returns 0 when the file was written, 1 when it could not be opened
// or written; a regular file at `path` then stays as it was. Reports nothing.
int create(const std::string& path);

#endif  // KWELP_XCONFIG_RUN_H_
