#include "basekit/crypt.h"

#include <cstdlib>

#include "basekit/diag.h"

const int16_t BIT = 64;

// Placeholder conversions; the full unit replaces them.
extern "C" void bit_destroy(t_bit* p) {
  if (p == nullptr) {
    basekit::log_errno("crypt::bit_destroy -> %s\n");
    return;
  }
  std::free(p);
}

extern "C" t_bit* dec_to_bin(int64_t x, uint64_t* l) {
  *l = static_cast<uint64_t>(BIT);
  auto* b = static_cast<t_bit*>(std::malloc(2 * 64));
  if (b == nullptr) {
    basekit::log_errno("crypt::bit_create -> %s\n");
    return nullptr;
  }
  const auto u = static_cast<uint64_t>(x);
  for (int i = 0; i < 64; ++i) b[i] = static_cast<t_bit>((u >> i) & 1u);
  return b;
}

extern "C" int64_t bin_to_dec(const t_bit* b, uint64_t l) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < l && i < 64; ++i) v |= static_cast<uint64_t>(b[i] & 1u) << i;
  return static_cast<int64_t>(v);
}
