// SPDX-License-Identifier: MIT
// Test support: a scratch directory and a way to run the built tool in it.
#ifndef KWELP_XCONFIG_TESTING_END_TO_END_H_
#define KWELP_XCONFIG_TESTING_END_TO_END_H_

#include <filesystem>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with everything in it on
// destruction.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` inside the directory.
  void writeFile(const std::string& name, const std::string& bytes) const;
  // The bytes of the file `name` inside the directory.
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the entries in the directory, sorted.
  std::vector<std::string> list() const;

 private:
  std::filesystem::path path_;
};

struct ToolResult {
  int status = -1;  // The exit status, or -1 when the tool did not exit normally.
  std::string out;
  std::string err;
};

// How the tool is run, beyond its arguments.
struct ToolOptions {
  // argv[0]; the binary's path when empty.
  std::string programName;
  // The largest file the tool may write, in bytes (RLIMIT_FSIZE), its captured standard error
  // included; no limit when negative.
  long long fileSizeLimit = -1;
  // The most memory the tool may map, in bytes (RLIMIT_AS, as `ulimit -v` sets it), with no core
  // file written; no limit when negative. The sanitizers cannot start under such a limit.
  long long memoryLimit = -1;
  // The tool's umask; the test process's own when negative.
  int fileCreationMask = -1;
  // When the tests run as root, the tool runs as the unprivileged user nobody, so that file
  // permissions apply to it. The files it needs must then be open to that user, and a test asks
  // unprivilegedRunUnavailable() first.
  bool unprivileged = false;
  // Standard output is a pipe instead of a file.
  bool stdoutToPipe = false;
};

// Runs the built tool with `args` and the current directory `dir`, its standard input empty.
// argv[0] is `programName`, or the binary's path when that is empty.
ToolResult runTool(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& programName = "");
ToolResult runTool(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const ToolOptions& options);

// Runs `command` in the directory `dir`, its first word found on PATH, with the streams as runTool
// sets them up. The result is the command's.
ToolResult runCommand(const std::filesystem::path& dir, const std::vector<std::string>& command);

// Runs `script` with /bin/sh in the directory `dir`, the built tool's path in $TOOL and the
// streams as runTool sets them up, so that a test can redirect, close and pipe them as a user
// would. The result is the shell's.
ToolResult runShell(const std::filesystem::path& dir, const std::string& script);

// A small configuration that holds neither driver nor any edit mark: the add mode appends its
// sections to it, and the remove mode finds nothing to take out.
inline constexpr char kPlainConfig[] =
    "Section \"Files\"\n"
    "\tFontPath \"/usr/share/fonts\"\n"
    "EndSection\n";

// The user and group id of nobody, the user of ToolOptions::unprivileged.
inline constexpr unsigned kUnprivilegedId = 65534;

// Why the tool cannot run as the user nobody here, for a test to skip with; empty when it can, or
// when the tests do not run as root and ToolOptions::unprivileged changes nothing. The build tree
// may lie where nobody cannot reach it (a clone in a home directory of mode 700), so such runs
// start a copy of the tool in a directory of its own under the temporary directory, open to
// every user; the reason is given when nobody cannot run even that copy.
std::string unprivilegedRunUnavailable();

// Whether the tests were built with the sanitizers, which cannot run under a memory limit.
bool builtWithSanitizers();

// Reads a whole file, byte for byte.
std::string readBytes(const std::filesystem::path& path);

// What the tool's add mode writes for `input`, run to a new file in a scratch directory of its
// own: what a file holding `input` is replaced with.
std::string addModeResult(const std::string& input);

#endif  // KWELP_XCONFIG_TESTING_END_TO_END_H_
