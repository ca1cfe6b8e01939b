/* basekit/io.h: line input from standard input.
 *
 * read_stdin reads one line into a buffer that the caller owns and sizes,
 * takes the newline off, and then drops the rest of the line and whatever
 * else standard input holds buffered, so the next call starts on fresh input.
 * A read interrupted by a signal is tried again: no character is lost. It
 * writes no log lines and keeps errno: it reports through its result. Not
 * thread-safe (it uses the stdin stream). */
#ifndef BASEKIT_IO_H_
#define BASEKIT_IO_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* Reads one line into `buffer` of capacity *length (terminator included;
 * above INT_MAX read as INT_MAX), at most capacity - 1 characters, and drops
 * its newline. 1: *length = the characters before the first zero, newline
 * counted. When the capacity - 1 characters fill up before the newline, the
 * rest of the line is read and dropped up to and including its newline
 * (waiting for it if it has not come yet); a line that fits never waits for
 * more input. Then what stdin still buffers is dropped: on piped or
 * redirected input that holds the lines that came in the same read, so
 * successive calls do not read a file line by line (use getline or fgets on
 * stdin for that, or file_to_string_2 on a path). Capacity 1 reads nothing
 * and only drops what is buffered. 0 at end of input before the first
 * character, on a read error (the buffer's contents then undefined) or for
 * capacity 0; -1 for a null `buffer` or `length`. On 0 and -1, *length and
 * the buffered input are left alone. */
BASEKIT_API int read_stdin(char* buffer, uint64_t* length);

BASEKIT_END_DECLS

#endif /* BASEKIT_IO_H_ */
