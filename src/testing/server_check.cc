// SPDX-License-Identifier: MIT
// Test support: what the real X server makes of a file before and after the tool's edits.
#include "testing/server_check.h"

#include <algorithm>

#include "config/server_names.h"
#include "config/vocabulary.h"
#include "testing/end_to_end.h"
#include "text/text_util.h"

namespace {

// Holds the server's record of an original file against its records of the tool's two outputs and
// collects shortfalls as sentences. check() runs the tool and the server, fills an EditCheck and
// passes it to checkAdded() and checkRemoved(), which append to its failures and so need the runs
// in place first. The added run is measured against expectations derived from the original run,
// the removed run against the original run itself.
std::string describe(const std::vector<TakenDevice>& devices) {
  if (devices.empty()) {
    return "no device";
  }
  std::string text;
  for (const TakenDevice& device : devices) {
    text += (text.empty() ? "" : ", ") + device.identifier + " (" + device.driver + ")";
  }
  return text;
}

std::string describeLayout(const std::string& layout) {
  return layout.empty() ? "a layout of its own" : "ServerLayout \"" + layout + "\"";
}

std::string describe(const std::vector<HotplugNode>& nodes) {
  if (nodes.empty()) {
    return "no node hotplugged";
  }
  std::string text;
  for (const HotplugNode& node : nodes) {
    text += (text.empty() ? "" : "; ") + describe(node);
  }
  return text;
}

// Looks at the original run too, because a device may come back under another driver: if "Pad" was
// taken with the retired driver before and is now taken with "evdev", it still counts as retired.
bool retired(const TakenDevice& device, const std::vector<TakenDevice>& original) {
  if (sameName(device.driver, kRetiredDriverName)) {
    return true;
  }
  return std::any_of(original.begin(), original.end(), [&](const TakenDevice& before) {
    return sameName(before.driver, kRetiredDriverName) &&
           sameName(before.identifier, device.identifier);
  });
}

void checkAdded(EditCheck& check) {
  const ServerRun& added = check.added;
  if (!added.accepted) {
    check.failures.push_back("the server refused the add mode's output:\n" + added.errors);
    // A refused run ends the comparison, so the refusal is reported alone. The checks below do not
    // return, and one run can add several failures.
    return;
  }
  if (added.layout.empty()) {
    check.failures.push_back("on the add mode's output the server used no ServerLayout section");
  }
  const TakenDevice tools{kDriverIdentifier, kDriverName};
  if (std::find(added.devices.begin(), added.devices.end(), tools) == added.devices.end()) {
    check.failures.push_back("on the add mode's output the server did not take " +
                             tools.identifier + " with driver " + tools.driver + "; it took " +
                             describe(added.devices));
  }
  for (const TakenDevice& device : added.devices) {
    if (retired(device, check.original.devices)) {
      check.failures.push_back(
          "on the add mode's output the server still took the retired device " +
          describe({device}));
    }
  }
  // The expected list is derived from the original run: the same nodes in the same order, each
  // ignored by the tool's class, with no driver and no applied classes.
  std::vector<HotplugNode> ignored;
  for (const HotplugNode& node : check.original.hotplugged) {
    // Where hotplugging is off, the server adds no node and needs no class to ignore it.
    ignored.push_back(node.hotplugOff ? node
                                      : HotplugNode{node.node, false, kClassIdentifier, {}, ""});
  }
  // The lists are compared whole, so a node that is missing, extra or out of order fails as well
  // as one treated differently.
  if (added.hotplugged != ignored) {
    check.failures.push_back("on the add mode's output the server did with the nodes: " +
                             describe(added.hotplugged) + "; expected: " + describe(ignored));
  }
}

// When the remove mode gave back the same bytes, check() has copied the original run into
// `removed`, so these comparisons can tell something new just when the bytes differ.
void checkRemoved(EditCheck& check) {
  const ServerRun& removed = check.removed;
  if (!removed.accepted) {
    check.failures.push_back("the server refused the remove mode's output:\n" + removed.errors);
    return;
  }
  if (removed.layout != check.original.layout) {
    check.failures.push_back("on the remove mode's output the server used " +
                             describeLayout(removed.layout) + ", on the original " +
                             describeLayout(check.original.layout));
  }
  if (removed.devices != check.original.devices) {
    check.failures.push_back("on the remove mode's output the server took " +
                             describe(removed.devices) + ", on the original " +
                             describe(check.original.devices));
  }
  if (removed.hotplugged != check.original.hotplugged) {
    check.failures.push_back("on the remove mode's output the server did with the nodes: " +
                             describe(removed.hotplugged) +
                             "; on the original: " + describe(check.original.hotplugged));
  }
}

// `addArgs` must make the tool write added.conf in the temporary directory, since the remove mode
// and the server both read that name.
EditCheck check(const std::string& original, const std::vector<std::string>& addArgs,
                ServerInput input) {
  EditCheck check;
  check.original = runXServer(original, input);
  ScopedTempDir dir;
  dir.writeFile("original.conf", original);
  const ToolResult add = runTool(dir.path(), addArgs);
  if (add.status != 0) {
    check.failures.push_back("the add mode ended with status " + std::to_string(add.status) + ": " +
                             add.err);
    // From here on `added` and `removed` keep their default values, so a caller has to read
    // `failures` before making anything of them.
    return check;
  }
  // The remove mode runs before the server sees either output, so a tool failure ends the check
  // without those server starts.
  const ToolResult remove = runTool(dir.path(), {"-r", "added.conf", "removed.conf"});
  if (remove.status != 0) {
    check.failures.push_back("the remove mode ended with status " + std::to_string(remove.status) +
                             ": " + remove.err);
    return check;
  }

  check.added = runXServer(dir.readFile("added.conf"), input);
  const std::string removed = dir.readFile("removed.conf");
  if (removed == original) {
    check.removed = check.original;  // The same bytes: the server makes the same of them.
  } else {
    // Recorded ahead of the test on `accepted` below, so a byte difference counts even for an
    // original the server refuses.
    check.failures.push_back("the remove mode's output is not the original byte for byte");
    check.removed = runXServer(removed, input);
  }
  // A file the server refuses already says nothing about the edits.
  if (check.original.accepted) {
    checkAdded(check);
    checkRemoved(check);
  }
  return check;
}

}  // namespace

EditCheck checkAddAndRemove(const std::string& original, ServerInput input) {
  return check(original, {"original.conf", "added.conf"}, input);
}

// The arguments leave out original.conf, which is written but not named to the tool. As `original`
// is "", the remove mode has to give back an empty file.
EditCheck checkCreateAndRemove(ServerInput input) { return check("", {"-c", "added.conf"}, input); }

std::string describe(const ServerRun& run) {
  if (!run.accepted) {
    return "refused:\n" + run.errors;
  }
  return describeLayout(run.layout) + "; devices: " + describe(run.devices) +
         "; nodes: " + describe(run.hotplugged);
}
