/* basekit/export.h: the visibility mark of the public routines.
 *
 * A shared build hides every symbol by default; BASEKIT_API marks the
 * declarations that form the public C interface. */
#ifndef BASEKIT_EXPORT_H_
#define BASEKIT_EXPORT_H_

#if defined(__GNUC__) || defined(__clang__)
#define BASEKIT_API __attribute__((visibility("default")))
#else
#define BASEKIT_API
#endif

#ifdef __cplusplus
#define BASEKIT_BEGIN_DECLS extern "C" {
#define BASEKIT_END_DECLS }
#else
#define BASEKIT_BEGIN_DECLS
#define BASEKIT_END_DECLS
#endif

#endif /* BASEKIT_EXPORT_H_ */
