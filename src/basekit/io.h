/* basekit/io.h: line input from standard input.
 *
 * read_stdin reads one line into a buffer that the caller owns and sizes,
 * takes the newline off, and then discards whatever standard input still
 * holds buffered, so the next read starts on fresh input (the unread rest of
 * a line longer than the buffer included). It writes no log lines: it reports
 * through its result. Not thread-safe (it uses the stdin stream). */
#ifndef BASEKIT_IO_H_
#define BASEKIT_IO_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* Reads one line of at most *length - 1 characters into `buffer` (*length is
 * its capacity, the terminator included; a capacity above INT_MAX reads as
 * INT_MAX) and drops a final newline. Returns 1 with *length set to the
 * characters read before the first zero character, the newline counted;
 * 0 at end of input or on a read error before the first character, or for a
 * capacity of 0, with *length untouched and nothing discarded; -1 when
 * `buffer` or `length` is null, with standard input untouched. */
BASEKIT_API int read_stdin(char* buffer, uint64_t* length);

BASEKIT_END_DECLS

#endif /* BASEKIT_IO_H_ */
