// basekit-demo: converts -150 to its 64-cell two's-complement form and back,
// and prints the result after a newline. Failures go to logger.txt.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "basekit/crypt.h"
#include "basekit/logger.h"

int main() {
  logger_on();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  uint64_t l = 0;
  t_bit* b = dec_to_bin(-150, &l);
  const int64_t r = bin_to_dec(b, l);
  std::printf("\n%" PRId64, r);
  if (b != nullptr) bit_destroy(b);
  logger_off();
  return 0;
}
