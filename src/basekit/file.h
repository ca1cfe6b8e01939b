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
 * (a record that cannot be allocated, or a null path) and file_destroy; the
 * other routines leave the lines of what they call (file_open,
 * allocate_1D_c, str_copy). Not thread-safe (the log). */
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
 * one is not counted); 0 when it cannot be opened. */
BASEKIT_API uint64_t file_count_line(const char* p);

/* The number of characters in the file at `p`; 0 when it cannot be opened. */
BASEKIT_API uint64_t file_length(const char* p);

/* The file, terminated, in a buffer sized by a first pass (file_length); what
 * the file gained since is dropped. The terminator alone when the file cannot
 * be opened; null when the buffer cannot be obtained. */
BASEKIT_API char* file_to_string_1(const char* p);

/* The file, terminated, read in one pass; null after
 * "file::file_to_string_2 -> %s\n" when it cannot be opened or held. */
BASEKIT_API char* file_to_string_2(const char* p);

/* The file, not terminated, with its length in *l (when `l` is not null); an
 * empty or unopenable file gives one zero character, *l 0. Null when the
 * buffer cannot be grown, or when its first one failed and nothing was read. */
BASEKIT_API char* file_to_string_3(const char* p, uint64_t* l);

/* The number of `c` before the first zero character of the file at `p` (0
 * for a `c` of zero), as file_to_string_2 reads it; 0 when that fails. */
BASEKIT_API uint64_t file_count_occurrence(const char* p, char c);

/* A new record of the file at `s` (path copy, file_to_string_2 content,
 * file_length length, f null); null with nothing kept when a part fails. */
BASEKIT_API t_file* file_create(const char* s);

/* Releases the record with its path and content, leaving `f->f` open; a null
 * record writes "file::file_destroy -> %s\n". */
BASEKIT_API void file_destroy(t_file* f);

BASEKIT_END_DECLS

#endif /* BASEKIT_FILE_H_ */
