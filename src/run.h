// SPDX-License-Identifier: MIT
// The tool's whole run: command line, input, edit, output, and what is reported.
#ifndef KWELP_XCONFIG_RUN_H_
#define KWELP_XCONFIG_RUN_H_

// Runs the tool and returns its exit status: 0 on success and for the help text, 1 on any
// failure, 2 for a command line it does not take. Failures and usage errors are reported as one
// line on standard error.
int run(int argc, char** argv);

#endif  // KWELP_XCONFIG_RUN_H_
