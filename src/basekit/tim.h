/* basekit/tim.h: calendar-free durations.
 *
 * A t_time splits a number of seconds into years, months, days, hours,
 * minutes and seconds on a fixed scale: a year is 365 days (31536000 s), a
 * month 30 days (2592000 s), a day 86400 s. Each quantity is a double held in
 * its own one-element array from allocate_1D_d (basekit/ptrop.h). A record is
 * complete when it and all six arrays are present; every routine but creation,
 * destruction and is_time_null refuses an incomplete one.
 *
 * Ownership: a record returned by time_create_structure, time_add or time_sub
 * is new and belongs to the caller, who releases it (arrays included) with
 * time_destroy_structure. Operands are only read.
 *
 * Failures write one line to the log (basekit/logger.h):
 * "tim::<routine> -> <error text>\n"; a failed array allocation leaves the
 * "allocate::allocate_1D_d -> ..." line instead.
 *
 * Every routine computes to nearest, whatever the caller's rounding mode
 * (which it restores): the results are the same in every mode. */
#ifndef BASEKIT_TIM_H_
#define BASEKIT_TIM_H_

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* A duration: each field points to one double. */
typedef struct t_time {
  double* yea; /* years of 365 days */
  double* mon; /* months of 30 days */
  double* day;
  double* hou;
  double* min;
  double* sec;
} t_time;

/* Returns a new complete record with all six quantities 0.0, or null when the
 * record or one of its arrays cannot be obtained (nothing is left allocated;
 * the line is this routine's for the record, the allocation's for an array). */
BASEKIT_API t_time* time_create_structure(void);

/* Returns 1 when `t` is null or any of its six arrays is null, else 0.
 * Writes nothing. */
BASEKIT_API unsigned int is_time_null(const t_time* t);

/* Releases the record and every array it holds; null arrays are skipped.
 * A null `t` writes its line and does nothing else. */
BASEKIT_API void time_destroy_structure(t_time* t);

/* Prints the record as a 24-column box on standard output, each quantity
 * rounded to a whole number (halves to even), a zero of either sign as 0, and
 * right-aligned in ten columns (a wider one widens its own line). The output
 * starts and ends with a newline. An incomplete `t` writes its line and prints
 * nothing. */
BASEKIT_API void time_display(const t_time* t);

/* Overwrites the six quantities of `t` with the split of `x` seconds, the
 * fraction of a second dropped: whole numbers, months 0-12, days 0-29 (0-4 in
 * month 12, the last five days of a 365-day year), hours 0-23, minutes and
 * seconds 0-59; a negative duration gives a negative year count, and zero of
 * either sign gives +0 in all six. Below 2^53 every field is the exact floor
 * division. Beyond, the five below the years are still exact and the year
 * count is exact while below 2^53, else within a double's precision of it, so
 * the fields sum back to x within a double's precision up to DBL_MAX. NaN gives NaN in
 * all six; an infinity gives that infinity as the years and 0 in the other
 * five. An incomplete `t` writes its line and is left unchanged. */
BASEKIT_API void time_format(double x, t_time* t);

/* Returns the total number of seconds the record holds (its quantities need
 * not be in range), or -1 after its line for an incomplete `t`. */
BASEKIT_API double time_second(const t_time* t);

/* Return a new record of the split of t1 + t2 (time_add) or of t1 - t2,
 * floored at zero (time_sub). An incomplete operand gives time_second's line
 * and null; a result that cannot be created gives the creation's line, then
 * time_format's line, and null. Nothing is left allocated on failure. */
BASEKIT_API t_time* time_add(const t_time* t1, const t_time* t2);
BASEKIT_API t_time* time_sub(const t_time* t1, const t_time* t2);

BASEKIT_END_DECLS

#endif /* BASEKIT_TIM_H_ */
