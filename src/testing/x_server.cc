// SPDX-License-Identifier: MIT
// Test support: runs the real X server headless on a configuration file and reads its log.
//
// The server runs as a second seat (not seat0), so it takes no virtual terminal and ignores the
// machine's own input devices, and it reports its display number on a pipe (-displayfd) once
// its screen and its input devices are set up, the hotplugged ones included. At that point the
// log holds all that matters: the layout the server used and, for each input device, the driver
// it was set up with or the class that made the server ignore it.
#include "testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <thread>

#include "config/server_names.h"
#include "testing/emulated_touchpad.h"
#include "testing/end_to_end.h"
#include "text/text_util.h"

namespace fs = std::filesystem;

namespace {

constexpr char kServerProgram[] = "Xorg";
constexpr char kModuleDir[] = "/usr/lib/xorg/modules";
// The headless graphics driver, and the input driver the server falls back to when the module a
// device names is missing; without the fallback a device with a missing module is not taken.
constexpr char kDummyModule[] = "drivers/dummy_drv.so";
constexpr char kFallbackInputModule[] = "input/libinput_drv.so";

// A run takes ten seconds at most: eight to announce the display, two to end on SIGTERM before
// SIGKILL.
constexpr std::chrono::seconds kAnnounceLimit(8);
constexpr std::chrono::seconds kStopLimit(2);

// Display numbers are tried from a point that depends on the process, so that tests running in
// parallel seldom pick the same one; a number taken by another server anyway is tried again.
constexpr int kFirstDisplay = 100;
constexpr int kDisplaySpread = 800;
constexpr int kDisplayAttempts = 5;
constexpr char kDisplayTaken[] = "Server is already active for display";

// The log line that opens a hotplugged node's lines; the device's name and the node's path follow.
constexpr char kAddingNode[] = "config/udev: Adding input device ";
constexpr char kHotplugOff[] = "AutoAddDevices is off - not adding device";

// The graphics a file without a Device section gets from the configuration directory.
constexpr char kDummyScreen[] =
    "Section \"Device\"\n"
    "\tIdentifier \"kwelp-test-device\"\n"
    "\tDriver \"dummy\"\n"
    "EndSection\n"
    "Section \"Screen\"\n"
    "\tIdentifier \"kwelp-test-screen\"\n"
    "\tDevice \"kwelp-test-device\"\n"
    "EndSection\n";
constexpr char kNoGraphics[] = "# The file under test has its own graphics.\n";
// With the dummy driver's little default video memory, large virtual screens and the modes of
// big monitors find no room; a real card has it.
constexpr char kDummyDriverLine[] = "\tDriver \"dummy\" VideoRam 65536";

std::string findOnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return "";
}

// The words of a configuration line before its comment; a quoted value is one word, without its
// quotes.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> found;
  size_t i = 0;
  while (i < line.size() && line[i] != '#') {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      const size_t close = std::min(line.find('"', i + 1), line.size());
      found.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      const size_t end = std::min(line.find_first_of(" \t\r\"#", i), line.size());
      found.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return found;
}

// Sets `text` to what stands in `line` between `opening` and the next `close`.
bool textAfter(const std::string& line, const std::string& opening, char close, std::string& text) {
  const size_t start = line.find(opening);
  if (start == std::string::npos) {
    return false;
  }
  const size_t from = start + opening.size();
  const size_t end = line.find(close, from);
  if (end == std::string::npos) {
    return false;
  }
  text = line.substr(from, end - from);
  return true;
}

// A line that reports an error; the lines that go on with its text begin with a tab. The log's
// opening legend names "(EE)" too, but without a time stamp.
bool isErrorLine(const std::string& line) {
  if (line.starts_with("Fatal server error")) {
    return true;
  }
  return line.starts_with("[") &&
         (line.find("(EE)") != std::string::npos || line.find("Parse error") != std::string::npos ||
          line.find("Data incomplete") != std::string::npos);
}

int freeDisplay(int after) {
  for (int display = after + 1; display < kFirstDisplay + 2 * kDisplaySpread; ++display) {
    if (!fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) {
      return display;
    }
  }
  return -1;
}

// Ends the server and whatever runs it: they share the process group the child started.
void stop(pid_t pid) {
  kill(-pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Where the server announces its display: a pipe whose writing end it inherits, or, for a server
// run under the emulation, which passes no descriptor on, a FIFO that a shell opens for it.
struct Announce {
  int read = -1;
  int write = -1;  // Inherited by the server; -1 for the FIFO.
};

bool openAnnounce(ServerInput input, const fs::path& fifo, Announce& announce) {
  if (input == ServerInput::kNone) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      return false;
    }
    announce = {ends[0], ends[1]};
    return true;
  }
  // Opened without waiting for a writer, so that the shell's open for writing does not wait
  // either; until a writer has come and gone, poll reports nothing.
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    return false;
  }
  announce.read = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return announce.read >= 0;
}

// Starts `command` (the server, or what runs it) and ends it again. Returns true when the server
// announced its display.
bool startAndStop(std::vector<std::string> command, const Announce& announce) {
  std::vector<char*> argv;
  for (std::string& arg : command) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    if (setpgid(0, 0) != 0 || devNull < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 ||
        dup2(devNull, 2) < 0 || (announce.write >= 0 && fcntl(announce.write, F_SETFD, 0) != 0)) {
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (announce.write >= 0) {
    close(announce.write);
  }
  if (pid < 0) {
    close(announce.read);
    return false;
  }

  std::string announced;
  const auto deadline = std::chrono::steady_clock::now() + kAnnounceLimit;
  while (announced.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {announce.read, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char buffer[32];
    const ssize_t got = read(announce.read, buffer, sizeof buffer);
    if (got <= 0) {
      break;  // The server ended without announcing a display.
    }
    announced.append(buffer, static_cast<size_t>(got));
  }
  close(announce.read);
  stop(pid);
  return announced.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

void PrintTo(const TakenDevice& device, std::ostream* out) {
  *out << device.identifier << " (" << device.driver << ")";
}

std::string describe(const HotplugNode& node) {
  if (node.hotplugOff) {
    return node.node + ": not added, hotplugging is off";
  }
  if (!node.ignoredBy.empty()) {
    return node.node + ": ignored by class \"" + node.ignoredBy + "\"";
  }
  std::string text = node.node + ": driver " + (node.driver.empty() ? "(none)" : node.driver);
  for (std::size_t i = 0; i < node.classes.size(); ++i) {
    text += (i == 0 ? ", classes \"" : ", \"") + node.classes[i] + "\"";
  }
  return text;
}

void PrintTo(const HotplugNode& node, std::ostream* out) { *out << describe(node); }

std::string xServerUnavailable() {
  if (findOnPath(kServerProgram).empty()) {
    return std::string("the X server (") + kServerProgram + ") is not installed";
  }
  for (const char* module : {kDummyModule, kFallbackInputModule}) {
    const fs::path path = fs::path(kModuleDir) / module;
    if (!fs::exists(path)) {
      return "the X server module " + path.string() + " is not installed";
    }
  }
  return "";
}

std::string withDummyGraphics(const std::string& config, bool& hasDevice) {
  hasDevice = false;
  std::string copy;
  bool inDevice = false;
  bool driverGiven = false;
  size_t start = 0;
  while (start <= config.size()) {
    const size_t end = std::min(config.find('\n', start), config.size());
    std::string line = config.substr(start, end - start);
    const std::vector<std::string> lineWords = words(line);
    const std::string keyword = lineWords.empty() ? "" : toUpper(lineWords[0]);
    if (keyword == "SECTION") {
      inDevice = lineWords.size() > 1 && toUpper(lineWords[1]) == "DEVICE";
      driverGiven = false;
      hasDevice = hasDevice || inDevice;
    } else if (keyword == "ENDSECTION") {
      if (inDevice && !driverGiven) {
        line = std::string(kDummyDriverLine) + " " + line;  // The server reads words, not lines.
      }
      inDevice = false;
    } else if (inDevice && keyword == "DRIVER") {
      line = kDummyDriverLine;
      driverGiven = true;
    }
    copy += line;
    if (end < config.size()) {
      copy += '\n';
    }
    start = end + 1;
  }
  return copy;
}

ServerRun readServerLog(const std::string& log) {
  ServerRun run;
  std::string failedModule;   // The module of the last load that failed.
  std::string missingDriver;  // The missing module that the device being set up asked for.
  bool inError = false;
  // The node being hotplugged: from its "Adding input device" line on, until the next one, the
  // lines that set a device up are its own. Layout devices are all set up before.
  HotplugNode* node = nullptr;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::string value;
    std::string identifier;
    if (line.find(kAddingNode) != std::string::npos) {
      // The node's path stands in the last parentheses: the device's name may hold some too.
      const size_t open = line.rfind('(');
      const size_t close = line.rfind(')');
      node = &run.hotplugged.emplace_back();
      if (open != std::string::npos && close != std::string::npos && open < close) {
        node->node = line.substr(open + 1, close - open - 1);
      }
    } else if (node != nullptr) {
      if (line.find(kHotplugOff) != std::string::npos) {
        node->hotplugOff = true;
      } else if (textAfter(line, "Ignoring device from InputClass \"", '"', value)) {
        node->ignoredBy = value;
      } else if (textAfter(line, ": Applying InputClass \"", '"', value)) {
        node->classes.push_back(value);
      } else if (textAfter(line, "No input driver matching `", '\'', value) ||
                 textAfter(line, "Using input driver '", '\'', value)) {
        // The first wins: after a missing driver comes the fallback the server used instead.
        if (node->driver.empty()) {
          node->driver = value;
        }
      }
    } else if (run.layout.empty() && textAfter(line, ") ServerLayout \"", '"', value)) {
      run.layout = value;
    } else if (textAfter(line, "Failed to load module \"", '"', value)) {
      failedModule = value;
    } else if (textAfter(line, "No input driver matching `", '\'', value)) {
      // The failed load just before is the proof that the server went for this module.
      if (sameName(value, failedModule)) {
        missingDriver = failedModule;
      }
    } else if (textAfter(line, "Using input driver '", '\'', value) &&
               textAfter(line, "' for '", '\'', identifier)) {
      run.devices.push_back({identifier, missingDriver.empty() ? value : missingDriver});
      missingDriver.clear();
      failedModule.clear();
    }
    inError = isErrorLine(line) || (inError && line.starts_with("\t"));
    if (inError) {
      run.errors += line + "\n";
    }
  }
  return run;
}

ServerRun runXServer(const std::string& config, ServerInput input) {
  const std::string program = findOnPath(kServerProgram);
  bool hasDevice = false;
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", withDummyGraphics(config, hasDevice));
  // An empty configuration directory is reported as an error; one file keeps the log clean.
  fs::create_directory(dir.path() / "xorg.conf.d");
  dir.writeFile("xorg.conf.d/dummy.conf", hasDevice ? kNoGraphics : kDummyScreen);
  const fs::path logPath = dir.path() / "Xorg.log";

  bool accepted = false;
  std::string log;
  int display = kFirstDisplay + static_cast<int>(getpid() % kDisplaySpread) - 1;
  for (int attempt = 0; attempt < kDisplayAttempts; ++attempt) {
    display = freeDisplay(display);
    if (display < 0) {
      break;
    }
    const fs::path fifo = dir.path() / ("announce" + std::to_string(attempt));
    Announce announce;
    if (!openAnnounce(input, fifo, announce)) {
      break;
    }
    std::vector<std::string> server = {
        program,
        ":" + std::to_string(display),
        "-seat",
        kTestSeat,
        "-config",
        (dir.path() / "xorg.conf").string(),
        "-configdir",
        (dir.path() / "xorg.conf.d").string(),
        "-logfile",
        logPath.string(),
        "-modulepath",
        kModuleDir,
        "-noreset",
        "-novtswitch",
        "-sharevts",
        "-nolisten",
        "tcp",
        "-displayfd",
        announce.write >= 0 ? std::to_string(announce.write) : kEmulatedAnnounceDescriptor};
    accepted = startAndStop(
        input == ServerInput::kNone ? server : withEmulatedTouchpad(dir.path(), fifo, server),
        announce);
    log = readBytes(logPath);
    if (accepted || log.find(kDisplayTaken) == std::string::npos) {
      break;
    }
  }
  ServerRun run = readServerLog(log);
  run.accepted = accepted;
  if (!accepted && run.errors.empty()) {
    run.errors = log.empty() ? "the server wrote no log\n" : log;
  }
  return run;
}
