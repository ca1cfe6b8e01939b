/* Compiled by compile_fail_check.cmake: with MISUSE 0 the calls are sound and the
 * file compiles; with MISUSE k one call passes a null where its header says
 * none may go, which -Werror=nonnull must reject. */
#include <basekit/basekit.h>

#include <stddef.h>

#ifndef MISUSE
#define MISUSE 0
#endif

int uses(void) {
  uint64_t l = 0;
  int v[1] = {0};
#if MISUSE == 0
  bit_destroy(dec_to_bin(5, &l));
  display_1D_i(v, 1, "v");
  deallocate_1D_c(str_concat_const("a", "b"));
  /* Nulls that the routines handle are no misuse. */
  bit_destroy(NULL);
  strda_replace(NULL, NULL);
  file_destroy(file_create(NULL));
  return (int)(str_length("abc") + str_search("abc", "b"));
#elif MISUSE == 1
  return (int)str_length(NULL);
#elif MISUSE == 2
  return (int)str_search("abc", NULL);
#elif MISUSE == 3
  bit_destroy(dec_to_bin(5, NULL));
#elif MISUSE == 4
  display_1D_i(v, 1, NULL);
#elif MISUSE == 5
  deallocate_1D_c(str_concat_const(NULL, "b"));
#endif
  return (int)l + v[0];
}
