// SPDX-License-Identifier: MIT
// Test support: a scratch directory and a way to run the built tool in it.
#include "testing/end_to_end.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (fs::temp_directory_path() / "kwelp-xconfig-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Tests may take the write permission away; give it back so everything can be removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void ScopedTempDir::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string ScopedTempDir::readFile(const std::string& name) const {
  return readBytes(path_ / name);
}

bool ScopedTempDir::exists(const std::string& name) const {
  return fs::exists(fs::symlink_status(path_ / name));
}

std::vector<std::string> ScopedTempDir::list() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool builtWithSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

std::string addModeResult(const std::string& input) {
  ScopedTempDir dir;
  dir.writeFile("in", input);
  if (runTool(dir.path(), {"in", "out"}).status != 0) {
    throw std::runtime_error("the add mode refused the input");
  }
  return dir.readFile("out");
}

ToolResult runTool(const fs::path& dir, const std::vector<std::string>& args,
                   const std::string& programName) {
  ToolOptions options;
  options.programName = programName;
  return runTool(dir, args, options);
}

namespace {

// In the child, between fork and exec: the process state the options ask for. Returns false when
// some of it could not be set.
bool applyOptions(const ToolOptions& options) {
  if (options.fileCreationMask >= 0) {
    umask(static_cast<mode_t>(options.fileCreationMask));
  }
  if (options.fileSizeLimit >= 0) {
    const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                          static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return false;
    }
  }
  if (options.memoryLimit >= 0) {
    const rlimit memory = {static_cast<rlim_t>(options.memoryLimit),
                           static_cast<rlim_t>(options.memoryLimit)};
    const rlimit noCore = {0, 0};
    if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) {
      return false;
    }
  }
  if (options.unprivileged && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0) {
      return false;
    }
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t size;
  while ((size = read(fd, chunk, sizeof chunk)) != 0) {
    if (size > 0) {
      bytes.append(chunk, static_cast<std::size_t>(size));
    } else if (errno != EINTR) {
      break;
    }
  }
  return bytes;
}

}  // namespace

namespace {

// Ends the child with status 127, saying why on the captured standard error so that a test's
// status 127 does not come alone.
[[noreturn]] void failInChild(const char* what, const char* executable) {
  const std::string message = std::string(what) + " " + executable + ": " + strerror(errno) + "\n";
  const ssize_t ignored = write(2, message.data(), message.size());
  static_cast<void>(ignored);
  _exit(127);
}

// Runs `executable` (found on PATH when it holds no '/') with `argvStrings` in `dir`, as runTool
// describes.
ToolResult runProgram(const fs::path& dir, const char* executable,
                      std::vector<std::string> argvStrings, const ToolOptions& options) {
  // The captured streams live beside the working directory, so they never show up in it.
  ScopedTempDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";

  std::vector<char*> argv;
  for (std::string& arg : argvStrings) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  int outPipe[2] = {-1, -1};
  if (options.stdoutToPipe && pipe(outPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = options.stdoutToPipe
                        ? outPipe[1]
                        : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    if (chdir(dir.c_str()) != 0 || !applyOptions(options)) {
      failInChild("cannot set up the run of", executable);
    }
    // The tool starts with the three standard streams only, whatever the test runner left open.
    closefrom(3);
    execvp(executable, argv.data());
    failInChild("cannot run", executable);
  }
  ToolResult result;
  if (options.stdoutToPipe) {
    close(outPipe[1]);
    result.out = readAll(outPipe[0]);
    close(outPipe[0]);
  }
  int waitStatus = 0;
  waitpid(pid, &waitStatus, 0);
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  if (!options.stdoutToPipe) {
    result.out = readBytes(outPath);
  }
  result.err = readBytes(errPath);
  return result;
}

// A copy of the built tool for the runs as nobody, made on first use and removed at exit, with
// the reason why nobody cannot run it when that is so.
class UnprivilegedCopy {
 public:
  UnprivilegedCopy() : path_(dir_.path() / fs::path(KWELP_XCONFIG_BINARY).filename()) {
    std::error_code error;
    fs::permissions(dir_.path(), static_cast<fs::perms>(0755), error);
    if (!error) {
      fs::copy_file(KWELP_XCONFIG_BINARY, path_, error);
    }
    if (!error) {
      fs::permissions(path_, static_cast<fs::perms>(0755), error);
    }
    if (error) {
      unavailable_ = "cannot copy the tool to " + path_.string() + ": " + error.message();
      return;
    }
    // The directories above the copy, and the user nobody itself, are only proved by a run.
    ToolOptions options;
    options.unprivileged = true;
    const ToolResult probe = runProgram(dir_.path(), path_.c_str(), {path_, "--version"}, options);
    if (probe.status != 0) {
      unavailable_ = "the user nobody cannot run the tool copied to " + path_.string() +
                     " (status " + std::to_string(probe.status) +
                     "): " + probe.err.substr(0, probe.err.find_last_not_of('\n') + 1);
    }
  }

  const fs::path& path() const { return path_; }
  const std::string& unavailable() const { return unavailable_; }

 private:
  ScopedTempDir dir_;
  fs::path path_;
  std::string unavailable_;
};

const UnprivilegedCopy& unprivilegedCopy() {
  static const UnprivilegedCopy copy;
  return copy;
}

}  // namespace

std::string unprivilegedRunUnavailable() {
  return geteuid() == 0 ? unprivilegedCopy().unavailable() : std::string();
}

ToolResult runTool(const fs::path& dir, const std::vector<std::string>& args,
                   const ToolOptions& options) {
  std::string executable = KWELP_XCONFIG_BINARY;
  if (options.unprivileged && geteuid() == 0) {
    if (!unprivilegedCopy().unavailable().empty()) {
      throw std::runtime_error(unprivilegedCopy().unavailable());
    }
    executable = unprivilegedCopy().path().string();
  }
  std::vector<std::string> argv;
  argv.push_back(options.programName.empty() ? executable : options.programName);
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(dir, executable.c_str(), argv, options);
}

ToolResult runCommand(const fs::path& dir, const std::vector<std::string>& command) {
  return runProgram(dir, command.front().c_str(), command, ToolOptions());
}

ToolResult runShell(const fs::path& dir, const std::string& script) {
  setenv("TOOL", KWELP_XCONFIG_BINARY, 1);
  return runProgram(dir, "/bin/sh", {"sh", "-c", script}, ToolOptions());
}
