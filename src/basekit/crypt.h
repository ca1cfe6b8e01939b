/* basekit/crypt.h: bit arrays, integer and text conversion, binary words.
 *
 * A bit array is a block of t_bit cells, cell 0 the least significant, whose
 * cell count travels beside the pointer. A cell is meant to hold 0 or 1; each
 * routine says what it makes of any other value. Arithmetic is fixed-width and
 * unsigned: a carry out of the top cell is dropped.
 *
 * Ownership: every array or word a routine returns is new and belongs to the
 * caller, who releases it with bit_destroy / binw_destroy (arrays are plain
 * malloc blocks, so free() works too). Operands are only read. A request for
 * zero cells gives a valid, non-null array of no cells.
 *
 * Failures write "crypt::<routine> -> <error text>\n" to the log
 * (basekit/logger.h), the innermost routine first: a failed allocation shows
 * as the line of bit_create (or bit_create_random), then the line of each
 * caller that reports it. A count whose byte size does not fit in memory is
 * refused like a failed allocation (errno ENOMEM). */
#ifndef BASEKIT_CRYPT_H_
#define BASEKIT_CRYPT_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* One bit cell, meant to hold 0 or 1. */
typedef uint16_t t_bit;

/* 64: the cell count of every integer conversion and two's complement. */
extern BASEKIT_API const int16_t BIT;

/* ---- bit arrays ---------------------------------------------------------- */

/* A new array of x cells, all 0, or each rand() % 2 drawn in index order
 * (bit_create_random). Failure: the routine's line, null. */
BASEKIT_API t_bit* bit_create(uint64_t x);
BASEKIT_API t_bit* bit_create_random(uint64_t x);

/* Releases an array. Null p: its line, nothing released. */
BASEKIT_API void bit_destroy(t_bit* p);

/* Prints a newline, then the x cells of p in decimal, cell 0 first, with no
 * separator and no final newline. Null p: its line, nothing printed. */
BASEKIT_API void bit_display(const t_bit* p, uint64_t x);

/* A new array of x cells: the first min(x, offset) copied from b, the rest 0;
 * b must hold those min(x, offset) cells. Null b or a failed allocation: its
 * line, null. */
BASEKIT_API t_bit* bit_z_fill(const t_bit* b, uint64_t x, uint64_t offset);

/* Unsigned three-way comparison: 1 when x > y, -1 when x < y, 0 when equal. */
BASEKIT_API int cmp_ui(uint64_t x, uint64_t y);

/* Full adder: a new 2-cell array {sum, carry out} of a + b + r; {0, 0} when
 * an input is neither 0 nor 1. Null after bit_create's line when the pair
 * cannot be made. */
BASEKIT_API t_bit* bit_add_single(t_bit a, t_bit b, t_bit r);

/* A new array of max(x, y) cells: a + b, the shorter zero-extended, the final
 * carry dropped; a cell other than 0/1 gives sum 0, no carry. Null operand or
 * a failed allocation: its line, null. */
BASEKIT_API t_bit* bit_add(const t_bit* a, uint64_t x, const t_bit* b, uint64_t y);

/* A new array of x cells: 1 where b holds 0, else 0. Null b or a failed
 * allocation: its line, null. */
BASEKIT_API t_bit* bit_not(const t_bit* b, uint64_t x);

/* Two's complement (NOT, then plus one): a new array of BIT cells holding minus
 * the first min(x, BIT) cells of b, zero-extended, a non-zero cell read as 1.
 * Null b: null, no line; a failed allocation: bit_create's line, null. */
BASEKIT_API t_bit* bit_1_complement(const t_bit* b, uint64_t x);

/* ---- integer and text conversion ----------------------------------------- */

/* A new array of BIT cells: x in two's complement, cell 63 the sign. *l (not
 * null) gets BIT first, also when the array cannot be made (then null, after
 * bit_create's line). */
BASEKIT_API BASEKIT_NONNULL(2) t_bit* dec_to_bin(int64_t x, uint64_t* l);

/* A new array of s_length groups of BIT cells, each the integer form of one
 * character of s read as signed 8-bit (no terminator needed). *l gets
 * s_length * BIT (a 64-bit product) first, also on failure (then null). */
BASEKIT_API BASEKIT_NONNULL(3) t_bit* str_to_bin(const char* s, uint64_t s_length, uint64_t* l);

/* The value of the l cells of b: unsigned (each cell weighing value * 2^i)
 * when the top cell is 0, else l-cell two's complement; cells past BIT weigh
 * nothing. 0 for l 0 or null b. Writes no line. */
BASEKIT_API int64_t bin_to_dec(const t_bit* b, uint64_t l);

/* ---- binary words -------------------------------------------------------- */

/* A bit array with its cell count. v may be null while l is not 0 when the
 * array of an operation could not be made. */
typedef struct t_binw {
  t_bit* v;
  uint64_t l;
} t_binw;

/* A new record with v null and l 0. Failure: its line, null. */
BASEKIT_API t_binw* binw_create_empty(void);

/* A new record of x zero cells, or null: after binw_create_empty's line and
 * its own, or when the cells fail, after bit_create's line alone. */
BASEKIT_API t_binw* binw_create(uint64_t x);

/* A new record of x random cells, l = x; kept with v null when the cells
 * fail. Null when the record cannot be made (its line). */
BASEKIT_API t_binw* binw_create_random(uint64_t x);

/* Releases a record and its array (a null v without a line). Null b: its
 * line. */
BASEKIT_API void binw_destroy(t_binw* b);

/* bit_display of the record's cells. Null p: its line, nothing printed. */
BASEKIT_API void binw_display(const t_binw* p);

/* The routines below return a new record, or null after binw_create_empty's
 * line and their own when it cannot be made. When the inner array routine
 * fails, the record is kept with v null and l the count it should have had. */

/* b's length, cells from offset upward cleared (bit_z_fill). Null b or b->v:
 * its line, null. */
BASEKIT_API t_binw* binw_z_fill(const t_binw* b, uint64_t offset);

/* The sum (bit_add), of the larger length. A null record or v: its line,
 * null. */
BASEKIT_API t_binw* binw_add(const t_binw* a, const t_binw* b);

/* The bitwise NOT (bit_not). A null record or v: its line, null. */
BASEKIT_API t_binw* binw_not(const t_binw* b);

/* The two's complement, l = b->l: v holds BIT cells (bit_1_complement) for
 * l <= BIT, else the complement over all l cells. Null b: its line and an
 * empty record. No own line when the record cannot be made. */
BASEKIT_API t_binw* binw_1_complement(const t_binw* b);

/* Records of dec_to_bin(x) (l = BIT) and str_to_bin(s, s_length)
 * (l = s_length * BIT). */
BASEKIT_API t_binw* dec_to_binw(int64_t x);
BASEKIT_API t_binw* str_to_binw(const char* s, uint64_t s_length);

BASEKIT_END_DECLS

#endif /* BASEKIT_CRYPT_H_ */
