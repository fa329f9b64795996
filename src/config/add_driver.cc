// The add edit.
#include "config/config_file.h"

bool ConfigFile::addDriver() { return true; }
