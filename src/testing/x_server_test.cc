// SPDX-License-Identifier: MIT
// Tests with the real X server: it accepts what the tool writes and takes the devices it should.
#include "testing/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/corpus_variants.h"
#include "testing/emulated_touchpad.h"
#include "testing/end_to_end.h"
#include "testing/server_check.h"

namespace {

// Each file below is accepted by the server as it stands. Its graphics Device sections are
// given the headless driver before the server reads it.
struct Fixture {
  const char* name;
  const char* config;
};

const Fixture kFixtures[] = {
    {"LaptopWithTouchpadInLayout",
     "# Laptop: built-in panel, keyboard and touchpad\n"
     "Section \"ServerLayout\"\n"
     "\tIdentifier \"Laptop\"\n"
     "\tScreen 0 \"Panel\" 0 0\n"
     "\tInputDevice \"Keyboard0\" \"CoreKeyboard\"\n"
     "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
     "EndSection\n"
     "\n"
     "Section \"ServerFlags\"\n"
     "\tOption \"BlankTime\" \"10\"\n"
     "EndSection\n"
     "\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Keyboard0\"\n"
     "\tDriver \"libinput\"\n"
     "\tOption \"XkbLayout\" \"us\"\n"
     "EndSection\n"
     "\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Touchpad\"\n"
     "\tDriver \"korrindal\"\n"
     "\tOption \"Device\" \"/dev/input/event7\"\n"
     "\tOption \"TapButton1\" \"1\"   # tap to click\n"
     "EndSection\n"
     "\n"
     "Section \"Monitor\"\n"
     "\tIdentifier \"Builtin\"\n"
     "EndSection\n"
     "\n"
     "Section \"Device\"\n"
     "\tIdentifier \"Card0\"\n"
     "\tDriver \"intel\"\n"
     "\tBusID \"PCI:0:2:0\"\n"
     "EndSection\n"
     "\n"
     "Section \"Screen\"\n"
     "\tIdentifier \"Panel\"\n"
     "\tDevice \"Card0\"\n"
     "\tMonitor \"Builtin\"\n"
     "\tDefaultDepth 24\n"
     "EndSection\n"},
    // Both devices have to leave the layout: a layout naming a device without a live section is
    // refused whole.
    {"TwoRetiredDevicesInOneLayout",
     "Section \"ServerLayout\"\n"
     "    Identifier  \"Dock\"\n"
     "    InputDevice \"TouchPad\"   \"CorePointer\"\n"
     "    InputDevice \"Keys\"       \"CoreKeyboard\"\n"
     "    InputDevice \"TrackStick\" \"SendCoreEvents\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "    Identifier \"TouchPad\"\n"
     "    Driver     \"korrindal\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "    Identifier \"Keys\"\n"
     "    Driver     \"libinput\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "    Identifier \"TrackStick\"\n"
     "    Driver     \"Korrindal\"   # the stick, too\n"
     "EndSection\n"
     "Section \"Device\"\n"
     "    Identifier \"Graphics\"\n"
     "    Driver     \"modesetting\"\n"
     "EndSection\n"},
    // Without a layout the server takes the core pointer on its own; the tool's layout then
    // takes its device instead.
    {"NoServerLayout",
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Pad\"\n"
     "\tDriver \"korrindal\"\n"
     "\tOption \"CorePointer\"\n"
     "EndSection\n"
     "Section \"Device\"\n"
     "\tIdentifier \"Card\"\n"
     "\tDriver \"vesa\"\n"
     "EndSection\n"},
    // A layout commented out by hand is no layout: the live layout gets appended.
    {"HandCommentedLayoutOnly",
     "#Section \"ServerLayout\"\n"
     "#\tIdentifier \"Old\"\n"
     "#\tInputDevice \"Pad\" \"CorePointer\"\n"
     "#EndSection\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Pad\"\n"
     "\tDriver \"korrindal\"\n"
     "\tOption \"CorePointer\"\n"
     "EndSection\n"},
    // The commented layout stays as it is while the live one after it is edited.
    {"HandCommentedLayoutBeforeLiveOne",
     "#Section \"ServerLayout\"\n"
     "#\tIdentifier \"Old\"\n"
     "#\tInputDevice \"Pad\" \"CorePointer\"\n"
     "#EndSection\n"
     "Section \"ServerLayout\"\n"
     "\tIdentifier \"New\"\n"
     "\tInputDevice \"Pad\" \"CorePointer\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Pad\"\n"
     "\tDriver \"korrindal\"\n"
     "EndSection\n"},
    // Once retired, the indented lines no longer read as Section and EndSection lines; the user's
    // comments around the section must stay comments after the remove mode.
    {"IndentedSectionLines",
     "  Section \"ServerLayout\"\n"
     "    Identifier \"Indented\"\n"
     "    InputDevice \"Touchpad\" \"CorePointer\"\n"
     "    InputDevice \"Keyboard\" \"CoreKeyboard\"\n"
     "  EndSection\n"
     "\n"
     "# Touchpad, tuned by hand\n"
     "  Section \"InputDevice\"\n"
     "    Identifier \"Touchpad\"\n"
     "    Driver \"korrindal\"\n"
     "  EndSection\n"
     "# Keyboard settings follow\n"
     "\tSection \"InputDevice\"\n"
     "\t\tIdentifier \"Keyboard\"\n"
     "\t\tDriver \"libinput\"\n"
     "\tEndSection\n"},
    // A class gives the touchpad its driver, as xorg.conf.d snippets do; the file has no layout
    // and no device of its own.
    {"TouchpadClassSnippet",
     "Section \"InputClass\"\n"
     "        Identifier \"touchpad catchall\"\n"
     "        Driver \"korrindal\"\n"
     "        MatchIsTouchpad \"on\"\n"
     "        MatchDevicePath \"/dev/input/event*\"\n"
     "        Option \"TapButton1\" \"1\"\n"
     "EndSection\n"},
    // Lines the server reads otherwise than by counting quotes: a quote in a comment, and
    // section names spelt with blanks, "_" and small letters.
    {"QuoteInTheCommentOfAnIdentifierLine",
     "Section \"ServerLayout\"\n"
     "\tIdentifier \"L\"\n"
     "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Touchpad\" # \"x\"\n"
     "\tDriver \"korrindal\"\n"
     "EndSection\n"},
    {"QuoteInTheCommentOfASectionLine",
     "Section \"ServerLayout\"\n"
     "\tIdentifier \"L\"\n"
     "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
     "EndSection\n"
     "Section \"InputDevice\" # \"pad\"\n"
     "\tIdentifier \"Touchpad\"\n"
     "\tDriver \"korrindal\"\n"
     "EndSection\n"},
    {"InputDeviceSpeltWithABlank",
     "Section \"ServerLayout\"\n"
     "\tIdentifier \"L\"\n"
     "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
     "EndSection\n"
     "Section \"input device\"\n"
     "\tIdentifier \"Touchpad\"\n"
     "\tDriver \"korrindal\"\n"
     "EndSection\n"},
    {"ServerLayoutSpeltWithAnUnderscore",
     "Section \"Server_Layout\"\n"
     "\tIdentifier \"L\"\n"
     "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
     "EndSection\n"
     "Section \"InputDevice\"\n"
     "\tIdentifier \"Touchpad\"\n"
     "\tDriver \"korrindal\"\n"
     "EndSection\n"},
    {"InputClassSpeltWithAnUnderscore",
     "Section \"Input_Class\"\n"
     "\tIdentifier \"touchpad catchall\"\n"
     "\tDriver \"korrindal\"\n"
     "\tMatchIsTouchpad \"on\"\n"
     "EndSection\n"},
};

// A multi-seat layout names a device whose identifier holds the retired one's.
constexpr char kEvdevMouse0AndMouse0[] =
    "Section \"ServerLayout\"\n"
    "    Identifier     \"Seat0\"\n"
    "    InputDevice    \"evdev_mouse0\" \"CorePointer\"\n"
    "    InputDevice    \"Mouse0\"       \"SendCoreEvents\"\n"
    "EndSection\n"
    "Section \"InputDevice\"\n"
    "    Identifier     \"evdev_mouse0\"\n"
    "    Driver         \"evdev\" # multiseat\n"
    "EndSection\n"
    "Section \"InputDevice\"\n"
    "    Identifier     \"Mouse0\"\n"
    "    Driver         \"korrindal\"\n"
    "EndSection\n";

// Names as the tool compares them: blanks and "_" dropped, letters in any case.
constexpr char kNamesTheServerEquates[] =
    "Section \"ServerLayout\"\n"
    "    Identifier     \"Names\"\n"
    "    InputDevice    \"Touch_Pad 0\" \"CorePointer\"\n"
    "    InputDevice    \"Stick\"       \"SendCoreEvents\"\n"
    "EndSection\n"
    "Section \"InputDevice\"\n"
    "    Identifier     \"touchpad0\"\n"
    "    Driver         \"Lib_Input\"\n"
    "EndSection\n"
    "Section \"InputDevice\"\n"
    "    Identifier     \"Stick\"\n"
    "    Driver         \"korrin dal\"\n"
    "EndSection\n";

// Names the fixture in test names and messages, not its bytes.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

std::string failureText(const EditCheck& check) {
  std::string text;
  for (const std::string& failure : check.failures) {
    text += failure + "\n";
  }
  return text;
}

// Why the server cannot run here, or, when `touchpad` is set, why it cannot run with the
// emulated touchpad; empty when it can. Where kXServerRequired says that the tests must run, that
// is a failure of the test, which then ends skipped and failed.
std::string skipReason(bool touchpad) {
  std::string unavailable = xServerUnavailable();
  if (unavailable.empty() && touchpad) {
    unavailable = touchpadUnavailable();
  }
  const char* required = std::getenv(kXServerRequired);
  if (!unavailable.empty() && required != nullptr && std::string(required) == "1") {
    ADD_FAILURE() << kXServerRequired << " is set, but " << unavailable;
  }
  return unavailable;
}

class XServerTest : public testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (const std::string why = skipReason(false); !why.empty()) {
      GTEST_SKIP() << "Skipped: " << why;
    }
  }
};

}  // namespace

TEST(ReadServerLogTest, TakesLayoutAndDevicesWithTheDriverTheyAskedFor) {
  const std::string log =
      "[     1.0] (==) ServerLayout \"Laptop\"\n"
      "[     1.0] (**) |-->Input Device \"Touchpad\"\n"
      // Loaded before input setup; says nothing about the device set up first.
      "[     1.1] (II) LoadModule: \"kwelp\"\n"
      "[     1.1] (EE) Failed to load module \"kwelp\" (module does not exist, 0)\n"
      "[     1.2] (II) Using input driver 'libinput' for 'Keyboard0'\n"
      "[     1.3] (II) LoadModule: \"korrindal\"\n"
      "[     1.3] (EE) Failed to load module \"korrindal\" (module does not exist, 0)\n"
      "[     1.3] (EE) No input driver matching `Korrindal'\n"
      "[     1.3] (II) Falling back to input driver `libinput'\n"
      "[     1.3] (II) LoadModule: \"libinput\"\n"
      "[     1.3] (II) Using input driver 'libinput' for 'Touchpad'\n";
  const ServerRun run = readServerLog(log);
  EXPECT_EQ(run.layout, "Laptop");
  const std::vector<TakenDevice> expected = {{"Keyboard0", "libinput"}, {"Touchpad", "korrindal"}};
  EXPECT_EQ(run.devices, expected);
}

TEST(ReadServerLogTest, KeepsTheErrorLinesWithTheirContinuations) {
  const std::string log =
      "Markers: (--) probed, (**) from config file, (==) default setting,\n"
      "\t(WW) warning, (EE) error, (NI) not implemented, (?\?) unknown.\n"
      "[     1.0] (==) Using system config directory \"/usr/share/X11/xorg.conf.d\"\n"
      "[     1.0] Data incomplete in file /tmp/x/xorg.conf\n"
      "\tUndefined InputDevice \"Pad\" referenced by ServerLayout \"L\".\n"
      "[     1.0] (EE) Problem parsing the config file\n"
      "[     1.0] (II) Something else\n"
      "\tand its continuation\n"
      "Fatal server error:\n"
      "[     1.0] (EE) no screens found(EE)\n";
  const ServerRun run = readServerLog(log);
  EXPECT_EQ(run.layout, "");
  EXPECT_EQ(run.errors,
            "[     1.0] Data incomplete in file /tmp/x/xorg.conf\n"
            "\tUndefined InputDevice \"Pad\" referenced by ServerLayout \"L\".\n"
            "[     1.0] (EE) Problem parsing the config file\n"
            "Fatal server error:\n"
            "[     1.0] (EE) no screens found(EE)\n");
}

TEST(WithDummyGraphicsTest, GivesEveryDeviceSectionTheDummyDriverOnTheSameLines) {
  struct Case {
    const char* config;
    const char* expected;
    bool hasDevice;
  } const cases[] = {
      {"Section \"Device\"\n\tDriver \"intel\" # gpu\nEndSection\n",
       "Section \"Device\"\n\tDriver \"dummy\" VideoRam 65536\nEndSection\n", true},
      {"  section \"device\"\n  Identifier \"a\"\n  endsection",
       "  section \"device\"\n  Identifier \"a\"\n\tDriver \"dummy\" VideoRam 65536   endsection",
       true},
      {"Section \"InputDevice\"\n\tDriver \"korrindal\"\nEndSection\n#Section \"Device\"\n",
       "Section \"InputDevice\"\n\tDriver \"korrindal\"\nEndSection\n#Section \"Device\"\n", false},
      {"", "", false},
  };
  for (const Case& row : cases) {
    bool hasDevice = !row.hasDevice;
    EXPECT_EQ(withDummyGraphics(row.config, hasDevice), row.expected) << row.config;
    EXPECT_EQ(hasDevice, row.hasDevice) << row.config;
  }
}

TEST_P(XServerTest, AcceptsTheEditsAndTakesTheRightDevices) {
  const EditCheck check = checkAddAndRemove(GetParam().config);
  ASSERT_TRUE(check.original.accepted) << "the fixture itself is refused:\n"
                                       << check.original.errors;
  EXPECT_TRUE(check.failures.empty()) << failureText(check);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XServerTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                           return std::string(info.param.name);
                         });

TEST(XServerCreateTest, AcceptsTheCreatedFileAndWhatTheRemoveModeLeavesOfIt) {
  if (const std::string why = skipReason(false); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const EditCheck check = checkCreateAndRemove();
  ASSERT_TRUE(check.original.accepted) << check.original.errors;
  EXPECT_TRUE(check.failures.empty()) << failureText(check);
}

TEST(XServerNamesTest, ComparesNamesAsTheToolDoes) {
  if (const std::string why = skipReason(false); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const ServerRun run = runXServer(kNamesTheServerEquates);
  ASSERT_TRUE(run.accepted) << run.errors;
  const std::vector<TakenDevice> expected = {{"touchpad0", "libinput"}, {"Stick", "korrindal"}};
  EXPECT_EQ(run.devices, expected);
}

TEST(XServerNamesTest, KeepsADeviceWhoseNameHoldsTheRetiredOne) {
  if (const std::string why = skipReason(false); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const EditCheck check = checkAddAndRemove(kEvdevMouse0AndMouse0);
  ASSERT_TRUE(check.original.accepted) << check.original.errors;
  EXPECT_TRUE(check.failures.empty()) << failureText(check);
  const TakenDevice evdevMouse{"evdev_mouse0", "evdev"};
  EXPECT_NE(std::find(check.added.devices.begin(), check.added.devices.end(), evdevMouse),
            check.added.devices.end())
      << "on the add mode's output the server did not take evdev_mouse0";
}

// A kwelp device written by hand is the one the add mode makes the layout refer to, by its own
// name: a reference to "kwelp" would name no device, and the server refuses a layout that names an
// undefined one.
TEST(XServerNamesTest, TakesAKwelpDeviceWrittenByHandByItsOwnName) {
  if (const std::string why = skipReason(false); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  ScopedTempDir dir;
  dir.writeFile("original.conf", readBytes(KWELP_XCONFIG_EXAMPLE) +
                                     "\nSection \"InputDevice\"\n\tIdentifier \"MyPad\"\n"
                                     "\tDriver \"kwelp\"\nEndSection\n");
  const ToolResult add = runTool(dir.path(), {"original.conf", "added.conf"});
  ASSERT_EQ(add.status, 0) << add.err;
  const ServerRun run = runXServer(dir.readFile("added.conf"));
  ASSERT_TRUE(run.accepted) << run.errors;
  EXPECT_EQ(run.layout, "Layout0");
  const TakenDevice myPad{"MyPad", "kwelp"};
  EXPECT_NE(std::find(run.devices.begin(), run.devices.end(), myPad), run.devices.end());
  for (const TakenDevice& device : run.devices) {
    EXPECT_NE(device.identifier, "Touchpad0") << "the retired device was taken";
  }
}

// Real files on whose InputClass sections the retired driver stands, wherever
// KWELP_XCONFIG_CORPUS names a directory of them.
TEST(XServerCorpusTest, AcceptsTheEditsOfRealFilesWithKorrindalClasses) {
  if (const std::string why = skipReason(false); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  int variants = 0;
  int originalAccepted = 0;
  int addAccepted = 0;
  int removeAccepted = 0;
  for (const std::filesystem::path& file : files) {
    const DriverVariant variant = classVariant(readBytes(file));
    if (variant.renamed == 0) {
      continue;
    }
    SCOPED_TRACE(file.filename().string());
    const EditCheck check = checkAddAndRemove(variant.text);
    ++variants;
    originalAccepted += check.original.accepted ? 1 : 0;
    addAccepted += check.added.accepted ? 1 : 0;
    removeAccepted += check.removed.accepted ? 1 : 0;
    if (check.original.accepted) {
      EXPECT_TRUE(check.failures.empty()) << failureText(check);
    }
  }
  std::printf(
      "%d files with korrindal classes: the server accepted %d as they were, %d after the add, "
      "%d after the remove\n",
      variants, originalAccepted, addAccepted, removeAccepted);
  EXPECT_GT(variants, 0);
}

TEST(ReadServerLogTest, TakesWhatEachHotpluggedNodeGot) {
  const std::string log =
      "[     1.0] (II) Using input driver 'libinput' for 'Keyboard0'\n"
      "[     2.0] (II) config/udev: Adding input device pad (x) (/dev/input/event7)\n"
      "[     2.0] (**) pad (x): Applying InputClass \"libinput touchpad catchall\"\n"
      "[     2.0] (**) pad (x): Applying InputClass \"touchpad catchall\"\n"
      "[     2.0] (II) LoadModule: \"korrindal\"\n"
      "[     2.0] (EE) Failed to load module \"korrindal\" (module does not exist, 0)\n"
      "[     2.0] (EE) No input driver matching `korrindal'\n"
      "[     2.0] (II) Falling back to input driver `libinput'\n"
      "[     2.0] (II) Using input driver 'libinput' for 'pad (x)'\n"
      "[     2.1] (II) config/udev: Adding input device pad (x) (/dev/input/mouse1)\n"
      "[     2.1] (**) pad (x): Ignoring device from InputClass \"kwelp touchpad\"\n"
      "[     2.2] (II) config/udev: Adding input device stick (/dev/input/event8)\n"
      "[     2.2] (**) stick: Applying InputClass \"libinput pointer catchall\"\n"
      "[     2.2] (II) Using input driver 'libinput' for 'stick'\n"
      "[     2.3] (II) config/udev: Adding input device keys (/dev/input/event9)\n"
      "[     2.3] (II) AutoAddDevices is off - not adding device.\n";
  const ServerRun run = readServerLog(log);
  const std::vector<TakenDevice> devices = {{"Keyboard0", "libinput"}};
  EXPECT_EQ(run.devices, devices);
  const std::vector<HotplugNode> nodes = {
      {"/dev/input/event7",
       false,
       "",
       {"libinput touchpad catchall", "touchpad catchall"},
       "korrindal"},
      {"/dev/input/mouse1", false, "kwelp touchpad", {}, ""},
      {"/dev/input/event8", false, "", {"libinput pointer catchall"}, "libinput"},
      {"/dev/input/event9", true, "", {}, ""},
  };
  EXPECT_EQ(run.hotplugged, nodes);
}

namespace {

// What a system whose packaged snippets give touchpads to korrindal does with the touchpad's two
// nodes: the event node goes to korrindal, the last class naming a driver; the mouse node is
// ignored.
const std::vector<HotplugNode> kKorrindalNodes = {
    {"/dev/input/event7",
     false,
     "",
     {"libinput touchpad catchall", "touchpad catchall"},
     "korrindal"},
    {"/dev/input/mouse1", false, "touchpad ignore duplicates", {}, ""},
};

}  // namespace

TEST(XServerTouchpadTest, TheExampleHandsTheTouchpadToKwelpAndBack) {
  if (const std::string why = skipReason(true); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const std::string example = readBytes(KWELP_XCONFIG_EXAMPLE);
  const EditCheck check = checkAddAndRemove(example, ServerInput::kEmulatedTouchpad);
  ASSERT_TRUE(check.original.accepted) << check.original.errors;
  EXPECT_EQ(check.original.hotplugged, kKorrindalNodes);
  EXPECT_TRUE(check.failures.empty()) << failureText(check);
  std::printf("original: %s\nadded: %s\nremoved: %s\n", describe(check.original).c_str(),
              describe(check.added).c_str(), describe(check.removed).c_str());
  for (const DriverVariant& variant : deviceVariants(example)) {
    SCOPED_TRACE("variant with korrindal on " + variant.identifier);
    const EditCheck variantCheck = checkAddAndRemove(variant.text, ServerInput::kEmulatedTouchpad);
    ASSERT_TRUE(variantCheck.original.accepted) << variantCheck.original.errors;
    EXPECT_TRUE(variantCheck.failures.empty()) << failureText(variantCheck);
  }
}

TEST(XServerTouchpadTest, TheCreatedFileHandsTheTouchpadToKwelpAndTheRemoveModeBack) {
  if (const std::string why = skipReason(true); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const EditCheck check = checkCreateAndRemove(ServerInput::kEmulatedTouchpad);
  ASSERT_TRUE(check.original.accepted) << check.original.errors;
  EXPECT_EQ(check.original.hotplugged, kKorrindalNodes);
  EXPECT_TRUE(check.failures.empty()) << failureText(check);
}

// Every real file the server accepts, as it is and with each of its devices in turn on
// korrindal. Files with classes of their own are among them: the tool's class is always the last
// to match. Where a file turns hotplugging off, no node is hotplugged before or after.
TEST(XServerTouchpadTest, RealFilesHandTheTouchpadToKwelpAndBack) {
  if (const std::string why = skipReason(true); !why.empty()) {
    GTEST_SKIP() << "Skipped: " << why;
  }
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  int checked = 0;
  int accepted = 0;
  int hotplugging = 0;
  for (const std::filesystem::path& file : files) {
    const std::string text = readBytes(file);
    std::vector<DriverVariant> variants = {{text, 0, ""}};
    for (DriverVariant& variant : deviceVariants(text)) {
      variants.push_back(std::move(variant));
    }
    for (const DriverVariant& variant : variants) {
      SCOPED_TRACE(file.filename().string() +
                   (variant.renamed == 0 ? "" : ", korrindal on " + variant.identifier));
      const EditCheck check = checkAddAndRemove(variant.text, ServerInput::kEmulatedTouchpad);
      ++checked;
      if (!check.original.accepted) {
        if (variant.renamed == 0) {
          break;  // The server refuses the file itself: its variants tell nothing either.
        }
        continue;
      }
      ++accepted;
      hotplugging += std::any_of(check.original.hotplugged.begin(), check.original.hotplugged.end(),
                                 [](const HotplugNode& node) { return !node.hotplugOff; })
                         ? 1
                         : 0;
      EXPECT_TRUE(check.failures.empty()) << failureText(check);
    }
  }
  std::printf(
      "%d real files and variants tried, %d accepted by the server, %d of them hotplugging the "
      "touchpad\n",
      checked, accepted, hotplugging);
  EXPECT_GT(hotplugging, 0);
}
