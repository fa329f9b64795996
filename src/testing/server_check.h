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
// the server on all three files with `input`. Wherever the server accepted `original`:
// - it accepts both outputs, and the remove mode's output is `original` byte for byte;
// - on the add mode's output it takes the tool's device with the tool's driver from a
//   ServerLayout, and neither a device that asks for the retired driver nor any device that did
//   so in `original`;
// - on the add mode's output it ignores each node it hotplugged on `original`, by the tool's
//   class, and hotplugs no other (where hotplugging is off, it adds none either time);
// - on the remove mode's output it uses the layout, takes the devices and does with each node
//   what it did on `original`.
EditCheck checkAddAndRemove(const std::string& original, ServerInput input = ServerInput::kNone);

// The same for the create mode: its file stands for the add mode's output, and `original` is a
// machine without a configuration file (an empty one).
EditCheck checkCreateAndRemove(ServerInput input = ServerInput::kNone);

// The records of a run for a reader: the layout, the devices taken and each hotplugged node.
std::string describe(const ServerRun& run);

#endif  // KWELP_XCONFIG_TESTING_SERVER_CHECK_H_
