// SPDX-License-Identifier: MIT
// The tool's whole run: command line, input, edit, output, and what is reported.
#include "run.h"

#include <signal.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "config/config_file.h"
#include "input/input_file.h"
#include "posix/start_descriptors.h"
#include "posix/status.h"
#include "write_config.h"

namespace {

// Each failure message is followed by the file name exactly as given on the command line, ": "
// and the reason.
constexpr char kOpenInputFailed[] = "Failed to open xorg.conf file: ";
constexpr char kOpenOutputFailed[] = "Failed to open new xorg.conf file: ";
constexpr char kWriteOutputFailed[] = "Failed to write new xorg.conf file: ";
constexpr char kCreateFailed[] = "Failed to create xorg.conf file: ";

// The usual status of a command line the tool does not take; 0 and 1 keep their meanings.
constexpr int kUsageStatus = 2;

// The version line names the tool as it is installed, whatever it was invoked as. The version is
// the build's project version.
constexpr char kVersionLine[] = "kwelp-xconfig " KWELP_XCONFIG_VERSION;

void printHelp(const std::string& programName) {
  const std::string indent = "       ";  // as wide as "Usage: "
  std::cout << "Usage: " << programName << " [<infile> [<outfile>]]\n"
            << indent << programName << " -r [<infile> [<outfile>]]\n"
            << indent << programName << " -c [<outfile>]\n"
            << indent << programName << " -h|--help\n"
            << indent << programName << " --version\n"
            << "Defaults: <infile> " << kDefaultInputPath << ", <outfile> " << kDefaultOutputPath
            << ", both in the current directory.\n"
            << "\n"
            << "  (no option)  add: retire korrindal's sections and add kwelp's\n"
            << "  -r           remove: take the tool's marked edits back out\n"
            << "  -c           create: write a new <outfile> with the tool's three sections\n"
            << "  -h, --help   show this text\n"
            << "  --version    show the name and version\n"
            << std::flush;
}

// The one place a failure is reported.
int fail(const char* message, const std::string& path, const Status& why) {
  std::cerr << message << path << ": " << why.reason() << std::endl;
  return 1;
}

// The create mode's work: applies the add edit to an empty document and writes the result to
// `path`. Fails when the file could not be opened or written; a regular file at `path` then stays
// as it was. Reports nothing.
Status create(const std::string& path) {
  ConfigFile config;
  config.addDriver();  // An empty document holds no section of the driver to refuse.
  return writeConfig(config, path).reason;
}

// The tool's work past the command line, which may fail for want of memory anywhere.
int runMode(const CommandLine& commandLine) {
  if (commandLine.mode == Mode::kCreate) {
    if (const Status created = create(commandLine.outputPath); !created) {
      return fail(kCreateFailed, commandLine.outputPath, created);
    }
    return 0;
  }

  InputFile input;
  if (const Status opened = input.open(commandLine.inputPath); !opened) {
    return fail(kOpenInputFailed, commandLine.inputPath, opened);
  }
  ConfigFile config(input.stream());
  // A document cut short by a failed read is treated like an input that cannot be opened.
  if (const Status read = input.readStatus(); !read) {
    return fail(kOpenInputFailed, commandLine.inputPath, read);
  }

  if (commandLine.mode == Mode::kRemove) {
    config.removeMarked();
  } else if (!config.addDriver()) {
    return 1;  // The switch is complete: nothing to write, and nothing to say.
  }

  const WriteOutcome written = writeConfig(config, commandLine.outputPath, &input);
  if (written.result == WriteResult::kOpenFailed) {
    return fail(kOpenOutputFailed, commandLine.outputPath, written.reason);
  }
  if (written.result == WriteResult::kWriteFailed) {
    return fail(kWriteOutputFailed, commandLine.outputPath, written.reason);
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  // First of all, so that nothing the tool opens can take the place of a closed standard stream.
  if (!settleStandardDescriptors()) {
    return 1;
  }
  // For the whole process, so before anything is written: past a file-size limit, write(2) then
  // fails with EFBIG instead of the signal ending the process, so that a temporary file is removed
  // and the failure reported.
  signal(SIGXFSZ, SIG_IGN);
  CommandLine commandLine;
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    commandLine = parseCommandLine(args);
  } catch (const std::bad_alloc&) {
    return 1;  // with no name to report
  }

  const char* programName = argc > 0 ? argv[0] : "";
  if (commandLine.mode == Mode::kUsageError) {
    // Before anything is opened: nothing is read, created or written.
    std::cerr << programName << ": " << commandLine.usageProblem << ": "
              << commandLine.usageArgument << " (see " << programName << " " << kLongHelpOption
              << ")" << std::endl;
    return kUsageStatus;
  }
  if (commandLine.mode == Mode::kHelp) {
    printHelp(programName);
    // A help text that did not reach its reader is a failure, with nowhere to say so.
    return std::cout.good() ? 0 : 1;
  }
  if (commandLine.mode == Mode::kVersion) {
    std::cout << kVersionLine << std::endl;
    return std::cout.good() ? 0 : 1;
  }
  try {
    return runMode(commandLine);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the result was rendered (writeConfig reports it as a failed write
    // from then on): the input could not be taken in, and nothing was written. The old output
    // stays, and no temporary, since everything the run opened was closed on the way out.
    const Status outOfMemory = Status::refused(kOutOfMemory);
    return commandLine.mode == Mode::kCreate
               ? fail(kCreateFailed, commandLine.outputPath, outOfMemory)
               : fail(kOpenInputFailed, commandLine.inputPath, outOfMemory);
  }
}
