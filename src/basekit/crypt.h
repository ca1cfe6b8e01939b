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

/* Returns a new array of x cells, all 0 (bit_create) or each 0 or 1 drawn
 * from rand() in index order, one draw per cell (bit_create_random). On
 * failure: the routine's line, null. */
BASEKIT_API t_bit* bit_create(uint64_t x);
BASEKIT_API t_bit* bit_create_random(uint64_t x);

/* Releases an array. Null: "crypt::bit_destroy" line, nothing released. */
BASEKIT_API void bit_destroy(t_bit* p);

/* Prints a newline, then the x cells of p in decimal, cell 0 first, with no
 * separator and no final newline. Null p: its line, nothing printed. */
BASEKIT_API void bit_display(const t_bit* p, uint64_t x);

/* Returns a new array of x cells: cells below offset copied from b (which
 * holds at least min(x, offset) cells), the rest 0. Null b, or a failed
 * allocation (after bit_create's line): its line, null. */
BASEKIT_API t_bit* bit_z_fill(const t_bit* b, uint64_t x, uint64_t offset);

/* Unsigned three-way comparison: 1 when x > y, -1 when x < y, 0 when equal. */
BASEKIT_API int cmp_ui(uint64_t x, uint64_t y);

/* Full adder. Returns a new 2-cell array: cell 0 the sum of a + b + r, cell 1
 * the carry out; 0, 0 when any input is neither 0 nor 1. Null (after
 * bit_create's line) when the pair cannot be made. */
BASEKIT_API t_bit* bit_add_single(t_bit a, t_bit b, t_bit r);

/* Returns a new array of max(x, y) cells holding a + b, the shorter operand
 * zero-extended and the final carry dropped. A position where either cell is
 * neither 0 nor 1 gives sum 0 and no carry. Null operand, or a failed
 * allocation (after bit_create's line): its line, null. */
BASEKIT_API t_bit* bit_add(const t_bit* a, uint64_t x, const t_bit* b, uint64_t y);

/* Returns a new array of x cells: 1 where b holds 0, else 0. Null b, or a
 * failed allocation (after bit_create's line): its line, null. */
BASEKIT_API t_bit* bit_not(const t_bit* b, uint64_t x);

/* Two's complement (NOT, then plus one), not the one's complement. Returns a
 * new array of BIT cells: 2^64 minus the value of the first min(x, BIT) cells
 * of b (shorter arrays zero-extended; a non-zero cell counts as 1), modulo
 * 2^64. Null b gives null with no line; a failed allocation gives null after
 * bit_create's line. */
BASEKIT_API t_bit* bit_1_complement(const t_bit* b, uint64_t x);

/* ---- integer and text conversion ----------------------------------------- */

/* Returns a new array of BIT cells holding x in two's complement (cell 63 the
 * sign); *l receives BIT first, also on failure. Failure: bit_create's line,
 * null. */
BASEKIT_API t_bit* dec_to_bin(int64_t x, uint64_t* l);

/* Converts the first s_length characters of s (no terminator needed), each
 * taken as a signed 8-bit value, to s_length groups of BIT cells in text
 * order. *l receives s_length * BIT (a 64-bit product) first. Failure, also a
 * size that does not fit: bit_create's line, null. */
BASEKIT_API t_bit* str_to_bin(const char* s, uint64_t s_length, uint64_t* l);

/* Returns the signed value of the l cells of b, which it only reads. Top cell
 * 0: the sum of each cell's numeric value times 2^i, in 64 bits. Top cell not
 * 0: the l-cell two's-complement value (value - 2^l for l < BIT). Cells past
 * BIT carry no weight. l 0 or null b: 0. Writes no line. */
BASEKIT_API int64_t bin_to_dec(const t_bit* b, uint64_t l);

/* ---- binary words -------------------------------------------------------- */

/* A bit array with its cell count. v may be null while l is not 0 when the
 * array of an operation could not be made. */
typedef struct t_binw {
  t_bit* v;
  uint64_t l;
} t_binw;

/* Returns a new record with v null and l 0. Failure: its line, null. */
BASEKIT_API t_binw* binw_create_empty(void);

/* Returns a new record of x zero cells. When the record cannot be made: the
 * line of binw_create_empty, then its own, null. When the cells cannot be
 * made: bit_create's line, the record released, null. */
BASEKIT_API t_binw* binw_create(uint64_t x);

/* Returns a new record of x random cells (bit_create_random) with l = x; the
 * record is kept, v null, when the cells cannot be made. When the record
 * cannot be made: its line after binw_create_empty's, null. */
BASEKIT_API t_binw* binw_create_random(uint64_t x);

/* Releases a record and its array (a null v is passed over without a line).
 * Null b: its line, nothing released. */
BASEKIT_API void binw_destroy(t_binw* b);

/* Prints the record's cells as bit_display does (a null v gives bit_display's
 * line). Null p: its line, nothing printed. */
BASEKIT_API void binw_display(const t_binw* p);

/* The word operations below return a new record, or, when the record cannot
 * be made, null after binw_create_empty's line and their own. When the inner
 * array operation fails the record is kept with v null and l the count the
 * array should have had; the lines are those of the array routines. */

/* Same length as b: cells below offset copied, the rest 0; it never lengthens
 * a word. Null b or null b->v: its line, null. */
BASEKIT_API t_binw* binw_z_fill(const t_binw* b, uint64_t offset);

/* The sum, of the larger of the two lengths (bit_add). A null record or null
 * v: its line, null. */
BASEKIT_API t_binw* binw_add(const t_binw* a, const t_binw* b);

/* The bitwise NOT (bit_not), of the same length. A null record or null v: its
 * line, null. */
BASEKIT_API t_binw* binw_not(const t_binw* b);

/* The two's complement, with l = b->l. For l <= BIT, v holds the BIT-cell
 * complement (its first l cells are the l-cell complement); for l > BIT the
 * complement is formed over the word's own l cells, so l never exceeds the
 * cells of v. Null b: its line and a new empty record (null when that cannot
 * be made either). A null b->v gives v null with no line. When the record
 * cannot be made: binw_create_empty's line, null. */
BASEKIT_API t_binw* binw_1_complement(const t_binw* b);

/* Records of dec_to_bin(x) (l = BIT) and str_to_bin(s, s_length)
 * (l = s_length * BIT). */
BASEKIT_API t_binw* dec_to_binw(int64_t x);
BASEKIT_API t_binw* str_to_binw(const char* s, uint64_t s_length);

BASEKIT_END_DECLS

#endif /* BASEKIT_CRYPT_H_ */
