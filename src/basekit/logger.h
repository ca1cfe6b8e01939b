/* basekit/logger.h: the diagnostic log.
 *
 * Every routine of the library that meets a failure writes one line to the
 * global stream `logger`, in the form "unit::routine -> <error text>\n", where
 * the error text is strerror(errno) at the moment of the failure. A failure
 * that passes through several routines leaves one line per level, the
 * innermost first. While the log is not open (before logger_on, after a failed
 * creation of the file, after logger_off) lines are dropped. A few lines of
 * basekit/str.h have forms of their own, listed there.
 *
 * Ownership: the stream belongs to the library; close it with logger_off,
 * never with fclose. It is one process-wide global without a lock: not
 * thread-safe. The name is the library's: a program that defines a `logger` of
 * its own does not link with the static library. */
#ifndef BASEKIT_LOGGER_H_
#define BASEKIT_LOGGER_H_

#include <stdio.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* The open diagnostic stream, or null while the log is not open. */
extern BASEKIT_API FILE* logger;

/* Deletes any "logger.txt" in the current directory and creates it anew for
 * writing; `logger` then holds the stream. An open log is closed first. A
 * failed creation leaves `logger` null and reports nothing. errno is kept. */
BASEKIT_API void logger_on(void);

/* Closes the log (writing out what it buffers) and sets `logger` to null.
 * Does nothing while the log is not open. errno is kept. */
BASEKIT_API void logger_off(void);

BASEKIT_END_DECLS

#endif /* BASEKIT_LOGGER_H_ */
