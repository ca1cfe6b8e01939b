/* basekit/dictionnary.h: a record of twelve named character sets.
 *
 * Each set is a descriptor string (see basekit/str.h) whose room `x` is
 * exactly its characters and the terminator, which stands at position x - 1.
 * The hexadecimal sets hold upper-case letters only. `ascii` and `asciie`
 * hold code k at position k (codes 0-127 and 0-255); since their first code
 * is zero they read as empty texts and are reached by position.
 *
 * Ownership: a record from dictionnary_create or dictionnary_initialize is
 * complete (all twelve sets) and belongs to the caller, who releases it with
 * dictionnary_destroy. A build that fails is undone whole: no set and no
 * record is left, and the result is null.
 *
 * Log lines (written to `logger`, <err> being strerror(errno)):
 *   "dictionnary::dictionnary_create -> <err>\n"      record not allocated
 *   "dictionnary::dictionnary_initialize -> <err>\n"  null record
 *   "dictionnary::dictionnary_destroy -> <err>\n"     null record
 * besides the lines of allocate_1D_c, create_1D_c and destroy_1D_c beneath. */
#ifndef BASEKIT_DICTIONNARY_H_
#define BASEKIT_DICTIONNARY_H_

#include <stdint.h>

#include "basekit/export.h"
#include "basekit/ptrop.h"

BASEKIT_BEGIN_DECLS

typedef struct t_dictionnary {
  t_1Dc* numeric;       /* "0123456789"                         x = 11  */
  t_1Dc* alpha;         /* a-z                                  x = 27  */
  t_1Dc* ALPHA;         /* A-Z                                  x = 27  */
  t_1Dc* Alpha;         /* a-z then A-Z                         x = 53  */
  t_1Dc* alpha_numeric; /* a-z then 0-9                         x = 37  */
  t_1Dc* ALPHA_numeric; /* A-Z then 0-9                         x = 37  */
  t_1Dc* Alpha_numeric; /* a-z, A-Z, then 0-9                   x = 63  */
  t_1Dc* hexa_numeric;  /* 0-9                                  x = 11  */
  t_1Dc* hexa_alpha;    /* "ABCDEF"                             x = 7   */
  t_1Dc* hexa;          /* "ABCDEF" then 0-9, letters first     x = 17  */
  t_1Dc* ascii;         /* codes 0-127 by position              x = 129 */
  t_1Dc* asciie;        /* codes 0-255 by position              x = 257 */
} t_dictionnary;

/* A new complete record, or null when any part of it cannot be allocated
 * (the lines of what failed, nothing left allocated). */
BASEKIT_API t_dictionnary* dictionnary_create(void);

/* Builds the twelve sets into `d`, a record from malloc whose fields need
 * not be set, and returns it. The fields are overwritten, not released: sets
 * that `d` already holds are lost, so give it a record without sets (or
 * release them first). On any failure `d` is released with the sets
 * built here and the result is null; a null `d` writes its line and gives
 * null. */
BASEKIT_API t_dictionnary* dictionnary_initialize(t_dictionnary* d);

/* Releases every non-null set, then the record; a null `d` writes its line. */
BASEKIT_API void dictionnary_destroy(t_dictionnary* d);

BASEKIT_END_DECLS

#endif /* BASEKIT_DICTIONNARY_H_ */
