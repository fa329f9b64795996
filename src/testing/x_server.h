// SPDX-License-Identifier: MIT
// Test support: runs the real X server headless on a configuration file and reads its log.
#ifndef KWELP_XCONFIG_TESTING_X_SERVER_H_
#define KWELP_XCONFIG_TESTING_X_SERVER_H_

#include <iosfwd>
#include <string>
#include <vector>

// An input device that the server took from the layout it used: it set the device up with the
// module its Driver line names. When that module is missing, the server says so in a "Failed to
// load module" line and sets the device up with a fallback driver; `driver` is still the module
// the file asked for, in lower case as the server loads it.
struct TakenDevice {
  std::string identifier;
  std::string driver;

  bool operator==(const TakenDevice&) const = default;
};

// Shows a device in test failures as its identifier and driver.
void PrintTo(const TakenDevice& device, std::ostream* out);

// What the server did with one device node that it added through udev (hotplugged).
struct HotplugNode {
  std::string node;  // Its path, as "/dev/input/event7".
  // The server passed the node over because hotplugging is off (the AutoAddDevices option).
  bool hotplugOff = false;
  // The InputClass section whose Ignore option made the server pass the node over; the server
  // decides that before it applies any class. Empty when the node was not ignored.
  std::string ignoredBy;
  // The InputClass sections applied to the node, in the order the server applied them.
  std::vector<std::string> classes;
  // The driver the server chose: the module the classes named, also when it is missing (the
  // server then falls back to another, which does not count), or the one it used.
  std::string driver;

  bool operator==(const HotplugNode&) const = default;
};

// Shows a node in test failures and records: ignored, by which class, or its driver and classes.
std::string describe(const HotplugNode& node);
void PrintTo(const HotplugNode& node, std::ostream* out);

// The seat the server runs for, so that it takes no virtual terminal and none of the machine's
// own input devices, only those tagged for it.
inline constexpr char kTestSeat[] = "seat-kwelp-test";

// What the server made of one configuration file.
struct ServerRun {
  // The server read the file, set up its screen and input devices and announced its display.
  bool accepted = false;
  // The ServerLayout section the server used; empty when it built a layout of its own.
  std::string layout;
  // The devices the server took from the layout, in the order it set them up.
  std::vector<TakenDevice> devices;
  // The nodes the server hotplugged, in the order it added them.
  std::vector<HotplugNode> hotplugged;
  // The log lines that report errors, for failure messages.
  std::string errors;
};

// Why the server cannot be run here (the reason names what is missing), or empty when it can.
std::string xServerUnavailable();

// The input devices the server finds beside those of the file: none, or the emulated touchpad
// (emulated_touchpad.h) with the packaged snippets of a system that gives it to korrindal.
enum class ServerInput { kNone, kEmulatedTouchpad };

// Runs the server on `config` and ends it once it has announced its display, or after ten
// seconds at most. The graphics drivers are replaced by the headless "dummy" driver (see
// withDummyGraphics), so the file is judged on everything but its graphics hardware.
ServerRun runXServer(const std::string& config, ServerInput input = ServerInput::kNone);

// A copy of `config` in which every Device section uses the "dummy" driver, with every line at
// its own line number, so that the server's "Parse error on line N" still points into `config`.
// `hasDevice` tells whether the file holds a Device section at all.
std::string withDummyGraphics(const std::string& config, bool& hasDevice);

// Reads the layout, the taken devices, the hotplugged nodes and the error lines out of a server
// log.
ServerRun readServerLog(const std::string& log);

#endif  // KWELP_XCONFIG_TESTING_X_SERVER_H_
