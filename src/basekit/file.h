/* basekit/file.h: whole-file reading and counting by path, and the file record.
 *
 * Every routine that takes a path opens the file afresh with file_open (mode
 * "r"), reads it to its end and closes it with file_close: no stream stays
 * open from one call to the next. Counts and lengths are the bytes read until
 * end of file or a read error (text mode is binary on this platform), zero
 * bytes included; a size that the file system reports is never trusted, so
 * pipes and /proc files read whole too.
 *
 * Every buffer returned belongs to the caller and goes back with
 * deallocate_1D_c (basekit/ptrop.h); a record goes back with file_destroy.
 * Failures write "file::<routine> -> <error text>\n" lines to the log
 * (basekit/logger.h) for file_open, file_close, file_to_string_2, file_create
 * and file_destroy; the other routines leave the lines of the routines they
 * call (file_open, allocate_1D_c, str_copy). Not thread-safe (the log). */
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

/* fopen(p, r). When no stream results (or `p` or `r` is null) writes
 * "file::file_open -> %s\n" and returns null. */
BASEKIT_API FILE* file_open(const char* p, const char* r);

/* Closes `f`. A failed close, or a null `f` (nothing is closed), writes
 * "file::file_close -> %s\n". */
BASEKIT_API void file_close(FILE* f);

/* The number of newline characters in the file at `p` (a last line without
 * a newline is not counted); 0 when it cannot be opened. */
BASEKIT_API uint64_t file_count_line(const char* p);

/* The number of characters in the file at `p`; 0 when it cannot be opened. */
BASEKIT_API uint64_t file_length(const char* p);

/* The whole file at `p`, terminated, in a buffer sized by a first counting
 * pass (file_length); characters the file gained after that pass are dropped.
 * When the buffer cannot be obtained: null (allocate_1D_c's line), and the
 * file is not read again. When the file cannot be opened: file_open's line
 * twice, and a buffer holding only the terminator. */
BASEKIT_API char* file_to_string_1(const char* p);

/* The whole file at `p`, terminated, in one read-to-the-end pass. When the
 * file cannot be opened, or the buffer cannot be obtained or grown, writes
 * "file::file_to_string_2 -> %s\n" and returns null, nothing kept. */
BASEKIT_API char* file_to_string_2(const char* p);

/* The whole file at `p`, not terminated; *l receives its character count.
 * An empty file or one that cannot be opened gives a buffer of one zero
 * character with *l 0 (null with allocate_1D_c's line when even that cannot be
 * obtained). When the buffer cannot be grown: null, *l 0, nothing kept.
 * `l` may be null when the count is not wanted. */
BASEKIT_API char* file_to_string_3(const char* p, uint64_t* l);

/* The number of characters equal to `c` before the first zero character of
 * the file at `p` (so 0 for a `c` of zero); 0 when file_to_string_2 fails. */
BASEKIT_API uint64_t file_count_occurrence(const char* p, char c);

/* A new record of the file at `s`: a copy of the path, the content as
 * file_to_string_2 reads it, the length as file_length counts it, f null.
 * Null with nothing kept when any part cannot be obtained; only a failed
 * record allocation or a null `s` writes "file::file_create -> %s\n". */
BASEKIT_API t_file* file_create(const char* s);

/* Releases the record, its path and its content; `f->f` is not closed. A
 * null record writes "file::file_destroy -> %s\n" and does nothing else. */
BASEKIT_API void file_destroy(t_file* f);

BASEKIT_END_DECLS

#endif /* BASEKIT_FILE_H_ */
