#include <basekit/basekit.h>

#include <cstdio>

int main() {
  uint64_t l = 0;
  t_bit* b = dec_to_bin(-150, &l);
  const int64_t r = bin_to_dec(b, l);
  bit_destroy(b);
  std::printf("c++: %lld\n", static_cast<long long>(r));
  return r == -150 ? 0 : 1;
}
