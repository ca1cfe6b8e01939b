#include <basekit/basekit.h>

#include <cstdio>
#include <cstring>

int main() {
  uint64_t l = 0;
  t_bit* b = dec_to_bin(-150, &l);
  const int64_t r = bin_to_dec(b, l);
  bit_destroy(b);
  std::printf("c++: %lld, library %s, headers %s\n", static_cast<long long>(r), basekit_version(),
              BASEKIT_VERSION_STRING);
  return r == -150 && std::strcmp(basekit_version(), BASEKIT_VERSION_STRING) == 0 ? 0 : 1;
}
