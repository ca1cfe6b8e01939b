/*
 * Converts -150 to cells and back, and checks that the linked library's version equals the one in
 * its headers.
 */
#include <basekit/basekit.h>

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  uint64_t l = 0;
  t_bit* b = dec_to_bin(-150, &l);
  int64_t r = bin_to_dec(b, l);
  bit_destroy(b);
  printf("c: %" PRId64 ", library %s, headers %s\n", r, basekit_version(), BASEKIT_VERSION_STRING);
  return r == -150 && strcmp(basekit_version(), BASEKIT_VERSION_STRING) == 0 ? 0 : 1;
}
