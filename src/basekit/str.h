/* basekit/str.h: zero-terminated texts and descriptor strings.
 *
 * A text is a run of 8-bit characters ended by a zero character; its length
 * is the count before that terminator. Characters are classified by their
 * code alone, with no locale: the letters are a-z and A-Z, the digits 0-9,
 * and no code from 128 to 255 is either.
 *
 * Ownership: every text returned here is a new heap block with room for
 * exactly its characters and the terminator; the caller releases it with
 * deallocate_1D_c (or free). Every descriptor string returned here is a new
 * t_1Dc whose `x` is its room, the terminator's place included; the caller
 * releases it with destroy_1D_c. Arguments are read, never released, and must
 * not be null unless a routine says what it does with a null one.
 *
 * Log lines (written to `logger`, <err> being strerror(errno)):
 *   "str::str_copy_array -> <err>"                     (no line break)
 *   "str :: str_extract :: <err>"                      (no line break)
 *   "str::strda_replace -> <err>"                      (no line break)
 *   "str :: str_replace_tab :: <err>"                  (no line break)
 *   "str::strda_replace -> you want to copy \"...\" which its length is N
 *    but destination's max length is X\n", and the same for
 *   "str::strda_replace_tab -> ..."                    (refused overwrites)
 * besides the line "allocate::allocate_1D_c -> <err>\n", which the new texts
 * write when their block cannot be allocated (the block comes from malloc,
 * not zero-filled, since every character of it is written), and the lines of
 * create_1D_c beneath the descriptor strings. A line without a break of its
 * own is continued by the next line written.
 *
 * No routine keeps state between calls; the log is one shared stream. */
#ifndef BASEKIT_STR_H_
#define BASEKIT_STR_H_

#include <stdint.h>

#include "basekit/export.h"
#include "basekit/ptrop.h"

BASEKIT_BEGIN_DECLS

/* ---- measuring, counting, classifying ---------------------------------- */

/* The length of `S`, its terminator not counted. */
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_length(const char* S);

/* The number of characters of `s` equal to `c`; the zero character gives 0. */
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_count_occurrence(const char* s, char c);

/* 1 if `c` is one of the characters of `c_list`, else 0. The terminator is
 * not part of the list, so the zero character gives 0. */
BASEKIT_API BASEKIT_NONNULL(2) uint64_t is_in_list(char c, const char* c_list);

/* 1 if `c` is a letter (a-z, A-Z), else 0. */
BASEKIT_API uint64_t is_alpha(char c);

/* 1 if `c` is a digit (0-9), else 0. */
BASEKIT_API uint64_t is_numeric(char c);

/* The number of letters (digits) in `s`. */
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_count_alpha(const char* s);
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_count_numeric(const char* s);

/* The number of the first `n` characters of `S` equal to `c`, zeros counted
 * like any other character (so a `c` of zero counts the zeros). `S` may be
 * null when `n` is 0. */
BASEKIT_API uint64_t str_count_occurrence_n(const char* S, uint64_t n, char c);

/* The number of letters (digits) among the first `n` characters of `S`,
 * zeros included and never counted. `S` may be null when `n` is 0. */
BASEKIT_API uint64_t str_count_alpha_n(const char* S, uint64_t n);
BASEKIT_API uint64_t str_count_numeric_n(const char* S, uint64_t n);

/* 1 if every character of `s` is a letter (a digit), else 0; the empty text
 * gives 1. */
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_is_alpha(const char* s);
BASEKIT_API BASEKIT_NONNULL(1) uint64_t str_is_numeric(const char* s);

/* ---- copying and concatenation ----------------------------------------- */

/* A new copy of `S`, or null when it cannot be allocated (the allocate_1D_c
 * line written). */
BASEKIT_API BASEKIT_NONNULL(1) char* str_copy(const char* S);

/* A new text of the first `length` characters of `S`, zeros copied like any
 * other, plus a terminator: `S` must hold `length` characters, as a zero
 * does not end the copy (a `length` of 0 reads nothing, and `S` may then be
 * null). Allocation failure or a room that does not fit: its line, null. */
BASEKIT_API char* str_copy_tab(const char* S, uint64_t length);

/* Copies `S` and its terminator over the start of `s`, which must have room;
 * the characters after the copied terminator keep their values. */
BASEKIT_API BASEKIT_NONNULL(1, 2) void str_replace(char* s, const char* S);

/* A new text, `s1` followed by `s2`, or null when it cannot be allocated (the
 * allocate_1D_c line written). The two forms differ only in the constness of
 * their parameters. */
BASEKIT_API BASEKIT_NONNULL(1, 2) char* str_concat(char* s1, char* s2);
BASEKIT_API BASEKIT_NONNULL(1, 2) char* str_concat_const(const char* s1, const char* s2);

/* ---- search and extraction --------------------------------------------- */

/* 1 if `pattern` occurs anywhere in `s`, else 0; an empty pattern gives 0.
 * O(length of s + length of pattern) time for every input, no allocation, and
 * no read past either terminator beyond what strlen may do. */
BASEKIT_API BASEKIT_NONNULL(1, 2) uint64_t str_search(const char* s, const char* pattern);

/* The index of the first occurrence of `P` in `S`, or -1 when there is none;
 * the empty pattern is found at 0. The time, the memory and the reads are
 * those of str_search. */
BASEKIT_API BASEKIT_NONNULL(1, 2) int64_t str_find(const char* S, const char* P);

/* The same over exactly the `n` characters of `S` and the `m` of `P`, zeros
 * being ordinary characters: nothing past them is read. O(n + m) time for
 * every input, no allocation. Either may be null when its length is 0. */
BASEKIT_API int64_t str_find_n(const char* S, uint64_t n, const char* P, uint64_t m);

/* The number of non-overlapping occurrences of `P` in `S`, taken from left
 * to right (so "aa" occurs twice in "aaaaa"); 0 for an empty pattern. The
 * time, the memory and the reads are those of str_search. */
BASEKIT_API BASEKIT_NONNULL(1, 2) uint64_t str_count_pattern(const char* S, const char* P);

/* The same over exactly the `n` characters of `S` and the `m` of `P`, as for
 * str_find_n. Either may be null when its length is 0. */
BASEKIT_API uint64_t str_count_pattern_n(const char* S, uint64_t n, const char* P, uint64_t m);

/* A new text of what lies between the first `start` of `s` and the next
 * `end` (or the end of `s`), further `start`s left out; the empty text when
 * `s` holds no `start` (a zero marker never matches). Allocation failure:
 * the allocate_1D_c line, its own line, null. */
BASEKIT_API BASEKIT_NONNULL(1) char* str_extract(const char* s, char start, char end);

/* ---- descriptor strings ------------------------------------------------ */

/* A new descriptor string holding `S`, `x` = its length + 1; null when
 * create_1D_c fails (a record without its array is released first). */
BASEKIT_API BASEKIT_NONNULL(1) t_1Dc* strda_copy(const char* S);

/* Overwrites `s` with `S` if it fits (length < `s->x`), leaving `x` and the
 * characters after the new terminator; else, or for a null argument, its line. */
BASEKIT_API void strda_replace(t_1Dc* s, const char* S);

/* The same with the first `S_length` characters of `S`, zeros copied like
 * any other; a refusal shows `S` up to its first zero, at most `S_length`. */
BASEKIT_API void strda_replace_tab(t_1Dc* s, const char* S, uint64_t S_length);

/* A new descriptor string, the text of `s1` then that of `s2`, `x` = their
 * lengths + 1; null when create_1D_c fails, as for strda_copy. */
BASEKIT_API BASEKIT_NONNULL(1, 2) t_1Dc* strda_concat(const t_1Dc* s1, const t_1Dc* s2);

BASEKIT_END_DECLS

#endif /* BASEKIT_STR_H_ */
