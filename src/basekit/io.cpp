#include "basekit/io.h"

#include <stdio_ext.h>

#include <climits>
#include <cstdio>
#include <cstring>

extern "C" int read_stdin(char* buffer, uint64_t* length) {
  if (buffer == nullptr || length == nullptr) return -1;
  if (*length == 0) return 0;
  const int capacity = *length > INT_MAX ? INT_MAX : static_cast<int>(*length);
  if (std::fgets(buffer, capacity, stdin) == nullptr) return 0;
  // fgets stores a newline only as the last character before its terminator;
  // a zero character read from the line ends the text earlier.
  const std::size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') buffer[n - 1] = '\0';
  *length = n;
  __fpurge(stdin);
  return 1;
}
