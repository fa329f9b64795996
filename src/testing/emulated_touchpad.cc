// SPDX-License-Identifier: MIT
// Test support: a touchpad that the X server finds through udev as it would on a real machine.
//
// umockdev-run gives the server a made-up sysfs and udev in which the touchpad's two nodes exist.
// Two things it does not emulate are read from /run/udev by the server's udev library: the tag
// of the server's seat, without which the server, run for that seat, passes a node over, and
// the node's udev database entry, without which the generic input driver waits about two seconds
// for each node. So the command mounts a tmpfs on /run in a private mount namespace and puts both
// there, and bind-mounts the project's snippets over the system's packaged ones, read-only.
#include "testing/emulated_touchpad.h"

#include <fstream>
#include <string_view>

#include "testing/end_to_end.h"
#include "testing/x_server.h"
#include "text/text_util.h"

namespace fs = std::filesystem;

namespace {

// One node of the touchpad: input major 13, eventN at minor 64 + N, mouseN at minor 32 + N.
struct Node {
  const char* name;
  int minor;
};
constexpr Node kNodes[] = {{"event7", 71}, {"mouse1", 33}};
constexpr char kDevicePath[] = "/devices/platform/kwelp-test/input/input77";
constexpr char kTouchpadName[] = "kwelp test touchpad";

constexpr char kPackagedSnippets[] = "/usr/share/X11/xorg.conf.d";
constexpr char kTestSnippets[] = KWELP_XCONFIG_TEST_SNIPPETS;

// Run by unshare in the new mount namespace, with the scratch directory, the test's snippets,
// the directory they go over, the announce file and then the server's command line as its
// arguments. umockdev-run passes no inherited descriptor on, so the shell it starts opens the
// announce file as descriptor 3 (kEmulatedAnnounceDescriptor) for the server's -displayfd.
constexpr char kNamespaceScript[] =
    "set -e\n"
    "dir=$1 snippets=$2 packaged=$3 announce=$4\n"
    "shift 4\n"
    "mount -t tmpfs -o mode=755 kwelp-test /run\n"
    "cp -R \"$dir/udev\" /run/udev\n"
    "mount --bind -o ro \"$snippets\" \"$packaged\"\n"
    "exec umockdev-run -d \"$dir/touchpad.umockdev\" -- "
    "/bin/sh -c 'exec 3>\"$0\" && exec \"$@\"' \"$announce\" \"$@\"\n";

std::string deviceNumber(const Node& node) { return "13:" + std::to_string(node.minor); }

// The udev properties of a node, one "KEY=value" a line.
std::string properties(const Node& node) {
  return std::string("DEVNAME=/dev/input/") + node.name +
         "\n"
         "ID_INPUT=1\n"
         "ID_INPUT_TOUCHPAD=1\n"
         "ID_SEAT=" +
         kTestSeat +
         "\n"
         "MAJOR=13\n"
         "MINOR=" +
         std::to_string(node.minor) +
         "\n"
         "SUBSYSTEM=input\n";
}

// Each line of `lines` with `prefix` in front.
std::string prefixed(std::string_view prefix, const std::string& lines) {
  std::string text;
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    text += std::string(prefix) + lines.substr(start, end - start + 1);
    start = end + 1;
  }
  return text;
}

// umockdev-record's text format: a paragraph for each device, the parent first. umockdev-run
// refuses a device without SUBSYSTEM, and the server never sees a node without its dev attribute.
std::string description() {
  std::string text = std::string("P: ") + kDevicePath + "\nE: NAME=\"" + kTouchpadName +
                     "\"\nE: SUBSYSTEM=input\nA: name=" + kTouchpadName + "\n";
  for (const Node& node : kNodes) {
    text += std::string("\nP: ") + kDevicePath + "/" + node.name + "\nN: input/" + node.name +
            "\n" + prefixed("E: ", properties(node)) + "A: dev=" + deviceNumber(node) + "\n";
  }
  return text;
}

// A udev database entry: initialised, the properties, the seat as tag and current tag, and the
// database version.
std::string databaseEntry(const Node& node) {
  return "I:1\n" + prefixed("E:", properties(node)) + "G:" + kTestSeat + "\nQ:" + kTestSeat +
         "\nV:1\n";
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

const std::vector<std::string> kTouchpadNodes = {"/dev/input/event7", "/dev/input/mouse1"};

std::string touchpadUnavailable() {
  static const std::string reason = [] {
    ScopedTempDir dir;
    const fs::path announce = dir.path() / "announce";
    const ToolResult probe =
        runCommand(dir.path(), withEmulatedTouchpad(dir.path(), announce, {"true"}));
    if (probe.status == 0) {
      return std::string();
    }
    const std::string errors = trim(probe.err, " \t\r\n");
    return "the touchpad cannot be emulated here (status " + std::to_string(probe.status) +
           (errors.empty() ? "" : ": " + errors) +
           "); it needs umockdev and root, for a mount namespace of its own";
  }();
  return reason;
}

std::vector<std::string> withEmulatedTouchpad(const fs::path& dir, const fs::path& announce,
                                              const std::vector<std::string>& server) {
  writeText(dir / "touchpad.umockdev", description());
  const fs::path udev = dir / "udev";
  fs::create_directories(udev / "tags" / kTestSeat);
  fs::create_directories(udev / "data");
  for (const Node& node : kNodes) {
    writeText(udev / "tags" / kTestSeat / ("c" + deviceNumber(node)), "");
    writeText(udev / "data" / ("c" + deviceNumber(node)), databaseEntry(node));
  }
  std::vector<std::string> command = {
      "unshare",    "--mount",     "--propagation",   "private",
      "/bin/sh",    "-c",          kNamespaceScript,  "sh",
      dir.string(), kTestSnippets, kPackagedSnippets, announce.string()};
  command.insert(command.end(), server.begin(), server.end());
  return command;
}
