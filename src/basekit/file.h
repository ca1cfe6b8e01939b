/* basekit/file.h: whole-file reading and counting by path, and the file record.
 *
 * Every routine that takes a path opens the file afresh for reading (as
 * file_open(p, "r") would, with its failure line), reads it and closes it
 * again: no descriptor stays open from one call to the next, on any path.
 * Counts and lengths are the bytes read until end of file (text mode is
 * binary on this platform), zero bytes included. Reads are large (a whole
 * file's size, or blocks of 256 KiB), retried when a signal interrupts them.
 * A source whose size fstat does not tell (a pipe, a /proc file) is read in
 * such blocks and copied into the buffer that gathers it: one block of
 * 256 KiB for the call beside that buffer, none when a first 4 KiB read
 * comes up short, and the stack when it cannot be had.
 *
 * Kinds of file. A "sized" file is a regular file whose size is not a whole
 * number of pages: its size from fstat is trusted only by the counting pass
 * of file_to_string_1, which needs a length before reading. Every other file
 * (pipe, FIFO, character device, the /proc and /sys files, which report 0 or
 * one page whatever they hold, a regular file of whole pages) is read once,
 * to its end: a second pass would find a drained pipe or wait forever on a
 * FIFO. Elsewhere a size is only where to start reading or how large a first
 * buffer to take.
 *
 * Read errors. A read that fails (other than for a signal) fails the routine:
 * it writes its line "file::<routine> -> <error text>\n" (file_count_occurrence
 * and file_create write the file_to_string_2 line, whose reading they share),
 * releases what it gathered and gives its failure result. A directory opens
 * and fails on its first read (EISDIR).
 *
 * Every buffer returned belongs to the caller and goes back with
 * deallocate_1D_c (basekit/ptrop.h); a record goes back with file_destroy.
 * Other failures write "file::<routine> -> <error text>\n" lines to the log
 * (basekit/logger.h) for file_open, file_close, file_to_string_2, file_create
 * (a record that cannot be allocated, or a null path) and file_destroy; the
 * other routines leave the lines of what they call (file_open,
 * allocate_1D_c, str_copy). errno is left as it was unless a routine fails.
 * Every routine needs a few KiB of stack at most. Not thread-safe (the log). */
#ifndef BASEKIT_FILE_H_
#define BASEKIT_FILE_H_

#include <stdint.h>
#include <stdio.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* A snapshot of a file: its path `p`, its content `s` (terminated) and its
 * length `l`, taken when the record was built. `f` is a stream slot that no
 * routine here opens, reads or closes; file_create leaves it null. */
typedef struct t_file {
  FILE* f;
  char* p;
  char* s;
  uint64_t l;
} t_file;

/* fopen(p, r); null after "file::file_open -> %s\n" when no stream results
 * (also for a null `p` or `r`). */
BASEKIT_API FILE* file_open(const char* p, const char* r);

/* Closes `f`; a failed close, or a null `f`, writes "file::file_close -> %s\n". */
BASEKIT_API void file_close(FILE* f);

/* The number of newline characters in the file at `p` (a last line without
 * one is not counted), counted block by block as it is read; 0 when it
 * cannot be opened, and 0 after "file::file_count_line -> %s\n" when a read
 * fails. Allocates one block of at most 256 KiB for the call (none for a
 * file of less than 4 KiB); when that cannot be had it reads on the stack,
 * more slowly, so it never fails for memory. */
BASEKIT_API uint64_t file_count_line(const char* p);

/* The number of characters in the file at `p`, as reading it to its end
 * would count them. A regular file larger than 4 KiB is read from the start
 * of the 4 KiB block that holds its reported end (from its start when that
 * block falls short of what the size promised): one block whatever the
 * size, unless the file holds less than it reports. Any other file is read
 * whole. 0 when it cannot be
 * opened, and 0 after "file::file_length -> %s\n" when a read fails.
 * Allocates as file_count_line does when it reads past the block. */
BASEKIT_API uint64_t file_length(const char* p);

/* The file, terminated. A sized file: a zero-filled buffer of its size and
 * one (allocate_1D_c), into which that many characters at most are read
 * (what the file gained since fstat is dropped; what it lost stays zero).
 * Any other file: read once into a buffer that grows, then trimmed. The
 * terminator alone, after file_open's line twice (the counting pass and the
 * reading pass), when it cannot be opened; null after allocate_1D_c's line
 * when the first buffer cannot be obtained; null after
 * "file::file_to_string_1 -> %s\n" when a read fails or the buffer cannot
 * grow. */
BASEKIT_API char* file_to_string_1(const char* p);

/* The file, terminated, read once into a buffer presized from a regular
 * file's size (or a 64 KiB block) that doubles when full and is trimmed at
 * the end. Null after "file::file_to_string_2 -> %s\n" when it cannot be
 * opened, read or held. */
BASEKIT_API char* file_to_string_2(const char* p);

/* The file, not terminated, with its length in *l (when `l` is not null),
 * read as file_to_string_2 reads it into a first buffer from allocate_1D_c;
 * an empty or unopenable file gives one zero character, *l 0. Null with *l 0
 * when the buffer cannot be grown, when its first one failed and nothing was
 * read, or (after "file::file_to_string_3 -> %s\n") when a read fails. */
BASEKIT_API char* file_to_string_3(const char* p, uint64_t* l);

/* The number of `c` before the first zero character of the file at `p` (0
 * for a `c` of zero), counted block by block as it is read; the file is
 * still read to its end. 0 after "file::file_to_string_2 -> %s\n" (with
 * file_open's line first when it cannot be opened) when it cannot be opened
 * or a read fails. Allocates as file_count_line does, so it never fails for
 * memory. */
BASEKIT_API uint64_t file_count_occurrence(const char* p, char c);

/* A new record of the file at `s`: a copy of the path, the content as
 * file_to_string_2 reads it and the number of bytes it holds (one reading,
 * so `l` is always the length of `s`, however the file changes), f null.
 * Null with nothing kept when a part fails (the lines of that part). */
BASEKIT_API t_file* file_create(const char* s);

/* Releases the record with its path and content, leaving `f->f` open; a null
 * record writes "file::file_destroy -> %s\n". */
BASEKIT_API void file_destroy(t_file* f);

BASEKIT_END_DECLS

#endif /* BASEKIT_FILE_H_ */
