/*
 * Repeats the round trip of -150 through the C++ handles, which release their own cells, and
 * compares library and header versions.
 */
#include <basekit/basekit.hpp>

#include <cstdio>
#include <cstring>

int main() {
  const basekit::bits b = basekit::dec_to_bin(-150);
  const int64_t r = basekit::bin_to_dec(b);
  std::printf("c++: %lld, library %s, headers %s\n", static_cast<long long>(r), basekit_version(),
              BASEKIT_VERSION_STRING);
  return r == -150 && std::strcmp(basekit_version(), BASEKIT_VERSION_STRING) == 0 ? 0 : 1;
}
