/*
 * Hands C and C++ callers the version string compiled into the library.
 */
#include "basekit/version.h"

extern "C" const char* basekit_version(void) { return BASEKIT_VERSION_STRING; }
