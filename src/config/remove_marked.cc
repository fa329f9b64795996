// The remove edit.
#include "config/config_file.h"

void ConfigFile::removeMarked() {}
