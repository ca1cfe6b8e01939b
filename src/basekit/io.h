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

/* Reads one line into `buffer` of capacity *length (terminator included;
 * above INT_MAX read as INT_MAX) and drops its newline. On piped or
 * redirected input the discarded rest holds the lines that came in the same
 * read, so successive calls do not read a file line by line: use getline or
 * fgets on stdin for that, or file_to_string_2 on a path. 1: *length = the
 * characters before the first zero, newline counted. 0 at end of input, on a
 * read error or for capacity 0; -1 for a null `buffer` or `length`. On 0 and
 * -1, *length and the buffered input are left alone. */
BASEKIT_API int read_stdin(char* buffer, uint64_t* length);

BASEKIT_END_DECLS

#endif /* BASEKIT_IO_H_ */
