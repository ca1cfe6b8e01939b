#include "basekit/io.h"

#include <stdio_ext.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "basekit/internal/diag.h"

namespace {

// The next character of standard input, or EOF at the end of input or on a
// read error; a read interrupted by a signal is tried again. The stream only
// returns EOF with its end or its error flag set, so without the end flag the
// read failed and errno says why.
int next_char() {
  int c;
  while ((c = getc_unlocked(stdin)) == EOF && !feof_unlocked(stdin) && errno == EINTR)
    clearerr_unlocked(stdin);
  return c;
}

// Stores at most capacity - 1 characters, up to and including a newline, as
// fgets does: the count stored, or -1 on a read error.
int read_line(char* buffer, int capacity) {
  int n = 0;
  while (n < capacity - 1) {
    const int c = next_char();
    if (c == EOF) {
      if (!feof_unlocked(stdin) && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

}  // namespace

extern "C" int read_stdin(char* buffer, uint64_t* length) {
  if (buffer == nullptr || length == nullptr) return -1;
  if (*length == 0) return 0;
  const int capacity = *length > INT_MAX ? INT_MAX : static_cast<int>(*length);
  const basekit::internal::errno_saver keep;
  flockfile(stdin);
  const int n = read_line(buffer, capacity);
  int result = 0;
  if (n > 0 || (n == 0 && capacity == 1)) {
    buffer[n] = '\0';
    // A line cut short by the buffer: the rest of it, however long, is read
    // and dropped up to its newline, so it never reaches the next call.
    if (n == capacity - 1 && n > 0 && buffer[n - 1] != '\n') {
      int c;
      while ((c = next_char()) != EOF && c != '\n') {
      }
    }
    __fpurge(stdin);
    // A zero character read from the line ends the text earlier.
    const std::size_t text = std::strlen(buffer);
    if (text > 0 && buffer[text - 1] == '\n') buffer[text - 1] = '\0';
    *length = text;
    result = 1;
  }
  funlockfile(stdin);
  return result;
}
