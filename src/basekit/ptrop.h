/* basekit/ptrop.h: zero-filled typed arrays in one, two and three dimensions,
 * raw or held in descriptor records, with their release and their listing.
 *
 * One family, written once for thirteen element types. Each routine is named
 * <operation>_<n>D_<t>, n the dimension (1, 2, 3) and t the type code:
 *
 *   c char         uc unsigned char       s short    us unsigned short
 *   i int          ui unsigned int        li long    uli unsigned long
 *   lli long long  ulli unsigned long long
 *   f float        d double               ld long double
 *
 * Shapes. A 1D array is one heap block of elements, p[i]. A 2D array of x rows
 * and y columns is a table of x row pointers, each row a separate 1D array of
 * y elements, p[i][j]. A 3D array is a table of x planes, each plane a 2D
 * array of y rows of z elements, p[i][j][k]. Every element starts at zero.
 *
 * Ownership. Every block comes from malloc/calloc and belongs to the caller.
 * A 1D array may be grown with realloc and is still released with
 * deallocate_1D_<t>; a 2D or 3D array is released with deallocate_2D_<t> or
 * deallocate_3D_<t> given the x (and y) that built it. A descriptor t_<n>D<t>
 * owns its array; it is released whole with destroy_<n>D_<t>.
 *
 * Descriptors are plain records: t_1D<t> {da, x}, t_2D<t> {da, x, y},
 * t_3D<t> {da, x, y, z}, da being the array of the same shape and x, y, z its
 * sizes. Users may write the elements and read the sizes, not change them.
 *
 * Listings go to standard output: a header line of 17 hyphens, the title,
 * 17 hyphens, then one line per element, last index fastest: "p[i]=v\n",
 * "p[i][j]=v\n", "p[i][j][k]=v\n" (descriptor listings write "da" for "p").
 * Indices print as unsigned decimals; v prints as printf's %c for c (the raw
 * byte, a NUL for zero), %d for uc s us i, %u for ui, %ld li, %lu uli, %lld
 * lli, %llu ulli, %f for f and d, %Lf for ld, in the current rounding mode
 * (fesetround) as printf would.
 *
 * Memory of a listing. Its output is gathered in a 4 KiB block on the stack;
 * a listing of less than 3.5 KiB of output allocates nothing. A longer one
 * moves, the first time that block fills, into one 64 KiB block from malloc,
 * released before it returns, and writes to stdout in pieces of up to 64 KiB
 * (a longer title in one piece). When that malloc fails, the listing goes on
 * in the stack block, writing pieces of up to 4 KiB: the same bytes, no log
 * line, errno kept. A listing that standard output refuses (a full disk, a
 * closed pipe) leaves errno as it was too; the stream's error flag tells.
 *
 * Stack of a listing: at most about 8 KiB (7.5 KiB measured on x86-64 with
 * glibc 2.36) in every rounding mode: its block, std::to_chars of the
 * longest doubles, or 2.2 KiB of digits for a number past 2^128. Every
 * finite element is formatted by the library itself, long double of the x87
 * 80-bit and of the IEEE binary128 format alike; long double NaNs and
 * infinities and the x87 encodings that the processor rejects (unnormals,
 * pseudo-NaNs, pseudo-infinities) are left to snprintf, which needs about
 * 2 KiB of stack more for them.
 *
 * Log lines (basekit/logger.h), "<group>::<routine> -> <strerror(errno)>\n",
 * <routine> the full name, e.g. "allocate::allocate_2D_uc", with the groups
 * allocate, deallocate, display_da (display_ and displayda_), create_da and
 * destroy_da. A failure inside a nested allocation leaves one line per level,
 * innermost first. A count whose byte size passes PTRDIFF_MAX fails as the
 * allocator would, with errno ENOMEM; otherwise no routine sets errno, so the
 * line of a null argument or of a count that is not a whole number >= 0
 * carries whatever errno holds.
 *
 * Not thread-safe beyond what stdout and the shared log allow. */
#ifndef BASEKIT_PTROP_H_
#define BASEKIT_PTROP_H_

#include <stdint.h>

#include "basekit/export.h"

BASEKIT_BEGIN_DECLS

/* The element types, in order: X(code, C type). */
#define BASEKIT_PTROP_TYPES(X) \
  X(c, char)                   \
  X(uc, unsigned char)         \
  X(s, short)                  \
  X(us, unsigned short)        \
  X(i, int)                    \
  X(ui, unsigned int)          \
  X(li, long)                  \
  X(uli, unsigned long)        \
  X(lli, long long)            \
  X(ulli, unsigned long long)  \
  X(f, float)                  \
  X(d, double)                 \
  X(ld, long double)

/* Per type t with element type T:
 *
 * allocate_1D_<t>(n): a new block of n zero elements, or null. n must be a
 *   whole, non-negative count whose byte size fits PTRDIFF_MAX; any other n
 *   (negative, fractional, NaN, infinite, too large) is refused like a failed
 *   allocation: its line, null (errno ENOMEM for +infinity and too large).
 *   n = 0 gives an empty, non-null block.
 * allocate_2D_<t>(x, y) / allocate_3D_<t>(x, y, z): a new row / plane table,
 *   or null. On any failure (a table whose byte size does not fit included)
 *   the whole chain of lines is written, everything obtained is released and
 *   null returned: never a partly built array.
 * deallocate_<n>D_<t>(p[, x[, y]]): releases the array. A null p writes its
 *   line and does nothing else; null rows inside a table are passed over.
 * display_<n>D_<t>(p, sizes..., name): lists the array under the title name
 *   (not null); the sizes are trusted. A null p writes its line and prints
 *   nothing.
 *
 * create_<n>D_<t>(sizes...): a new descriptor holding a new zero array, or
 *   null when the record cannot be had (its line). When the array cannot be
 *   had, the allocation lines and then the create_da line are written and the
 *   record comes back with da null and sizes 0: test da before use, and
 *   release such a record with destroy_<n>D_<t> as well.
 * destroy_<n>D_<t>(s): releases the array and the record. A record with a null
 *   da gets the deallocate line and is still released; a null s writes the
 *   destroy_da line and does nothing else.
 * displayda_<n>D_<t>(s, name): lists s->da by the stored sizes under the
 *   title name (not null), with "da" in place of "p". A null s writes its
 *   line and prints nothing; a record with a null da prints the header
 *   alone. */
#define BASEKIT_PTROP_DECLARE_(t, T)                                                             \
  typedef struct t_1D##t {                                                                       \
    T* da;                                                                                       \
    uint64_t x;                                                                                  \
  } t_1D##t;                                                                                     \
  typedef struct t_2D##t {                                                                       \
    T** da;                                                                                      \
    uint64_t x;                                                                                  \
    uint64_t y;                                                                                  \
  } t_2D##t;                                                                                     \
  typedef struct t_3D##t {                                                                       \
    T*** da;                                                                                     \
    uint64_t x;                                                                                  \
    uint64_t y;                                                                                  \
    uint64_t z;                                                                                  \
  } t_3D##t;                                                                                     \
  BASEKIT_API T* allocate_1D_##t(long double n);                                                 \
  BASEKIT_API T** allocate_2D_##t(uint64_t x, uint64_t y);                                       \
  BASEKIT_API T*** allocate_3D_##t(uint64_t x, uint64_t y, uint64_t z);                          \
  BASEKIT_API void deallocate_1D_##t(T* p);                                                      \
  BASEKIT_API void deallocate_2D_##t(T** p, uint64_t x);                                         \
  BASEKIT_API void deallocate_3D_##t(T*** p, uint64_t x, uint64_t y);                            \
  BASEKIT_API BASEKIT_NONNULL(3) void display_1D_##t(const T* p, uint64_t x, const char* name);  \
  BASEKIT_API BASEKIT_NONNULL(4) void display_2D_##t(T** p, uint64_t x, uint64_t y,              \
                                                     const char* name);                          \
  BASEKIT_API BASEKIT_NONNULL(5) void display_3D_##t(T*** p, uint64_t x, uint64_t y, uint64_t z, \
                                                     const char* name);                          \
  BASEKIT_API t_1D##t* create_1D_##t(uint64_t x);                                                \
  BASEKIT_API t_2D##t* create_2D_##t(uint64_t x, uint64_t y);                                    \
  BASEKIT_API t_3D##t* create_3D_##t(uint64_t x, uint64_t y, uint64_t z);                        \
  BASEKIT_API void destroy_1D_##t(t_1D##t* s);                                                   \
  BASEKIT_API void destroy_2D_##t(t_2D##t* s);                                                   \
  BASEKIT_API void destroy_3D_##t(t_3D##t* s);                                                   \
  BASEKIT_API BASEKIT_NONNULL(2) void displayda_1D_##t(const t_1D##t* s, const char* name);      \
  BASEKIT_API BASEKIT_NONNULL(2) void displayda_2D_##t(const t_2D##t* s, const char* name);      \
  BASEKIT_API BASEKIT_NONNULL(2) void displayda_3D_##t(const t_3D##t* s, const char* name);

BASEKIT_PTROP_TYPES(BASEKIT_PTROP_DECLARE_)
#undef BASEKIT_PTROP_DECLARE_

BASEKIT_END_DECLS

#endif /* BASEKIT_PTROP_H_ */
