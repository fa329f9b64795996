// SPDX-License-Identifier: MIT
// End-to-end runs that run out of memory or never stop giving input: each ends with a message and
// status 1, never by a signal, and never leaves the file cut short or changed with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"
#include "testing/same_bytes.h"

namespace {

constexpr long long kKiB = 1024;
constexpr long long kMiB = 1024 * kKiB;

// A real-size configuration repeated until it is `size` bytes long, as a huge file would be.
std::string repeatedConfig(const std::string& config, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    bytes += config;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

// Under memory pressure a run in place either writes the whole result or fails and leaves the file
// as it was: a stream that ran out of memory while rendering or writing fails the run with the
// write message. The limits span the range below the least memory a run succeeds with, found
// first, where runs fail to take the input in, or to render or write the result; in both modes
// that edit a file in place.
TEST(BoundedMemoryTest, InPlaceUnderMemoryPressureWritesAllOrNothing) {
  if (builtWithSanitizers()) {
    GTEST_SKIP() << "the sanitizers cannot start under a memory limit";
  }
  constexpr std::size_t kSize = 8 * kMiB;
  struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  } const modes[] = {{"add", {"f", "f"}, repeatedConfig(kLaptop, kSize)},
                     {"remove", {"-r", "f", "f"}, repeatedConfig(kLaptopAdded, kSize)}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const std::string& input = mode.input;
    ScopedTempDir dir;
    dir.writeFile("f", input);
    ASSERT_EQ(runTool(dir.path(), mode.args).status, 0);
    const std::string expected = dir.readFile("f");
    ASSERT_FALSE(sameBytes(expected, input));
    int writeFailed = 0;
    // Runs the tool in place under `limit` bytes of memory; true when it wrote the file.
    const auto runUnder = [&](long long limit) {
      SCOPED_TRACE(limit / kKiB);
      dir.writeFile("f", input);
      ToolOptions options;
      options.memoryLimit = limit;
      const ToolResult result = runTool(dir.path(), mode.args, options);
      const std::string after = dir.readFile("f");
      EXPECT_EQ(dir.list(), std::vector<std::string>{"f"});
      if (result.status == 0) {
        EXPECT_TRUE(sameBytes(after, expected));
        EXPECT_EQ(result.err, "");
        return true;
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(sameBytes(after, input));
      if (result.err == "Failed to write new xorg.conf file: f: out of memory\n") {
        ++writeFailed;
      } else {
        EXPECT_EQ(result.err, "Failed to open xorg.conf file: f: out of memory\n");
      }
      return false;
    };
    // The least memory a run succeeds with, to a sixty-fourth of the input's size.
    long long fails = kSize;
    long long succeeds = 32 * static_cast<long long>(kSize);
    ASSERT_TRUE(runUnder(succeeds));
    while (succeeds - fails > static_cast<long long>(kSize / 64)) {
      const long long limit = fails + (succeeds - fails) / 2;
      (runUnder(limit) ? succeeds : fails) = limit;
    }
    for (long long limit = succeeds / 2; limit < succeeds; limit += succeeds / 32) {
      runUnder(limit);
    }
    EXPECT_GT(writeFailed, 0);
  }
}

// An input past either limit, bytes or lines, is refused while it is read, endless ones included,
// with the input's open message and nothing written; every failure to allocate memory ends a run
// the same way, never by a signal. A protective limit of memory keeps a faulty tool from filling
// the machine.
TEST(BoundedMemoryTest, EndlessOrHugeInputIsRefusedWithTheOpenMessage) {
  if (builtWithSanitizers()) {
    GTEST_SKIP() << "the sanitizers cannot start under a memory limit";
  }
  // Lines of 64 KiB, without end.
  const std::string kLongLines = "yes \"$(printf '%65535s' '')\"";
  struct Case {
    const char* name;
    std::string script;  // run with the tool as $TOOL, under the memory limit in kilobytes
    long long kilobytes;
    const char* err;
  } const cases[] = {
      // Over the limit of bytes: one line without end, and lines of 64 KiB without end.
      {"/dev/zero", "$TOOL /dev/zero out", 4000000,
       "Failed to open xorg.conf file: /dev/zero: larger than 256 MiB\n"},
      {"an endless pipe", kLongLines + " | $TOOL /dev/stdin out", 3000000,
       "Failed to open xorg.conf file: /dev/stdin: larger than 256 MiB\n"},
      // Over the limit of lines, far below that of bytes.
      {"an endless pipe of short lines", "yes 'Option \"x\"' | $TOOL /dev/stdin out", 1000000,
       "Failed to open xorg.conf file: /dev/stdin: more than 4194304 lines\n"},
      // Out of memory first: random bytes, one long line.
      {"remove from /dev/urandom", "$TOOL -r /dev/urandom out", 200000,
       "Failed to open xorg.conf file: /dev/urandom: out of memory\n"},
      {"/dev/zero in little memory", "$TOOL /dev/zero out", 200000,
       "Failed to open xorg.conf file: /dev/zero: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const ToolResult result = runShell(
        dir.path(), "ulimit -c 0; ulimit -v " + std::to_string(c.kilobytes) + "; " + c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.list(), std::vector<std::string>{});
  }
}

// The limits of the input bound the memory of a run whatever the shape of its lines: the input
// that needs the most, a Section line on each of the most lines accepted, each a block of its own
// that gains a reference line, is edited in place under 4 GiB of address space, as every input the
// tool accepts must be.
TEST(BoundedMemoryTest, WorstInputAtTheLimitsFitsInFourGiB) {
  if (builtWithSanitizers()) {
    GTEST_SKIP() << "the sanitizers cannot start under a memory limit";
  }
  constexpr long long kLines = 4194304;
  const std::string line = "Section \"ServerLayout\"\n";
  std::string input;
  input.reserve(line.size() * kLines);
  for (long long i = 0; i < kLines; ++i) {
    input += line;
  }
  ScopedTempDir dir;
  dir.writeFile("f", input);
  ToolOptions options;
  options.memoryLimit = 4 * 1024 * kMiB;
  const ToolResult result = runTool(dir.path(), {"f", "f"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"f"});
  EXPECT_NE(dir.readFile("f").find("#kwelp_LINE_ADDED"), std::string::npos);
}
