#include "basekit/logger.h"

#include "basekit/internal/diag.h"

// The stream `logger` itself is defined in internal/diag.cpp.

extern "C" void logger_on(void) { basekit::log_open("logger.txt"); }

extern "C" void logger_off(void) { basekit::log_close(); }
