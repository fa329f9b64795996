// SPDX-License-Identifier: MIT
// Test support: a touchpad that the X server finds through udev as it would on a real machine,
// emulated by umockdev in a private mount namespace, with the system's packaged configuration
// snippets replaced by the project's own.
#ifndef KWELP_XCONFIG_TESTING_EMULATED_TOUCHPAD_H_
#define KWELP_XCONFIG_TESTING_EMULATED_TOUCHPAD_H_

#include <filesystem>
#include <string>
#include <vector>

// The device nodes of the emulated touchpad: its event node and its legacy mouse node.
extern const std::vector<std::string> kTouchpadNodes;

// The environment variable that, set to 1, turns the tests' skip for a missing X server or a
// missing emulation into a failure: CI sets it, so that it proves the tests ran.
inline constexpr char kXServerRequired[] = "KWELP_XCONFIG_XSERVER_REQUIRED";

// The descriptor on which the server run under the emulation announces its display (-displayfd):
// a shell opens the announce FIFO as this one for it.
inline constexpr char kEmulatedAnnounceDescriptor[] = "3";

// Why the touchpad cannot be emulated here (umockdev missing, or a private mount namespace,
// a tmpfs on /run or a bind mount refused, as without root), or empty when it can. Tried once.
std::string touchpadUnavailable();

// Writes into `dir` the files the emulation reads and returns the command that runs `server`
// (the server's command line, its program first) under it, with the server's display number
// written to the FIFO `announce` once its input devices are set up. The host's /run and
// /usr/share are never touched: the command mounts over them in a mount namespace of its own.
std::vector<std::string> withEmulatedTouchpad(const std::filesystem::path& dir,
                                              const std::filesystem::path& announce,
                                              const std::vector<std::string>& server);

#endif  // KWELP_XCONFIG_TESTING_EMULATED_TOUCHPAD_H_
