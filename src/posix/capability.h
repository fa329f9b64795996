// SPDX-License-Identifier: MIT
// What the process is privileged to do.
#ifndef KWELP_XCONFIG_POSIX_CAPABILITY_H_
#define KWELP_XCONFIG_POSIX_CAPABILITY_H_

// Whether the process holds `capability` (CAP_CHOWN...) in its effective set; `unknown` when the
// kernel does not say.
bool hasCapability(int capability, bool unknown);

#endif  // KWELP_XCONFIG_POSIX_CAPABILITY_H_
