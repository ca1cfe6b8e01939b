#include "basekit/logger.h"

#include "basekit/internal/diag.h"

// The stream `logger` itself is defined in internal/diag.cpp.

extern "C" void logger_on(void) { basekit::internal::log_open("logger.txt"); }

extern "C" void logger_off(void) { basekit::internal::log_close(); }
