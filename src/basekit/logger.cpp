#include "basekit/logger.h"

#include <cstdio>

FILE* logger = nullptr;

namespace {
constexpr const char kLogName[] = "logger.txt";
}  // namespace

extern "C" void logger_on(void) {
  if (logger != nullptr) std::fclose(logger);
  std::remove(kLogName);
  logger = std::fopen(kLogName, "w");
}

extern "C" void logger_off(void) {
  if (logger == nullptr) return;
  std::fclose(logger);
  logger = nullptr;
}
