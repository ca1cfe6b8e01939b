#include <basekit/basekit.hpp>

#include <cstdio>

int main() {
  const basekit::bits b = basekit::dec_to_bin(-150);
  const int64_t r = basekit::bin_to_dec(b);
  std::printf("c++: %lld\n", static_cast<long long>(r));
  return r == -150 ? 0 : 1;
}
