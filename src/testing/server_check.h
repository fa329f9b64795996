// SPDX-License-Identifier: MIT
// Test support: what the real X server makes of a file before and after the tool's edits.
#ifndef KWELP_XCONFIG_TESTING_SERVER_CHECK_H_
#define KWELP_XCONFIG_TESTING_SERVER_CHECK_H_

#include <string>
#include <vector>

#include "testing/x_server.h"

// The server's view of one file, of the add (or create) mode's output and of the remove mode's
// output of that, with every way in which they fall short.
struct EditCheck {
  ServerRun original;
  ServerRun added;
  ServerRun removed;
  std::vector<std::string> failures;
};

// Runs the built tool in the add mode on `original`, then in the remove mode on its output, and
// the server on all three files. Wherever the server accepted `original`:
// - it accepts both outputs;
// - on the add mode's output it takes the tool's device with the tool's driver from a
//   ServerLayout, and neither a device that asks for the retired driver nor any device that did
//   so in `original`;
// - on the remove mode's output it uses the layout and takes the devices it did on `original`.
EditCheck checkAddAndRemove(const std::string& original);

// The same for the create mode: its file stands for the add mode's output, and `original` is a
// machine without a configuration file (an empty one).
EditCheck checkCreateAndRemove();

#endif  // KWELP_XCONFIG_TESTING_SERVER_CHECK_H_
