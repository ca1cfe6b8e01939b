// Bit arithmetic against references: dec_to_bin / bin_to_dec round trips,
// str_to_bin per character, and bit_add, bit_add_single, bit_not,
// bit_1_complement, bit_z_fill, bin_to_dec and the word routines against a
// plain cell-by-cell model of the full adder, on operands of fuzzed lengths
// whose cells hold 0, 1 or other values; native 64-bit arithmetic where the
// operands are plain numbers; bit_display's digits.
//
// Input: a 64-bit value, then two operands (length 0..300, one byte per cell,
// a few byte values standing for cells other than 0 and 1), an offset, then
// text for str_to_bin.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basekit/crypt.h"
#include "fuzz_support.h"

namespace {

using Cells = std::vector<t_bit>;

Cells take_cells(bkfuzz::Input& in, uint64_t n) {
  Cells c(n);
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t b = in.u8();
    if (b < 0xf8)
      c[i] = b & 1;
    else if (b < 0xfe)
      c[i] = static_cast<t_bit>(b - 0xf6);  // 2 .. 7
    else if (b == 0xfe)
      c[i] = 0xffff;
    else
      c[i] = static_cast<t_bit>(in.u8() << 8 | in.u8());
  }
  return c;
}

std::string show(const t_bit* p, uint64_t n) {
  std::string s;
  for (uint64_t i = 0; i < n && i < 400; ++i) s += std::to_string(p[i]) + (i + 1 < n ? "," : "");
  return s;
}

void expect_cells(const char* what, const t_bit* got, const Cells& want) {
  BKFUZZ_CHECK(got != nullptr, what);
  if (!want.empty() && std::memcmp(got, want.data(), want.size() * sizeof(t_bit)) != 0)
    bkfuzz::Fail(
        __FILE__, __LINE__, what,
        "\n  got:  " + show(got, want.size()) + "\n  want: " + show(want.data(), want.size()));
}

// A copy of the cells in a block of exactly their size (never null), so that
// a read past the operand is caught.
class Exact {
 public:
  explicit Exact(const Cells& c)
      : p_(static_cast<t_bit*>(std::malloc(c.size() * sizeof(t_bit) + (c.empty() ? 1 : 0)))),
        n_(c.size()) {
    if (p_ == nullptr) std::abort();
    if (!c.empty()) std::memcpy(p_, c.data(), c.size() * sizeof(t_bit));
  }
  ~Exact() { std::free(p_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  const t_bit* p() const { return p_; }
  t_bit* mut() const { return p_; }
  uint64_t n() const { return n_; }

 private:
  t_bit* p_;
  uint64_t n_;
};

bool plain(const Cells& c) {
  for (t_bit v : c)
    if (v > 1) return false;
  return true;
}

// ---- the model ----------------------------------------------------------------

// The full adder: a pair (sum, carry); inputs outside 0 and 1 give (0, 0).
void full_add(t_bit a, t_bit b, t_bit r, t_bit* sum, t_bit* carry) {
  if (a > 1 || b > 1 || r > 1) {
    *sum = *carry = 0;
    return;
  }
  const int t = a + b + r;
  *sum = static_cast<t_bit>(t & 1);
  *carry = static_cast<t_bit>(t >> 1);
}

// Sum of the two operands over the longer length, the shorter zero-extended,
// one position at a time, the final carry dropped.
Cells model_add(const Cells& a, const Cells& b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  Cells s(n);
  t_bit r = 0;
  for (std::size_t i = 0; i < n; ++i) {
    t_bit carry;
    full_add(i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0, r, &s[i], &carry);
    r = carry;
  }
  return s;
}

Cells model_not(const Cells& b) {
  Cells out(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) out[i] = b[i] == 0 ? 1 : 0;
  return out;
}

// NOT of the first 64 cells (zero-extended), plus one over 64 cells.
Cells model_complement(const Cells& b) {
  Cells c(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() < 64 ? b.size() : 64));
  c.resize(64, 0);
  Cells one(64, 0);
  one[0] = 1;
  return model_add(model_not(c), one);
}

// bin_to_dec: 0 for no cells; a zero top cell gives the weighted sum of the
// cells; any other top cell gives 0 minus the weighted sum of the complement's
// cells, over no more cells than the array and the complement hold.
int64_t model_bin_to_dec(const Cells& b) {
  const std::size_t l = b.size();
  if (l == 0) return 0;
  uint64_t v = 0;
  if (b[l - 1] == 0) {
    for (std::size_t i = 0; i < l && i < 64; ++i) v += static_cast<uint64_t>(b[i]) << i;
    return static_cast<int64_t>(v);
  }
  const Cells r = model_complement(b);
  for (std::size_t i = 0; i < l && i < 64; ++i) v += static_cast<uint64_t>(r[i]) << i;
  return static_cast<int64_t>(0 - v);
}

Cells cells64(uint64_t v) {
  Cells c(64);
  for (int i = 0; i < 64; ++i) c[i] = static_cast<t_bit>((v >> i) & 1);
  return c;
}

uint64_t value(const Cells& c) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < c.size() && i < 64; ++i) v |= static_cast<uint64_t>(c[i]) << i;
  return v;
}

// ---- the checks -----------------------------------------------------------------

void check_integer(int64_t v) {
  uint64_t l = 0;
  t_bit* b = dec_to_bin(v, &l);
  BKFUZZ_CHECK(l == 64, "dec_to_bin count");
  expect_cells("dec_to_bin", b, cells64(static_cast<uint64_t>(v)));
  BKFUZZ_CHECK(bin_to_dec(b, l) == v, "bin_to_dec(dec_to_bin(v)) != v: " + std::to_string(v));
  // The complement of v's cells is -v (mod 2^64).
  t_bit* c = bit_1_complement(b, l);
  expect_cells("bit_1_complement(dec_to_bin(v))", c, cells64(0 - static_cast<uint64_t>(v)));
  bit_destroy(c);
  bit_destroy(b);
  t_binw* w = dec_to_binw(v);
  BKFUZZ_CHECK(w != nullptr && w->l == 64, "dec_to_binw");
  expect_cells("dec_to_binw", w->v, cells64(static_cast<uint64_t>(v)));
  binw_destroy(w);
}

void check_operands(const Cells& a, const Cells& b, uint64_t offset) {
  const Exact ea(a), eb(b);
  const Cells sum = model_add(a, b);
  t_bit* s = bit_add(ea.p(), ea.n(), eb.p(), eb.n());
  expect_cells("bit_add", s, sum);
  bit_destroy(s);
  s = bit_add(eb.p(), eb.n(), ea.p(), ea.n());
  expect_cells("bit_add, operands exchanged", s, sum);
  bit_destroy(s);
  if (plain(a) && plain(b) && sum.size() <= 64 && !sum.empty()) {
    const uint64_t mask = sum.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << sum.size()) - 1;
    BKFUZZ_CHECK(value(sum) == ((value(a) + value(b)) & mask), "model against native addition");
  }

  t_bit* n = bit_not(ea.p(), ea.n());
  expect_cells("bit_not", n, model_not(a));
  bit_destroy(n);

  t_bit* c = bit_1_complement(ea.p(), ea.n());
  expect_cells("bit_1_complement", c, model_complement(a));
  bit_destroy(c);

  const int64_t want = model_bin_to_dec(a);
  BKFUZZ_CHECK(bin_to_dec(ea.p(), ea.n()) == want,
               "bin_to_dec of " + show(a.data(), a.size()) + " want " + std::to_string(want));
  if (plain(a) && a.size() == 64)
    BKFUZZ_CHECK(static_cast<uint64_t>(want) == value(a), "bin_to_dec of 64 plain cells");

  // bit_z_fill reads min(x, offset) cells of its operand.
  const uint64_t x = offset % (a.size() + 8);
  if ((x < offset ? x : offset) <= a.size()) {
    Cells z(x, 0);
    for (uint64_t i = 0; i < x && i < offset; ++i) z[i] = a[i];
    t_bit* f = bit_z_fill(ea.p(), x, offset);
    expect_cells("bit_z_fill", f, z);
    bit_destroy(f);
  }

  // Listing: a newline, then each cell's decimal value, cell 0 first.
  std::string listing = "\n";
  for (t_bit v : a) listing += std::to_string(v);
  bkfuzz::StdoutBegin();
  bit_display(ea.p(), ea.n());
  BKFUZZ_CHECK(bkfuzz::StdoutEnd() == listing, "bit_display");

  // Words over the same operands.
  t_binw wa{ea.mut(), ea.n()};
  t_binw wb{eb.mut(), eb.n()};
  t_binw* w = binw_add(&wa, &wb);
  BKFUZZ_CHECK(w != nullptr && w->l == sum.size(), "binw_add length");
  expect_cells("binw_add", w->v, sum);
  binw_destroy(w);
  bkfuzz::StdoutBegin();
  binw_display(&wa);
  BKFUZZ_CHECK(bkfuzz::StdoutEnd() == listing, "binw_display");
  w = binw_not(&wa);
  BKFUZZ_CHECK(w != nullptr && w->l == a.size(), "binw_not length");
  expect_cells("binw_not", w->v, model_not(a));
  binw_destroy(w);
  w = binw_z_fill(&wa, offset);
  Cells zf(a.size(), 0);
  for (uint64_t i = 0; i < a.size() && i < offset; ++i) zf[i] = a[i];
  BKFUZZ_CHECK(w != nullptr && w->l == a.size(), "binw_z_fill length");
  expect_cells("binw_z_fill", w->v, zf);
  binw_destroy(w);
  // A word's complement: over 64 cells for up to 64 cells, else over its own.
  w = binw_1_complement(&wa);
  BKFUZZ_CHECK(w != nullptr && w->l == a.size(), "binw_1_complement length");
  if (a.size() <= 64) {
    expect_cells("binw_1_complement", w->v, model_complement(a));
  } else {
    Cells one(a.size(), 0);
    one[0] = 1;
    expect_cells("binw_1_complement, long word", w->v, model_add(model_not(a), one));
  }
  binw_destroy(w);
}

void check_single(t_bit a, t_bit b, t_bit r) {
  t_bit* p = bit_add_single(a, b, r);
  Cells want(2);
  full_add(a, b, r, &want[0], &want[1]);
  expect_cells("bit_add_single", p, want);
  bit_destroy(p);
}

void check_text(const std::string& text) {
  // The characters in a block of exactly their count.
  std::vector<char> exact(text.begin(), text.end());
  static const char kNone = 'x';
  const char* chars = exact.empty() ? &kNone : exact.data();
  uint64_t l = 0;
  t_bit* b = str_to_bin(chars, text.size(), &l);
  BKFUZZ_CHECK(l == 64 * text.size(), "str_to_bin count");
  BKFUZZ_CHECK(b != nullptr, "str_to_bin");
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int64_t c = static_cast<signed char>(text[k]);
    if (std::memcmp(b + 64 * k, cells64(static_cast<uint64_t>(c)).data(), 64 * sizeof(t_bit)) != 0)
      bkfuzz::Fail(__FILE__, __LINE__, "str_to_bin group", "character " + std::to_string(k));
    BKFUZZ_CHECK(bin_to_dec(b + 64 * k, 64) == c, "bin_to_dec of a character's group");
  }
  bit_destroy(b);
  t_binw* w = str_to_binw(chars, text.size());
  BKFUZZ_CHECK(w != nullptr && w->v != nullptr && w->l == 64 * text.size(), "str_to_binw");
  binw_destroy(w);
}

}  // namespace

BKFUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bkfuzz::BeginInput();
  bkfuzz::Input in(data, size);
  check_integer(static_cast<int64_t>(in.u64()));
  const uint8_t sa = in.u8(), sb = in.u8(), sr = in.u8();
  check_single(sa % 4, sb % 4, sr % 4);
  const Cells a = take_cells(in, in.upto(300));
  const Cells b = take_cells(in, in.upto(300));
  const uint64_t offset = in.upto(320);
  check_operands(a, b, offset);
  check_text(in.bytes(in.upto(64)));
  return 0;
}
