/* basekit/logger.h: the diagnostic log, where failures go.
 *
 * Every routine of the library that meets a failure writes one line to the
 * global stream `logger`, in the form "unit::routine -> <error text>\n", where
 * the error text is strerror(errno) at the moment of the failure. A failure
 * that passes through several routines leaves one line per level, the
 * innermost first. While the log is not open (before logger_on, after a failed
 * creation of the file, after logger_off) lines are dropped. A few lines of
 * basekit/str.h have forms of their own, listed there.
 *
 * Destinations: logger_on makes ./logger.txt afresh (or what BASEKIT_LOG
 * names); logger_to_path a file of the caller's choice; logger_to_stream a
 * stream the caller owns. Choosing one while another is open closes the one
 * the library opened (after writing out what it buffers), or flushes and
 * forgets the caller's: no line is lost and none goes to a closed stream.
 * Every descriptor the library opens is close-on-exec.
 *
 * Besides the stream, every failure line goes as a t_failure to the handler
 * set by logger_set_handler, if any, and into the calling thread's last
 * failure (logger_last_failure), whether or not a stream is open. To tell a
 * failure from an empty result: clear, call, look.
 *
 *   logger_clear_failure();
 *   uint64_t n = file_count_line(p);
 *   if (logger_last_failure() != NULL) ... the 0 is a failure ...
 *
 * Threads: a line may be written from any thread (stdio locks the stream),
 * and each thread has its own last failure. The destination and the handler
 * are process-wide and not synchronised: set them before other threads log,
 * and change them only while no other thread does.
 *
 * Ownership: a stream the library opened belongs to it; close it with
 * logger_off, never with fclose. The name is the library's: a program that
 * defines a `logger` of its own does not link with the static library. */
#ifndef BASEKIT_LOGGER_H_
#define BASEKIT_LOGGER_H_

#include <stdio.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* One failure line. `line` is the exact text the stream receives, without
 * its final newline; `error` the errno value whose text the line carries (0
 * when the line carries none); `subject` the path that a file routine
 * failed on (null for the other routines). Fields may be added at the end
 * only. */
typedef struct {
  const char* line;
  int error;
  const char* subject;
} t_failure;

/* A handler of failure lines (logger_set_handler). */
typedef void (*t_failure_handler)(const t_failure* f, void* ctx);

/* A destination taken out of the log by logger_detach, for logger_attach.
 * Opaque: only logger_attach reads it. */
typedef struct {
  FILE* stream;
  int owned;
} t_log_destination;

/* The current diagnostic stream, or null while the log is not open. */
extern BASEKIT_API FILE* logger;

/* Deletes any "logger.txt" in the current directory and creates it anew for
 * writing; `logger` then holds the stream (fully buffered, close-on-exec).
 * An open log is closed first. A failed creation leaves `logger` null and
 * reports nothing. When the environment variable BASEKIT_LOG (read with
 * secure_getenv) is "stderr", the log is standard error instead; when it is
 * another non-empty value, the file it names, appended and line-buffered
 * (null when that cannot be opened). errno is kept. */
BASEKIT_API void logger_on(void);

/* Closes the log the library opened (writing out what it buffers), or
 * flushes and forgets a stream of the caller's; `logger` is then null. Does
 * nothing while the log is not open. errno is kept. */
BASEKIT_API void logger_off(void);

/* Makes the file at p the log: truncated (append 0) or appended to (append
 * 1), line-buffered so that each whole line is one write (the lines of
 * several processes appending to one file stay whole; one longer than the
 * stream's buffer, some KiB, may take several), close-on-exec. Then
 * closes or forgets the destination it replaces. Returns 0; -1 with errno set
 * (EINVAL for a null p) when the file cannot be opened, the current
 * destination unchanged. errno is kept on success. */
BASEKIT_API int logger_to_path(const char* p, int append);

/* Makes f, a stream the caller owns (stderr, a pipe), the log; the library
 * never closes it: logger_off flushes and forgets it. A null f is logger_off.
 * errno is kept. */
BASEKIT_API void logger_to_stream(FILE* f);

/* Takes the current destination out of the log without closing or flushing
 * it and returns it; `logger` is then null. Returns a destination of no
 * stream while the log is not open. errno is kept. */
BASEKIT_API t_log_destination logger_detach(void);

/* Closes or forgets the current destination, as choosing a new one does,
 * and puts d, from logger_detach, back as the log with the ownership it had.
 * errno is kept. */
BASEKIT_API void logger_attach(t_log_destination d);

/* Sets the handler: fn(f, ctx) is called once for every failure line, in
 * the thread that met the failure, before the failing routine returns,
 * whether or not a stream is open. A null fn removes it. f and its texts are
 * valid during the call only. A failure met inside the handler goes to the
 * stream alone: it is not handed to the handler again, nor kept as the last
 * failure. errno is kept. */
BASEKIT_API void logger_set_handler(void (*fn)(const t_failure* f, void* ctx), void* ctx);

/* The current handler, or null; *ctx (when ctx is not null) receives its
 * context. errno is kept. */
BASEKIT_API t_failure_handler logger_get_handler(void** ctx);

/* The calling thread's most recent failure since it last cleared it, or
 * null. A successful call leaves it as it is. Kept in fixed storage of the
 * thread: the line keeps at most 511 bytes and the subject at most 255,
 * longer texts are cut (the stream still gets the whole line). Valid until
 * the thread's next failure or clear. Allocates nothing; errno is kept. */
BASEKIT_API const t_failure* logger_last_failure(void);

/* Forgets the calling thread's last failure: logger_last_failure then gives
 * null. errno is kept. */
BASEKIT_API void logger_clear_failure(void);

BASEKIT_END_DECLS

#endif /* BASEKIT_LOGGER_H_ */
