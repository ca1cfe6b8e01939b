#include "basekit/crypt.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basekit/internal/cells.h"
#include "basekit/internal/cpu.h"
#include "basekit/internal/diag.h"
#include "basekit/internal/pages.h"

const int16_t BIT = 64;

namespace {

using basekit::internal::log_errno;

// The most cells whose byte size an allocation can satisfy.
constexpr uint64_t kMaxCells = PTRDIFF_MAX / sizeof(t_bit);

// Cells are handled 64 at a time as 64-bit masks, bit i standing for cell i.
constexpr uint64_t kBlock = 64;

// The eight cells of every byte value, bit 0 first.
struct ByteCells {
  alignas(16) t_bit c[256][8];
};

constexpr ByteCells make_byte_cells() {
  ByteCells t{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) t.c[v][i] = static_cast<t_bit>((v >> i) & 1);
  return t;
}

constexpr ByteCells kByteCells = make_byte_cells();

// Allocates x cells (at least one byte, so that zero cells are not null).
// A count whose byte size does not fit fails as the allocator would, ENOMEM.
t_bit* alloc_cells(uint64_t x, bool zero) {
  if (x > kMaxCells) {
    errno = ENOMEM;
    return nullptr;
  }
  const std::size_t n = x == 0 ? 1 : static_cast<std::size_t>(x);
  void* p = zero ? std::calloc(n, sizeof(t_bit)) : std::malloc(n * sizeof(t_bit));
  if (p != nullptr) basekit::internal::advise_huge_pages(p, n * sizeof(t_bit));
  return static_cast<t_bit*>(p);
}

// alloc_cells reported as bit_create: the cells every routine here obtains.
t_bit* create_cells(uint64_t x, bool zero) {
  t_bit* p = alloc_cells(x, zero);
  if (p == nullptr) log_errno("crypt::bit_create -> %s\n");
  return p;
}

// Writes the 64 cells of m, cell i = bit i.
void unpack64(uint64_t m, t_bit* dst) {
  for (std::size_t k = 0; k < 8; ++k)
    std::memcpy(dst + 8 * k, kByteCells.c[(m >> (8 * k)) & 0xff], 16);
}

// The low w (<= 64) cells of m.
void unpack(uint64_t m, t_bit* dst, uint64_t w) {
  if (w == kBlock) {
    unpack64(m, dst);
    return;
  }
  t_bit tmp[kBlock];
  unpack64(m, tmp);
  std::memcpy(dst, tmp, w * sizeof(t_bit));
}

using basekit::internal::best_path;
using basekit::internal::pack_cells;
using basekit::internal::Path;
using Masks = basekit::internal::CellMasks;

// Cells i .. i+63 of an array of len cells, zero-extended past len.
Masks block(const t_bit* p, uint64_t len, uint64_t i, Path path) {
  if (i >= len) return {0, ~uint64_t{0}};
  if (len - i >= kBlock) return pack_cells(p + i, path);
  t_bit tmp[kBlock] = {};
  std::memcpy(tmp, p + i, (len - i) * sizeof(t_bit));
  return pack_cells(tmp, path);
}

// One 64-position step of the adder. A position where either cell is invalid
// has both operand bits cleared, so no carry leaves it, and its sum is masked
// to 0: the full adder's answer for inputs outside 0 and 1.
uint64_t add64(Masks a, Masks b, uint64_t* carry) {
  const uint64_t v = a.valid & b.valid;
  const uint64_t x = a.one & v;
  const uint64_t y = b.one & v;
  const uint64_t t = x + y;
  const uint64_t s = t + *carry;
  *carry = static_cast<uint64_t>(t < x) | static_cast<uint64_t>(s < t);
  return s & v;
}

// Cells holding 0 among the first min(x, 64) cells of b, cells past x
// counting as 0: the NOT of b zero-extended to 64 cells.
uint64_t zero_mask(const t_bit* b, uint64_t x) {
  const Masks m = block(b, x < kBlock ? x : kBlock, 0, best_path());
  return m.valid & ~m.one;
}

}  // namespace

// ---- bit arrays --------------------------------------------------------------

extern "C" t_bit* bit_create(uint64_t x) { return create_cells(x, true); }

extern "C" t_bit* bit_create_random(uint64_t x) {
  t_bit* p = alloc_cells(x, false);
  if (p == nullptr) {
    log_errno("crypt::bit_create_random -> %s\n");
    return nullptr;
  }
  for (uint64_t i = 0; i < x; ++i) p[i] = static_cast<t_bit>(std::rand() % 2);
  return p;
}

extern "C" void bit_destroy(t_bit* p) {
  if (p == nullptr) {
    log_errno("crypt::bit_destroy -> %s\n");
    return;
  }
  std::free(p);
}

extern "C" void bit_display(const t_bit* p, uint64_t x) {
  if (p == nullptr) {
    log_errno("crypt::bit_display -> %s\n");
    return;
  }
  const basekit::internal::errno_saver keep;  // a failed write to stdout leaves errno alone
  char buf[4096];
  std::size_t n = 0;
  buf[n++] = '\n';
  for (uint64_t i = 0; i < x; ++i) {
    if (n > sizeof buf - 8) {
      std::fwrite(buf, 1, n, stdout);
      n = 0;
    }
    const unsigned c = p[i];
    if (c < 10)
      buf[n++] = static_cast<char>('0' + c);
    else
      n = static_cast<std::size_t>(std::to_chars(buf + n, buf + sizeof buf, c).ptr - buf);
  }
  std::fwrite(buf, 1, n, stdout);
}

extern "C" t_bit* bit_z_fill(const t_bit* b, uint64_t x, uint64_t offset) {
  if (b == nullptr) {
    log_errno("crypt::bit_z_fill -> %s\n");
    return nullptr;
  }
  t_bit* p = bit_create(x);
  if (p == nullptr) {
    log_errno("crypt::bit_z_fill -> %s\n");
    return nullptr;
  }
  const uint64_t kept = offset < x ? offset : x;
  if (kept != 0) std::memcpy(p, b, kept * sizeof(t_bit));
  return p;
}

extern "C" int cmp_ui(uint64_t x, uint64_t y) {
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}

extern "C" t_bit* bit_add_single(t_bit a, t_bit b, t_bit r) {
  t_bit* p = bit_create(2);
  if (p == nullptr) return nullptr;
  if (a > 1 || b > 1 || r > 1) return p;
  const unsigned t = static_cast<unsigned>(a) + b + r;
  p[0] = static_cast<t_bit>(t & 1u);
  p[1] = static_cast<t_bit>(t >> 1);
  return p;
}

extern "C" t_bit* bit_add(const t_bit* a, uint64_t x, const t_bit* b, uint64_t y) {
  if (a == nullptr || b == nullptr) {
    log_errno("crypt::bit_add -> %s\n");
    return nullptr;
  }
  const uint64_t n = x > y ? x : y;
  const uint64_t m = x < y ? x : y;
  t_bit* s = create_cells(n, false);
  if (s == nullptr) {
    log_errno("crypt::bit_add -> %s\n");
    return nullptr;
  }
  uint64_t carry = 0;
  uint64_t i = 0;
  // Blocks inside both operands, then the rest with the shorter zero-extended.
  const Path path = best_path();
  for (; i + kBlock <= m; i += kBlock)
    unpack64(add64(pack_cells(a + i, path), pack_cells(b + i, path), &carry), s + i);
  for (; i < n; i += kBlock) {
    const uint64_t w = n - i < kBlock ? n - i : kBlock;
    unpack(add64(block(a, x, i, path), block(b, y, i, path), &carry), s + i, w);
  }
  return s;
}

extern "C" t_bit* bit_not(const t_bit* b, uint64_t x) {
  if (b == nullptr) {
    log_errno("crypt::bit_not -> %s\n");
    return nullptr;
  }
  t_bit* p = create_cells(x, false);
  if (p == nullptr) {
    log_errno("crypt::bit_not -> %s\n");
    return nullptr;
  }
  for (uint64_t i = 0; i < x; ++i) p[i] = static_cast<t_bit>(b[i] == 0);
  return p;
}

extern "C" t_bit* bit_1_complement(const t_bit* b, uint64_t x) {
  if (b == nullptr) return nullptr;
  t_bit* p = create_cells(kBlock, false);
  if (p == nullptr) return nullptr;
  unpack64(zero_mask(b, x) + 1, p);
  return p;
}

// ---- integer and text conversion ---------------------------------------------

extern "C" t_bit* dec_to_bin(int64_t x, uint64_t* l) {
  *l = static_cast<uint64_t>(BIT);
  t_bit* p = create_cells(kBlock, false);
  if (p == nullptr) return nullptr;
  unpack64(static_cast<uint64_t>(x), p);
  return p;
}

extern "C" t_bit* str_to_bin(const char* s, uint64_t s_length, uint64_t* l) {
  static constexpr t_bit kFill[2][kBlock - 8] = {
      {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
           1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  *l = s_length * static_cast<uint64_t>(BIT);
  if (s_length > kMaxCells / kBlock) {
    errno = ENOMEM;
    log_errno("crypt::bit_create -> %s\n");
    return nullptr;
  }
  t_bit* p = create_cells(*l, false);
  if (p == nullptr) return nullptr;
  // Each character is its signed 8-bit value in 64 cells: its 8 bits, then 56
  // copies of the sign.
  for (uint64_t k = 0; k < s_length; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    t_bit* g = p + k * kBlock;
    std::memcpy(g, kByteCells.c[c], 8 * sizeof(t_bit));
    std::memcpy(g + 8, kFill[c >> 7], sizeof kFill[0]);
  }
  return p;
}

extern "C" int64_t bin_to_dec(const t_bit* b, uint64_t l) {
  if (b == nullptr || l == 0) return 0;
  // Weights 2^i for i >= 64 vanish in 64 bits, so only the low 64 cells count.
  const uint64_t n = l < kBlock ? l : kBlock;
  uint64_t v = 0;
  if (b[l - 1] == 0) {
    const Masks m = block(b, n, 0, best_path());
    if (m.valid == ~uint64_t{0}) {
      v = m.one;
    } else {
      for (uint64_t i = 0; i < n; ++i) v += static_cast<uint64_t>(b[i]) << i;
    }
  } else {
    // Negative: 0 minus the magnitude, the complement read over l cells.
    uint64_t r = zero_mask(b, n) + 1;
    if (l < kBlock) r &= (uint64_t{1} << l) - 1;
    v = 0 - r;
  }
  return static_cast<int64_t>(v);
}

// ---- binary words --------------------------------------------------------------

extern "C" t_binw* binw_create_empty(void) {
  auto* r = static_cast<t_binw*>(std::malloc(sizeof(t_binw)));
  if (r == nullptr) {
    log_errno("crypt::binw_create_empty -> %s\n");
    return nullptr;
  }
  r->v = nullptr;
  r->l = 0;
  return r;
}

namespace {

// A new empty word for a routine that fills it; when the record cannot be
// made, that routine's line follows the one of binw_create_empty.
t_binw* new_word(const char* line) {
  t_binw* r = binw_create_empty();
  if (r == nullptr) log_errno(line);
  return r;
}

}  // namespace

extern "C" t_binw* binw_create(uint64_t x) {
  t_binw* r = new_word("crypt::binw_create -> %s\n");
  if (r == nullptr) return nullptr;
  r->v = bit_create(x);
  if (r->v == nullptr) {
    binw_destroy(r);
    return nullptr;
  }
  r->l = x;
  return r;
}

extern "C" t_binw* binw_create_random(uint64_t x) {
  t_binw* r = new_word("crypt::binw_create_random -> %s\n");
  if (r == nullptr) return nullptr;
  r->v = bit_create_random(x);
  r->l = x;
  return r;
}

extern "C" void binw_destroy(t_binw* b) {
  if (b == nullptr) {
    log_errno("crypt::binw_destroy -> %s\n");
    return;
  }
  if (b->v != nullptr) bit_destroy(b->v);
  std::free(b);
}

extern "C" void binw_display(const t_binw* p) {
  if (p == nullptr) {
    log_errno("crypt::binw_display -> %s\n");
    return;
  }
  bit_display(p->v, p->l);
}

extern "C" t_binw* binw_z_fill(const t_binw* b, uint64_t offset) {
  if (b == nullptr || b->v == nullptr) {
    log_errno("crypt::binw_z_fill -> %s\n");
    return nullptr;
  }
  t_binw* r = new_word("crypt::binw_z_fill -> %s\n");
  if (r == nullptr) return nullptr;
  r->v = bit_z_fill(b->v, b->l, offset);
  r->l = b->l;
  return r;
}

extern "C" t_binw* binw_add(const t_binw* a, const t_binw* b) {
  if (a == nullptr || a->v == nullptr || b == nullptr || b->v == nullptr) {
    log_errno("crypt::binw_add -> %s\n");
    return nullptr;
  }
  t_binw* r = new_word("crypt::binw_add -> %s\n");
  if (r == nullptr) return nullptr;
  r->v = bit_add(a->v, a->l, b->v, b->l);
  r->l = cmp_ui(a->l, b->l) == -1 ? b->l : a->l;
  return r;
}

extern "C" t_binw* binw_not(const t_binw* b) {
  if (b == nullptr || b->v == nullptr) {
    log_errno("crypt::binw_not -> %s\n");
    return nullptr;
  }
  t_binw* r = new_word("crypt::binw_not -> %s\n");
  if (r == nullptr) return nullptr;
  r->v = bit_not(b->v, b->l);
  r->l = b->l;
  return r;
}

extern "C" t_binw* binw_1_complement(const t_binw* b) {
  t_binw* r = binw_create_empty();
  if (b == nullptr) {
    log_errno("crypt::binw_1_complement -> %s\n");
    return r;
  }
  if (r == nullptr) return nullptr;
  r->l = b->l;
  if (b->v == nullptr) return r;
  if (b->l <= static_cast<uint64_t>(BIT)) {
    r->v = bit_1_complement(b->v, b->l);
    return r;
  }
  // Longer words: NOT over all l cells, then plus one by turning the run of
  // low ones into zeros and the first zero into a one.
  r->v = bit_not(b->v, b->l);
  if (r->v != nullptr) {
    uint64_t i = 0;
    while (i < b->l && r->v[i] == 1) r->v[i++] = 0;
    if (i < b->l) r->v[i] = 1;
  }
  return r;
}

extern "C" t_binw* dec_to_binw(int64_t x) {
  t_binw* r = new_word("crypt::dec_to_binw -> %s\n");
  if (r == nullptr) return nullptr;
  uint64_t count = 0;
  r->v = dec_to_bin(x, &count);
  r->l = count;
  return r;
}

extern "C" t_binw* str_to_binw(const char* s, uint64_t s_length) {
  t_binw* r = new_word("crypt::str_to_binw -> %s\n");
  if (r == nullptr) return nullptr;
  uint64_t count = 0;
  r->v = str_to_bin(s, s_length, &count);
  r->l = count;
  return r;
}
