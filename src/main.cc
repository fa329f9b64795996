// SPDX-License-Identifier: MIT
// Entry point of kwelp-xconfig.
#include "run.h"

int main(int argc, char** argv) { return run(argc, argv); }
