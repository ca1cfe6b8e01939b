/* basekit/export.h: the marks of the public declarations.
 *
 * A shared build hides every symbol by default; BASEKIT_API marks the
 * declarations that form the public C interface.
 *
 * BASEKIT_NONNULL(i, ...) marks the pointer parameters at positions i, ...
 * (counted from 1) that must not be null, so that GCC and Clang warn about a
 * null given there (-Wnonnull). It is never put on a parameter whose null the
 * routine handles: the compiler may drop a test for null of a parameter so
 * marked. Empty for other compilers. */
#ifndef BASEKIT_EXPORT_H_
#define BASEKIT_EXPORT_H_

#if defined(__GNUC__) || defined(__clang__)
#define BASEKIT_API __attribute__((visibility("default")))
#else
#define BASEKIT_API
#endif

#if defined(__GNUC__) || defined(__clang__)
#define BASEKIT_NONNULL(...) __attribute__((nonnull(__VA_ARGS__)))
#else
#define BASEKIT_NONNULL(...)
#endif

#ifdef __cplusplus
#define BASEKIT_BEGIN_DECLS extern "C" {
#define BASEKIT_END_DECLS }
#else
#define BASEKIT_BEGIN_DECLS
#define BASEKIT_END_DECLS
#endif

#endif /* BASEKIT_EXPORT_H_ */
