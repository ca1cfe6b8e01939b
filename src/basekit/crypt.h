/* basekit/crypt.h: bit arrays, integer and text conversion, binary words.
 *
 * A bit array is a block of t_bit cells, cell 0 the least significant, whose
 * cell count travels beside the pointer. Every array or word a routine returns
 * is new and belongs to the caller (bit_destroy / binw_destroy); operands are
 * only read. Arithmetic is fixed-width and unsigned: a carry out of the top
 * cell is dropped. Failures write "crypt::<routine> -> <error text>\n" lines to
 * the log (basekit/logger.h). */
#ifndef BASEKIT_CRYPT_H_
#define BASEKIT_CRYPT_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* One bit cell, meant to hold 0 or 1. */
typedef uint16_t t_bit;

/* 64: the cell count of every integer conversion and two's complement. */
extern BASEKIT_API const int16_t BIT;

BASEKIT_API void bit_destroy(t_bit* p);

BASEKIT_API t_bit* dec_to_bin(int64_t x, uint64_t* l);
BASEKIT_API int64_t bin_to_dec(const t_bit* b, uint64_t l);

BASEKIT_END_DECLS

#endif /* BASEKIT_CRYPT_H_ */
